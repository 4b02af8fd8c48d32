#include "geometry/cross_point.h"

#include <cassert>
#include <cmath>

#include "frame/code_location.h"

namespace meridot {
namespace {

constexpr CodeLocation kSlopeOfB{code_segment::kCrossPoint, 1};
constexpr CodeLocation kInterceptOfB{code_segment::kCrossPoint, 2};
constexpr CodeLocation kSlopeOfA{code_segment::kCrossPoint, 3};
constexpr CodeLocation kInterceptOfA{code_segment::kCrossPoint, 4};
constexpr CodeLocation kCrossX{code_segment::kCrossPoint, 5};
constexpr CodeLocation kCrossY{code_segment::kCrossPoint, 6};
constexpr CodeLocation kSlopeOfBWithAVertical{code_segment::kCrossPoint, 7};
constexpr CodeLocation kCrossYWithAVertical{code_segment::kCrossPoint, 8};
constexpr CodeLocation kSlopeOfAWithBVertical{code_segment::kCrossPoint, 9};
constexpr CodeLocation kCrossYWithBVertical{code_segment::kCrossPoint, 10};

// (y2 - y1) / (x2 - x1), both differences formed before the division.
Single slope(const WorkSegment& s) {
  const Single dy = s.y2 - s.y1;
  const Single dx = s.x2 - s.x1;
  return dy / dx;
}

// y1 - (m * x1): the line's value at x = 0.
Single intercept(Single m, const WorkSegment& s) {
  const Single u = m * s.x1;
  return s.y1 - u;
}

// The crossing with a vertical line x = xi of the non-vertical segment s:
// t = m * xi; u = m * sx1; v = sy1 - u; yi = t + v.
void crossVertical(WorkValues& work, Single xi, const WorkSegment& s, CodeLocation atSlope,
                   CodeLocation atY) {
  work.crossPoint.xi = xi;
  setArithmeticCallPoint(atSlope);
  const Single m = slope(s);
  setArithmeticCallPoint(atY);
  const Single t = m * work.crossPoint.xi;
  const Single v = intercept(m, s);
  work.crossPoint.yi = t + v;
}

}  // namespace

// Say B is the vertical one (A's x coordinates lie apart, so computeCrossPoint takes the
// branch for B vertical; with A vertical the same holds with the roles swapped). It takes
// xi = bx1 as it stands. ay2 - ay1 is +0 (equal operands: zeros give +0, others an exact 0,
// which is +0). ax2 - ax1 is not zero: operands whose exponent fields lie 25 or more apart
// give the larger, which is not zero, nearer ones their exact difference rounded, 2^-126 or
// more; so the slope's division does not fail and gives +0. Then t = m * xi and u = m * ax1
// are +0, v = ay1 - u is ay1 (+0 when ay1 counts as zero, else ay1 as it stands) and
// yi = t + v is v. No operation fails, so what is left of them is the last call point.
void crossSquarely(WorkValues& work) {
  const WorkSegment& a = work.segA;
  const WorkSegment& b = work.segB;
  const bool aVertical = a.x2 == a.x1;
  const WorkSegment& vertical = aVertical ? a : b;
  const WorkSegment& horizontal = aVertical ? b : a;
  assert(vertical.x2 == vertical.x1 && horizontal.y2 == horizontal.y1);
  assert(std::fabs(horizontal.x2.toDouble() - horizontal.x1.toDouble()) >= 0x1p-126);
  work.crossPoint.xi = vertical.x1;
  work.crossPoint.yi = horizontal.y1.isZero() ? Single() : horizontal.y1;
  setArithmeticCallPoint(aVertical ? kCrossYWithAVertical : kCrossYWithBVertical);
}

void computeCrossPoint(WorkValues& work) {
  const WorkSegment& a = work.segA;
  const WorkSegment& b = work.segB;
  assert(!(a.x2 == a.x1 && b.x2 == b.x1));
  if (a.x2 == a.x1) {
    return crossVertical(work, a.x1, b, kSlopeOfBWithAVertical, kCrossYWithAVertical);
  }
  if (b.x2 == b.x1) {
    return crossVertical(work, b.x1, a, kSlopeOfAWithBVertical, kCrossYWithBVertical);
  }

  setArithmeticCallPoint(kSlopeOfB);
  const Single mB = slope(b);
  setArithmeticCallPoint(kInterceptOfB);
  const Single bB = intercept(mB, b);
  setArithmeticCallPoint(kSlopeOfA);
  const Single mA = slope(a);
  setArithmeticCallPoint(kInterceptOfA);
  const Single bA = intercept(mA, a);
  // The formula forms the slopes and A's intercept again where it uses them a second time;
  // the same operations on the same operands give the same values and cannot fail where the
  // first ones did not, so they are not repeated.
  setArithmeticCallPoint(kCrossX);
  const Single numerator = bB - bA;
  const Single denominator = mA - mB;
  work.crossPoint.xi = numerator / denominator;
  setArithmeticCallPoint(kCrossY);
  const Single t = mA * work.crossPoint.xi;
  work.crossPoint.yi = t + bA;
}

}  // namespace meridot
