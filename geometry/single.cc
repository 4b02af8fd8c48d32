#include "geometry/single.h"

#include <cmath>

#include "frame/error_number.h"
#include "frame/fatal_stop.h"

namespace meridot {
namespace {

constexpr float kSmallestNormal = 0x1p-126f;

// The one exit of every operation: +0 for zero and for magnitudes below 2^-126, error 6 for
// an infinite (overflowed) result. The hardware result passed in is already correctly
// rounded, except where the callers decide the small cases themselves.
Single roundAndPack(float r) {
  if (std::isinf(r)) raiseArithmeticFailure(error::kOverflow);
  if (std::fabs(r) < kSmallestNormal) return Single();
  return Single::fromFloat(r);
}

}  // namespace

Single operator+(Single a, Single b) {
  if (a.isZero()) return b.isZero() ? Single() : b;
  if (b.isZero()) return a;
  const int ea = static_cast<int>(a.exponentField());
  const int eb = static_cast<int>(b.exponentField());
  if (ea - eb > 24) return a;
  if (eb - ea > 24) return b;
  // A sum of magnitude below 2^-126 is exact, so the hardware's subnormal is that value.
  return roundAndPack(a.toFloat() + b.toFloat());
}

Single operator*(Single a, Single b) {
  if (a.isZero() || b.isZero()) return Single();
  // Two 24-bit significands: the product is exact in double, so the small-result test sees
  // the exact value and the conversion rounds only once.
  const double exact = a.toDouble() * b.toDouble();
  if (std::fabs(exact) < 0x1p-126) return Single();
  return roundAndPack(static_cast<float>(exact));
}

Single operator/(Single a, Single b) {
  if (b.isZero()) raiseArithmeticFailure(error::kDivisionByZero);
  if (a.isZero()) return Single();
  // The exact quotient lies below 2^-126 exactly when |a| < 2^-126 * |b|; both sides are
  // exact in double.
  if (std::fabs(a.toDouble()) < 0x1p-126 * std::fabs(b.toDouble())) return Single();
  return roundAndPack(a.toFloat() / b.toFloat());
}

Single singleFromDouble(double d) {
  if (d == 0.0 || std::isnan(d)) {
    if (std::isnan(d)) raiseArithmeticFailure(error::kOverflow);
    return Single();
  }
  const double magnitude = std::fabs(d);
  if (magnitude < 0x1p-126) {
    // Rounded to 24 bits with an unlimited exponent range: only the upper half of the last
    // step below 2^-126 reaches 2^-126 (the tie goes to its even significand).
    if (magnitude >= 0x1p-126 - 0x1p-151) return Single::fromFloat(d < 0 ? -0x1p-126f : 0x1p-126f);
    return Single();
  }
  return roundAndPack(static_cast<float>(d));
}

Single singleFromInteger(std::int16_t i) { return Single::fromFloat(static_cast<float>(i)); }

std::int16_t integerFromSingle(Single x) {
  const float rounded = std::nearbyint(x.toFloat());  // default mode: ties to even
  if (rounded < -32768.0f || rounded > 32767.0f) raiseArithmeticFailure(error::kOverflow);
  return static_cast<std::int16_t>(rounded);
}

}  // namespace meridot
