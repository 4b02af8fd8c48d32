#include "geometry/single.h"

#include <cmath>

#include "frame/error_number.h"
#include "frame/fatal_stop.h"

namespace meridot {
namespace {

// 2^128 - 2^103: halfway between the largest value and 2^128, so every exact result of this
// magnitude or more rounds to 2^128 (the tie goes to the even 2^128) and overflows.
constexpr double kOverflowThreshold = 0x1.ffffffp127;
constexpr double kSmallestNormal = 0x1p-126;

// The one exit of every operation: r is the exact result, or a double rounding of it that
// lies on the same side of every halfway point between singles (quotients), and is at
// least 2^-126 in magnitude. Overflow is decided on r itself, never on an infinity, so the
// answer does not depend on the precision the compiler evaluates floats in; the conversion
// is then in range and rounds once.
Single roundAndPack(double r) {
  if (std::fabs(r) >= kOverflowThreshold) raiseArithmeticFailure(error::kOverflow);
  return Single::fromFloat(static_cast<float>(r));
}

}  // namespace

Single operator+(Single a, Single b) {
  if (a.isZero()) return b.isZero() ? Single() : b;
  if (b.isZero()) return a;
  const int ea = static_cast<int>(a.exponentField());
  const int eb = static_cast<int>(b.exponentField());
  if (ea - eb > 24) return a;
  if (eb - ea > 24) return b;
  // With exponents at most 24 apart the sum needs at most 49 bits: exact in double.
  const double exact = a.toDouble() + b.toDouble();
  if (std::fabs(exact) < kSmallestNormal) return Single();  // zero included
  return roundAndPack(exact);
}

Single operator*(Single a, Single b) {
  if (a.isZero() || b.isZero()) return Single();
  // Two 24-bit significands: the product is exact in double.
  const double exact = a.toDouble() * b.toDouble();
  if (std::fabs(exact) < kSmallestNormal) return Single();
  return roundAndPack(exact);
}

Single operator/(Single a, Single b) {
  if (b.isZero()) raiseArithmeticFailure(error::kDivisionByZero);
  if (a.isZero()) return Single();
  // The exact quotient lies below 2^-126 exactly when |a| < 2^-126 * |b|; both sides are
  // exact in double.
  if (std::fabs(a.toDouble()) < kSmallestNormal * std::fabs(b.toDouble())) return Single();
  // A quotient of 24-bit significands is never a halfway point between singles and lies
  // more than 2^-50 of its magnitude away from each, far more than the rounding to double
  // (or to a wider format) moves it; so rounding that double to single, and comparing it
  // with the overflow threshold, gives what the exact quotient would.
  return roundAndPack(a.toDouble() / b.toDouble());
}

Single singleFromDouble(double d) {
  if (std::isnan(d)) raiseArithmeticFailure(error::kOverflow);
  if (d == 0.0) return Single();
  const double magnitude = std::fabs(d);
  if (magnitude < kSmallestNormal) {
    // Rounded to 24 bits with an unlimited exponent range: only the upper half of the last
    // step below 2^-126 reaches 2^-126 (the tie goes to its even significand).
    if (magnitude >= 0x1p-126 - 0x1p-151) return Single::fromFloat(d < 0 ? -0x1p-126f : 0x1p-126f);
    return Single();
  }
  return roundAndPack(d);
}

Single singleFromInteger(std::int16_t i) { return Single::fromFloat(static_cast<float>(i)); }

std::int16_t integerFromSingle(Single x) {
  const float rounded = std::nearbyint(x.toFloat());  // default mode: ties to even
  if (rounded < -32768.0f || rounded > 32767.0f) raiseArithmeticFailure(error::kOverflow);
  return static_cast<std::int16_t>(rounded);
}

}  // namespace meridot
