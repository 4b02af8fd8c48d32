#include "geometry/segments_meet.h"

#include "frame/code_location.h"
#include "geometry/float_lanes.h"
#include "geometry/side_sign.h"
#include "geometry/work_segment_lanes.h"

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

// Whether both of B's x, or both of its y, lie strictly beyond A's range on one side, end
// points as (x1, y1, x2, y2) in lanes: A's greater value of an axis is its first when that is
// not less than its second, else its second, and B's two values must both exceed it, or both
// be less than A's other value.
bool outsideExtent(Floats a, Floats b) {
  const Floats aOther = __builtin_shufflevector(a, a, 2, 3, 0, 1);
  const Floats bOther = __builtin_shufflevector(b, b, 2, 3, 0, 1);
  const Ints firstGreater = a >= aOther;
  const Floats high = firstGreater ? a : aOther, low = firstGreater ? aOther : a;
  const Ints beyond = ((high < b) & (high < bOther)) | ((low > b) & (low > bOther));
  return (laneBits(beyond) & 3) != 0;  // lane 0 the x, lane 1 the y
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

// The call points of one side test: the two products and the sum of each side value, and
// the product of the two.
struct SideCallPoints {
  CodeLocation first[3], second[3], product;
};

// Whether the side test of the end points of `ends` against the line of `line` rejects: the
// product of the two side values is positive. `positive` and `negative` hold the sure signs
// of the two side values (bits 0 and 1, sureSidesOfPair), none when not all coordinates lie
// within kSureBound. Two sure signs settle the product's sign; and within kSureBound no
// difference, product or sum on the way comes near 2^128, nor does the product of the two,
// so nothing can fail, and the only trace of the computation is the call point of that
// product, set last. Otherwise the side values are computed, in order, at their call points.
bool sideTestRejects(const WorkSegment& line, const WorkSegment& ends, unsigned positive,
                     unsigned negative, const SideCallPoints& at) {
  if ((positive | negative) == 3) {
    setArithmeticCallPoint(at.product);
    return positive == 3 || negative == 3;
  }
  // p1 = (lx1 - lx2) * (ey1 - ly1); p2 = (ly1 - ly2) * (lx1 - ex1); c1 = p1 + p2; likewise c2
  // with the second end point.
  const Single c1 = sideValue(line.x1, line.x2, ends.y1, line.y1, line.y1, line.y2, line.x1,
                              ends.x1, at.first[0], at.first[1], at.first[2]);
  const Single c2 = sideValue(line.x1, line.x2, ends.y2, line.y1, line.y1, line.y2, line.x1,
                              ends.x2, at.second[0], at.second[1], at.second[2]);
  setArithmeticCallPoint(at.product);
  return (c1 * c2).isPositive();
}

constexpr SideCallPoints kSidesOfB{
    {kSideP1, kSideP2, kSideC1}, {kSideP3, kSideP4, kSideC2}, kSideC1C2};
constexpr SideCallPoints kSidesOfA{
    {kSideQ1, kSideQ2, kSideD1}, {kSideQ3, kSideQ4, kSideD2}, kSideD1D2};

// The tests in their order; the first that rejects decides.
bool meet(const WorkSegment& a, const WorkSegment& b) {
  const Floats aEnds = endLanes(a), bEnds = endLanes(b);
  if (outsideExtent(aEnds, bEnds)) return false;

  // The sure signs of all four side values, where all coordinates lie within kSureBound.
  unsigned positive = 0, negative = 0;
  if (allLanes((magnitudes(aEnds) <= kSureBound) & (magnitudes(bEnds) <= kSureBound))) {
    sureSidesOfPair(aEnds, bEnds, positive, negative);
  }
  if (sideTestRejects(a, b, positive & 3, negative & 3, kSidesOfB)) return false;
  if (sideTestRejects(b, a, positive >> 2, negative >> 2, kSidesOfA)) return false;

  // Both horizontal, or both vertical.
  if (aEnds[1] == aEnds[3] && bEnds[1] == bEnds[3]) return false;
  if (aEnds[0] == aEnds[2] && bEnds[0] == bEnds[2]) return false;
  return true;
}

}  // namespace

// meetFlag is written once, after every test has run: a failing operation leaves it as it was.
void segmentsMeet(WorkValues& work) { work.meetFlag = meet(work.segA, work.segB) ? 1 : 0; }

}  // namespace meridot
