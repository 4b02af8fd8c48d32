#include "geometry/segments_meet.h"

#include "frame/code_location.h"

namespace meridot {
namespace {

constexpr CodeLocation kSideP1{code_segment::kSegmentsMeet, 1};
constexpr CodeLocation kSideP2{code_segment::kSegmentsMeet, 2};
constexpr CodeLocation kSideC1{code_segment::kSegmentsMeet, 3};
constexpr CodeLocation kSideP3{code_segment::kSegmentsMeet, 4};
constexpr CodeLocation kSideP4{code_segment::kSegmentsMeet, 5};
constexpr CodeLocation kSideC2{code_segment::kSegmentsMeet, 6};
constexpr CodeLocation kSideC1C2{code_segment::kSegmentsMeet, 7};
constexpr CodeLocation kSideQ1{code_segment::kSegmentsMeet, 8};
constexpr CodeLocation kSideQ2{code_segment::kSegmentsMeet, 9};
constexpr CodeLocation kSideD1{code_segment::kSegmentsMeet, 10};
constexpr CodeLocation kSideQ3{code_segment::kSegmentsMeet, 11};
constexpr CodeLocation kSideQ4{code_segment::kSegmentsMeet, 12};
constexpr CodeLocation kSideD2{code_segment::kSegmentsMeet, 13};
constexpr CodeLocation kSideD1D2{code_segment::kSegmentsMeet, 14};

// Both of B's coordinates strictly beyond A's range on one side.
bool outsideExtent(Single a1, Single a2, Single b1, Single b2) {
  if (a1 >= a2) return (a1 < b1 && a1 < b2) || (a2 > b1 && a2 > b2);
  return (a2 < b1 && a2 < b2) || (a1 > b1 && a1 > b2);
}

// One side value of the crossing test: ((u1 - u2) * (v - vRef)) + ((w1 - w2) * (wRef - w)).
// Every difference, product and the sum is its own rounded result, in the order written.
Single sideValue(Single u1, Single u2, Single v, Single vRef, Single w1, Single w2, Single wRef,
                 Single w, CodeLocation atProduct1, CodeLocation atProduct2, CodeLocation atSum) {
  setArithmeticCallPoint(atProduct1);
  const Single du = u1 - u2;
  const Single dv = v - vRef;
  const Single first = du * dv;
  setArithmeticCallPoint(atProduct2);
  const Single dw = w1 - w2;
  const Single dx = wRef - w;
  const Single second = dw * dx;
  setArithmeticCallPoint(atSum);
  return first + second;
}

// The tests in their order; the first that rejects decides.
bool meet(const WorkSegment& a, const WorkSegment& b) {
  if (outsideExtent(a.x1, a.x2, b.x1, b.x2)) return false;
  if (outsideExtent(a.y1, a.y2, b.y1, b.y2)) return false;

  // p1 = (ax1 - ax2) * (by1 - ay1); p2 = (ay1 - ay2) * (ax1 - bx1); c1 = p1 + p2; likewise c2
  // with B's second end point.
  const Single c1 =
      sideValue(a.x1, a.x2, b.y1, a.y1, a.y1, a.y2, a.x1, b.x1, kSideP1, kSideP2, kSideC1);
  const Single c2 =
      sideValue(a.x1, a.x2, b.y2, a.y1, a.y1, a.y2, a.x1, b.x2, kSideP3, kSideP4, kSideC2);
  setArithmeticCallPoint(kSideC1C2);
  if ((c1 * c2).isPositive()) return false;

  const Single d1 =
      sideValue(b.x1, b.x2, a.y1, b.y1, b.y1, b.y2, b.x1, a.x1, kSideQ1, kSideQ2, kSideD1);
  const Single d2 =
      sideValue(b.x1, b.x2, a.y2, b.y1, b.y1, b.y2, b.x1, a.x2, kSideQ3, kSideQ4, kSideD2);
  setArithmeticCallPoint(kSideD1D2);
  if ((d1 * d2).isPositive()) return false;

  if (a.y1 == a.y2 && b.y1 == b.y2) return false;
  if (a.x1 == a.x2 && b.x1 == b.x2) return false;
  return true;
}

}  // namespace

// meetFlag is written once, after every test has run: a failing operation leaves it as it was.
void segmentsMeet(WorkValues& work) { work.meetFlag = meet(work.segA, work.segB) ? 1 : 0; }

}  // namespace meridot
