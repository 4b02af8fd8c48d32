// The sign of a side value of the crossing test, judged where it is sure: one at a time or
// the four of a pair together in double precision, or four at a time in single-precision lanes. The
// crossing test settles its side tests by them when it can, and the split pass tells by them the
// pairs that the crossing test would reject by their side values, without running it.
#ifndef MERIDOT_GEOMETRY_SIDE_SIGN_H_
#define MERIDOT_GEOMETRY_SIDE_SIGN_H_

#include <cassert>
#include <cmath>
#include <cstdint>

#include "geometry/float_lanes.h"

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
  assert(withinSureBound(std::fmin(u1, u2), std::fmax(u1, u2), std::fmin(v, vRef),
                         std::fmax(v, vRef)) &&
         withinSureBound(std::fmin(w1, w2), std::fmax(w1, w2), std::fmin(w, wRef),
                         std::fmax(w, wRef)));
  return sureSignOfSum((static_cast<double>(u1) - u2) * (static_cast<double>(v) - vRef),
                       (static_cast<double>(w1) - w2) * (static_cast<double>(wRef) - w));
}

// The sure sign of the side value of point (px, py) against the line of the segment
// (ax1, ay1)-(ax2, ay2) as the crossing test computes it for B's end points against A's line:
// ((ax1 - ax2) * (py - ay1)) + ((ay1 - ay2) * (ax1 - px)).
inline int sureSideOfPoint(float ax1, float ay1, float ax2, float ay2, float px, float py) {
  return sureSideSign(ax1, ax2, py, ay1, ay1, ay2, ax1, px);
}

namespace side_sign_detail {

using Doubles2 = double __attribute__((vector_size(16)));
using Longs2 = std::int64_t __attribute__((vector_size(16)));

// The sure signs of two points' side values against one line, as sureSideOfPoint gives each:
// bits 0 and 1 of `positive` and `negative`.
[[gnu::always_inline]] inline void sureSidesOfTwo(double lx1, double ly1, double lx2, double ly2,
                                                  Doubles2 px, Doubles2 py, unsigned& positive,
                                                  unsigned& negative) {
  const Doubles2 first = (lx1 - lx2) * (py - ly1), second = (ly1 - ly2) * (lx1 - px);
  const Doubles2 sum = first + second;
  const Longs2 noSign = Longs2{} + INT64_MAX;
  const Doubles2 bound = reinterpret_cast<Doubles2>(reinterpret_cast<Longs2>(first) & noSign) +
                         reinterpret_cast<Doubles2>(reinterpret_cast<Longs2>(second) & noSign);
  const Longs2 sure = bound >= 0x1p-40;
  const Longs2 above = sure & (sum > 0x1p-18 * bound), below = sure & (sum < -0x1p-18 * bound);
  positive = static_cast<unsigned>((above[0] & 1) | (above[1] & 2));
  negative = static_cast<unsigned>((below[0] & 1) | (below[1] & 2));
}

}  // namespace side_sign_detail

// The sure signs of the four side values of a pair, B's end points against A's line (lanes 0
// and 1) and A's against B's (lanes 2 and 3), each as sureSideOfPoint gives it: the same
// differences, products, sums and comparisons in double precision, two points at a time. Bit l
// of `positive` set when lane l is surely positive, of `negative` when surely negative. End
// points as (x1, y1, x2, y2). REQUIRES: all coordinates within kSureBound in magnitude.
[[gnu::always_inline]] inline void sureSidesOfPair(Floats a, Floats b, unsigned& positive,
                                                   unsigned& negative) {
  using side_sign_detail::Doubles2;
  using side_sign_detail::sureSidesOfTwo;
  const Doubles2 bx = {b[0], b[2]}, by = {b[1], b[3]}, ax = {a[0], a[2]}, ay = {a[1], a[3]};
  unsigned positiveB, negativeB, positiveA, negativeA;
  sureSidesOfTwo(a[0], a[1], a[2], a[3], bx, by, positiveB, negativeB);
  sureSidesOfTwo(b[0], b[1], b[2], b[3], ax, ay, positiveA, negativeA);
  positive = positiveB | positiveA << 2;
  negative = negativeB | negativeA << 2;
}

// The sure signs of four side values at once, computed in single precision: lane l that of
// point (px, py) against the line through (x1, y1) whose x1 - x2 and y1 - y2 are dx and dy
// (each rounded once), as sureSignOfSum gives it but coarser. Sets bit l of `positive` when
// lane l is surely positive, of `negative` when surely negative. REQUIRES: all coordinates
// within kSureBound in magnitude.
//
// With first, second, s and m as in sureSignOfSum, each difference, product and sum here is
// the exact value rounded once: within a factor 1 + e, |e| <= u = 2^-24, of it, except that a
// product below 2^-126 may be off by 2^-150 (a difference or sum below 2^-126 is exact, and
// nothing overflows: differences are at most 2^30, products 2^60). So |s - C| and |m - M| are
// at most 4.001 u M + 2^-148. When m >= 2^-40, M > 2^-41 and the 2^-148 is below 2^-100 M;
// when also |s| > 2^-18 m (2^-18 m is exact), |C| >= |s| - |s - C| > 2^-18 (1 - 4.001 u) M -
// 4.002 u M > 2^-19 M > |s - C|, so s has C's sign, and sureSignOfSum's argument goes on
// from |C| > 2^-19 M: the side value of the crossing test has that sign too, and is at least
// 2^-61 in magnitude.
[[gnu::always_inline]] inline void sureSidesInLanes(Floats x1, Floats y1, Floats dx, Floats dy,
                                                    Floats px, Floats py, unsigned& positive,
                                                    unsigned& negative) {
  const Floats first = dx * (py - y1), second = dy * (x1 - px);
  const Floats sum = first + second;
  const Floats bound = magnitudes(first) + magnitudes(second);
  const Floats margin = bound * 0x1p-18f;
  const Ints sure = bound >= 0x1p-40f;
  positive = laneBits(sure & (sum > margin));
  negative = laneBits(sure & (sum < -margin));
}

// The crossing test's two side tests for one segment A against many segments B, the four side
// values of a pair in lanes: B's end points against A's line, and A's against B's.
class SurePairSides {
 public:
  // A's end points as (x1, y1, x2, y2).
  explicit SurePairSides(Floats a) : a_(a), differences_(a - swapEnds(a)) {}

  // Whether both of B's end points lie surely on one side of A's line, or else both of A's
  // surely on one side of B's line: then the crossing test rejects the pair at its first side
  // test, or gets past it without failing (within kSureBound no difference, product or sum
  // of it reaches 2^123) and rejects it at the second. B's end points as (x1, y1, x2, y2).
  // REQUIRES: all coordinates of both within kSureBound.
  bool surelyApart(Floats b) const {
    for (int l = 0; l < 4; ++l)
      assert(std::fabs(a_[l]) <= kSureBound && std::fabs(b[l]) <= kSureBound);
    const Floats differences = b - swapEnds(b);  // x1 - x2, y1 - y2 in lanes 0 and 1
    // Lanes 0 and 1: B's end points against A's line; lanes 2 and 3: A's against B's.
    const Floats px = __builtin_shufflevector(b, a_, 0, 2, 4, 6);
    const Floats py = __builtin_shufflevector(b, a_, 1, 3, 5, 7);
    const Floats x1 = __builtin_shufflevector(a_, b, 0, 0, 4, 4);
    const Floats y1 = __builtin_shufflevector(a_, b, 1, 1, 5, 5);
    const Floats dx = __builtin_shufflevector(differences_, differences, 0, 0, 4, 4);
    const Floats dy = __builtin_shufflevector(differences_, differences, 1, 1, 5, 5);
    unsigned positive, negative;
    sureSidesInLanes(x1, y1, dx, dy, px, py, positive, negative);
    // Lanes 0 and 1, or 2 and 3, both of one sign.
    return (((positive & positive >> 1) | (negative & negative >> 1)) & 5) != 0;
  }

 private:
  static Floats swapEnds(Floats e) { return __builtin_shufflevector(e, e, 2, 3, 0, 1); }
  Floats a_, differences_;
};

// The sure side of a whole box against a line: 1 when every point of the box lies surely on
// the positive side of the line through (x1, y1) and (x2, y2), as the crossing test computes
// side values of B's end points against A's line, -1 when every point surely on the negative
// side, else 0. The box is (minX, maxX, minY, maxY). REQUIRES: the line and the box within
// kSureBound.
//
// Let dx, dy be x1 - x2, y1 - y2 exactly, C(q) = dx (qy - y1) + dy (x1 - qx) the exact side
// value of a point q and M(q) = |dx (qy - y1)| + |dy (x1 - qx)|. A point q of the box is a
// convex combination, weights w, of its four corners c; C is affine, so C(q) = sum w C(c), and
// M is convex, so M(q) <= sum w M(c). At each corner the lanes give s and m as in
// sureSidesInLanes: when m >= 2^-40 and s > 2^-18 m, C(c) > 2^-19 M(c) (as proven there);
// when also s > 2^-39, then since |s - C(c)| <= 4.001 u M(c) + 2^-148 < 2^-2.9 C(c) + 2^-148,
// C(c) > 2^-40. So C(q) > 2^-19 M(q), and M(q) >= C(q) > 2^-40 >= 2^-41: the conditions from
// which sureSignOfSum's argument concludes that the crossing test's single-precision side
// value of q has C(q)'s sign and lies between 2^-61 and 2^62 in magnitude. Likewise for the
// negative side. Two end points in such boxes of one sign: the crossing test's first side
// test rejects the pair, and nothing on its way fails.
[[gnu::always_inline]] inline unsigned sureSideBitsOfBox(Floats x1, Floats y1, Floats dx, Floats dy,
                                                         Floats box, bool& negative) {
  const Floats px = __builtin_shufflevector(box, box, 0, 1, 0, 1);
  const Floats py = __builtin_shufflevector(box, box, 2, 2, 3, 3);
  const Floats first = dx * (py - y1), second = dy * (x1 - px);
  const Floats sum = first + second;
  const Floats bound = magnitudes(first) + magnitudes(second);
  const Floats margin = bound * 0x1p-18f;
  const Ints sure = (bound >= 0x1p-40f) & (magnitudes(sum) > 0x1p-39f);
  const unsigned positive = laneBits(sure & (sum > margin));
  const unsigned negativeBits = laneBits(sure & (sum < -margin));
  negative = negativeBits == 0xF;
  return positive;
}

// The sure side of a line (x1, y1, x2, y2 in lanes) shared by every point of a box or of two
// boxes: 1, -1 or 0, as sureSideBitsOfBox proves for each box. REQUIRES: all within kSureBound.
class SureSideOfBoxes {
 public:
  explicit SureSideOfBoxes(Floats line)
      : x1_(Floats{} + line[0]),
        y1_(Floats{} + line[1]),
        dx_(Floats{} + (line[0] - line[2])),
        dy_(Floats{} + (line[1] - line[3])) {}

  // The sure side of every point of one box, (minX, maxX, minY, maxY).
  [[gnu::always_inline]] int operator()(Floats box) const {
    bool negative;
    const unsigned positive = sureSideBitsOfBox(x1_, y1_, dx_, dy_, box, negative);
    return positive == 0xF ? 1 : negative ? -1 : 0;
  }

  // Boxes as (minX, maxX, minY, maxY).
  [[gnu::always_inline]] int operator()(Floats first, Floats second) const {
    bool firstNegative, secondNegative;
    const unsigned firstPositive = sureSideBitsOfBox(x1_, y1_, dx_, dy_, first, firstNegative);
    if (firstPositive != 0xF && !firstNegative) return 0;
    const unsigned secondPositive = sureSideBitsOfBox(x1_, y1_, dx_, dy_, second, secondNegative);
    if ((firstPositive & secondPositive) == 0xF) return 1;
    if (firstNegative && secondNegative) return -1;
    return 0;
  }

 private:
  Floats x1_, y1_, dx_, dy_;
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
