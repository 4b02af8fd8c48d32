// Single: the single-precision number model in which every coordinate, slope, side value
// and line position of the program is computed.
//
// 32 bits in the IEEE 754 single layout. Arithmetic is IEEE single with rounding to nearest,
// ties to even, every operation rounded on its own, except that:
//   1. there are no subnormals: a result of magnitude below 2^-126 is +0 (for products and
//      quotients the test is made on the exact value, before rounding);
//   2. there is no negative zero: every zero result is +0;
//   3. a result too large for the format ends the run with error 6 (no infinities);
//   4. a zero divisor ends the run with error 11, whatever the dividend;
//   5. a sum ignores an operand whose exponent field is 25 or more below the other's and
//      gives the larger operand unchanged (so 1 - 1.5*2^-25 is 1, not 1 - 2^-24).
// A value whose exponent field is 0 counts as zero, whatever its other bits. Comparisons are
// exact. Failures leave through the two exits of number_failure.
//
// Realised on the processor's double arithmetic: sums (within the 24-field difference) and
// products of two singles are exact in double, a quotient rounded to double rounds to the
// same single as the exact one; the five differences are decided on those doubles, never
// on a float infinity or subnormal, so neither the precision floats are evaluated in (x87)
// nor flush-to-zero changes a result. Built with -ffp-contract=off.
#ifndef MERIDOT_NUMBER_SINGLE_H_
#define MERIDOT_NUMBER_SINGLE_H_

#include <bit>
#include <cmath>
#include <cstdint>

namespace meridot {

class Single {
 public:
  constexpr Single() = default;  // +0

  static constexpr Single fromBits(std::uint32_t bits) { return Single(bits); }
  // REQUIRES: f is +0 or a normal float (or any zero/subnormal, read as zero).
  static constexpr Single fromFloat(float f) { return Single(std::bit_cast<std::uint32_t>(f)); }

  constexpr std::uint32_t bits() const { return bits_; }
  constexpr std::uint32_t exponentField() const { return (bits_ >> 23) & 0xFF; }
  constexpr std::uint32_t fractionField() const { return bits_ & 0x7FFFFF; }
  constexpr bool signBit() const { return (bits_ >> 31) != 0; }
  constexpr bool isZero() const { return exponentField() == 0; }

  // The exact value as a float: every value with exponent field 0 becomes +0.
  constexpr float toFloat() const { return isZero() ? 0.0f : std::bit_cast<float>(bits_); }
  constexpr double toDouble() const { return static_cast<double>(toFloat()); }

  constexpr Single operator-() const { return isZero() ? Single() : Single(bits_ ^ 0x80000000u); }

  friend inline Single operator+(Single a, Single b);
  friend Single operator-(Single a, Single b) { return a + (-b); }
  friend inline Single operator*(Single a, Single b);
  friend inline Single operator/(Single a, Single b);

  // Exact comparisons of the values; all zeros are equal.
  friend constexpr bool operator==(Single a, Single b) { return a.toFloat() == b.toFloat(); }
  friend constexpr bool operator<(Single a, Single b) { return a.toFloat() < b.toFloat(); }
  friend constexpr bool operator<=(Single a, Single b) { return a.toFloat() <= b.toFloat(); }
  friend constexpr bool operator>(Single a, Single b) { return a.toFloat() > b.toFloat(); }
  friend constexpr bool operator>=(Single a, Single b) { return a.toFloat() >= b.toFloat(); }

  // The comparison with the double-precision constant 0: the value widened exactly.
  constexpr bool isPositive() const { return toDouble() > 0.0; }

 private:
  constexpr explicit Single(std::uint32_t bits) : bits_(bits) {}
  std::uint32_t bits_ = 0;
};

// The store of a double into a single-precision variable: rounded to 24 significant bits as
// if the exponent range were unlimited, then +0 below 2^-126 (so doubles from 2^-126 - 2^-151
// up become 2^-126), error 6 when the rounded magnitude is 2^128 or more.
Single singleFromDouble(double d);

// The store of a 16-bit integer: exact.
inline Single singleFromInteger(std::int16_t i) { return Single::fromFloat(static_cast<float>(i)); }

// The hand-over of a single-precision value as a 16-bit integer: rounded to nearest, ties to
// even; error 6 outside -32768..32767.
inline std::int16_t integerFromSingle(Single x);

// The two ways an operation fails: error 6 and error 11. Declared here and defined by the
// program's frame, which ends the run through the fatal stop at the current arithmetic call
// point; neither returns.
namespace number_failure {
[[noreturn]] void overflow();
[[noreturn]] void divisionByZero();
}  // namespace number_failure

// 2^128 - 2^103: halfway between the largest value and 2^128, so every exact result of this
// magnitude or more rounds to 2^128 (the tie goes to the even 2^128) and overflows.
inline constexpr double kOverflowThreshold = 0x1.ffffffp127;
inline constexpr double kSmallestNormal = 0x1p-126;

// The one exit of every operation that gives a value: r is the exact result, or a double
// rounding of it that lies on the same side of 2^-126, of 2^128 - 2^103 and of every halfway
// point between singles (quotients). Here alone are the missing subnormals and the missing
// negative zero decided (below 2^-126, zeros included: +0) and overflow (decided on r itself,
// never on an infinity, so the answer does not depend on the precision the compiler evaluates
// floats in); the conversion is then in range and rounds once.
inline Single roundAndPack(double r) {
  const double magnitude = std::fabs(r);
  if (magnitude < kSmallestNormal) return Single();
  if (magnitude >= kOverflowThreshold) number_failure::overflow();
  return Single::fromFloat(static_cast<float>(r));
}

inline Single operator+(Single a, Single b) {
  if (a.isZero()) return b.isZero() ? Single() : b;
  if (b.isZero()) return a;
  const int ea = static_cast<int>(a.exponentField());
  const int eb = static_cast<int>(b.exponentField());
  if (ea - eb > 24) return a;
  if (eb - ea > 24) return b;
  // With exponents at most 24 apart the sum needs at most 49 bits: exact in double.
  return roundAndPack(a.toDouble() + b.toDouble());
}

inline Single operator*(Single a, Single b) {
  if (a.isZero() || b.isZero()) return Single();
  // Two 24-bit significands: the product is exact in double.
  return roundAndPack(a.toDouble() * b.toDouble());
}

inline Single operator/(Single a, Single b) {
  if (b.isZero()) number_failure::divisionByZero();
  if (a.isZero()) return Single();
  // A quotient of 24-bit significands that is not itself a single is never a halfway point
  // between singles and lies more than 2^-50 of its magnitude away from each, 2^-126 and the
  // largest value included, far more than the rounding to double (or to a wider format)
  // moves it; so that double stands for the exact quotient in roundAndPack.
  return roundAndPack(a.toDouble() / b.toDouble());
}

inline std::int16_t integerFromSingle(Single x) {
  // Rounded on the bits, so no floating-point mode or precision takes part. The value is
  // (2^23 + fraction) * 2^(e - 150).
  const std::uint32_t e = x.exponentField();
  if (e < 126) return 0;                    // below 0.5, zeros included
  if (e > 142) number_failure::overflow();  // 65536 or more
  const std::uint32_t significand = x.fractionField() | 0x800000u;
  const std::uint32_t shift = 150 - e;  // 8 to 24
  const std::uint32_t half = 1u << (shift - 1);
  const std::uint32_t rest = significand & ((1u << shift) - 1);
  std::int32_t rounded = static_cast<std::int32_t>(significand >> shift);
  if (rest > half || (rest == half && (rounded & 1) != 0)) ++rounded;
  if (x.signBit()) rounded = -rounded;
  if (rounded < -32768 || rounded > 32767) number_failure::overflow();
  return static_cast<std::int16_t>(rounded);
}

}  // namespace meridot

#endif  // MERIDOT_NUMBER_SINGLE_H_
