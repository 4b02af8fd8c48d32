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
// exact. Failures go to the fatal stop at the current arithmetic call point.
//
// Realised on the processor's double arithmetic: sums (within the 24-field difference) and
// products of two singles are exact in double, a quotient rounded to double rounds to the
// same single as the exact one; the five differences are decided on those doubles, never
// on a float infinity or subnormal, so neither the precision floats are evaluated in (x87)
// nor flush-to-zero changes a result. Built with -ffp-contract=off.
#ifndef MERIDOT_GEOMETRY_SINGLE_H_
#define MERIDOT_GEOMETRY_SINGLE_H_

#include <bit>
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

  friend Single operator+(Single a, Single b);
  friend Single operator-(Single a, Single b) { return a + (-b); }
  friend Single operator*(Single a, Single b);
  friend Single operator/(Single a, Single b);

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
Single singleFromInteger(std::int16_t i);

// The hand-over of a single-precision value as a 16-bit integer: rounded to nearest, ties to
// even; error 6 outside -32768..32767.
std::int16_t integerFromSingle(Single x);

}  // namespace meridot

#endif  // MERIDOT_GEOMETRY_SINGLE_H_
