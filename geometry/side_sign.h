// The sign of a side value of the crossing test, judged in double precision where it is sure,
// so that pairs the crossing test rejects by their side values can be told without running it.
#ifndef MERIDOT_GEOMETRY_SIDE_SIGN_H_
#define MERIDOT_GEOMETRY_SIDE_SIGN_H_

#include <cmath>

namespace meridot {

// The coordinates within which side values can be judged: all of them at most this in
// magnitude.
inline constexpr float kSureBound = 0x1p29f;

inline bool withinSureBound(float minX, float maxX, float minY, float maxY) {
  return -kSureBound <= minX && maxX <= kSureBound && -kSureBound <= minY && maxY <= kSureBound;
}

// The sign the crossing test's side value ((u1 - u2) * (v - vRef)) + ((w1 - w2) * (wRef - w))
// gets in single precision, when it is sure: 1 or -1, else 0. REQUIRES: all eight values
// within kSureBound in magnitude.
//
// Let C be the exact value of the expression and M = |(u1 - u2)(v - vRef)| + |(w1 - w2)(wRef -
// w)|. Computed in double, the sum s and the bound m are within 2^-50 M of C and M. In single
// precision every difference is d(1 + e) with |e| <= 2^-24 / (1 - 2^-24) (rounding, or the
// exponent rule, which drops an operand below 2^-24 of the result), or +0 when |d| < 2^-126;
// likewise each product and the sum, so with all differences at most 2^30 the single side
// value c is within 4.001 * 2^-24 M + 2^-91 of C. When m >= 2^-40 (so M >= 2^-41 and the
// 2^-91 is below 2^-50 M) and |s| > 2^-18 m, then |C| > 2^-19 M and |c - C| < 2^-20 M: c has
// C's sign and 2^-61 <= 2^-20 M < |c| <= 1.001 M <= 2^62. The product of two such side
// values lies between 2^-122 and 2^125 in magnitude: it neither becomes +0 nor overflows,
// and has the sign of the product of the two signs. No value on the way overflows.
//
// sureSignOfSum takes the two products as computed in double, first = (u1 - u2)(v - vRef)
// and second = (w1 - w2)(wRef - w), each difference of two floats and the product rounded
// once.
inline int sureSignOfSum(double first, double second) {
  const double sum = first + second;
  const double bound = std::fabs(first) + std::fabs(second);
  if (!(bound >= 0x1p-40)) return 0;
  if (sum > 0x1p-18 * bound) return 1;
  if (sum < -0x1p-18 * bound) return -1;
  return 0;
}

inline int sureSideSign(float u1, float u2, float v, float vRef, float w1, float w2, float wRef,
                        float w) {
  return sureSignOfSum((static_cast<double>(u1) - u2) * (static_cast<double>(v) - vRef),
                       (static_cast<double>(w1) - w2) * (static_cast<double>(wRef) - w));
}

// The sure sign of the side value of point (px, py) against the line of the segment
// (ax1, ay1)-(ax2, ay2) as the crossing test computes it for B's end points against A's line:
// ((ax1 - ax2) * (py - ay1)) + ((ay1 - ay2) * (ax1 - px)).
inline int sureSideOfPoint(float ax1, float ay1, float ax2, float ay2, float px, float py) {
  return sureSideSign(ax1, ax2, py, ay1, ay1, ay2, ax1, px);
}

// A segment's line, ready for sureSideOfPoint against many points: the same double values,
// computed once.
struct SureSideLine {
  double x1, y1, dx, dy;  // dx = x1 - x2, dy = y1 - y2

  SureSideLine(float ax1, float ay1, float ax2, float ay2)
      : x1(ax1), y1(ay1), dx(static_cast<double>(ax1) - ax2), dy(static_cast<double>(ay1) - ay2) {}

  // sureSideOfPoint(ax1, ay1, ax2, ay2, px, py) for px, py converted from floats.
  int sideOf(double px, double py) const { return sureSignOfSum(dx * (py - y1), dy * (x1 - px)); }
};

// Whether the crossing test surely rejects A and B at its third step, B's two end points
// (in either order: the test multiplies their side values) surely on one side of A's line,
// and gets there without failing. REQUIRES: all coordinates within kSureBound.
inline bool surelyOnOneSide(float ax1, float ay1, float ax2, float ay2, float px, float py,
                            float qx, float qy) {
  const int p = sureSideOfPoint(ax1, ay1, ax2, ay2, px, py);
  return p != 0 && p == sureSideOfPoint(ax1, ay1, ax2, ay2, qx, qy);
}

}  // namespace meridot

#endif  // MERIDOT_GEOMETRY_SIDE_SIGN_H_
