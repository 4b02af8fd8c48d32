// Number text: the text of a 16-bit integer or a single-precision value as the plot file
// carries it, and the joining of two texts.
//
// A number text starts with its sign character, a blank for zero and positive values, "-"
// for negative ones, and is never padded. A single-precision value is rounded to 7
// significant digits from its exact binary value, an exact half away from zero; trailing
// zeros are dropped, a value below 1 has no zero before the point and an integral value no
// point after it. Plain notation holds as long as at most 7 digits stand before the point and
// the last digit at most 7 places after it; beyond that the text switches to exponent
// notation with a two-digit exponent. Some texts:
//
//   value                           text
//   0, -0, any denormal             " 0"
//   -0.25                           "-.25"
//   100                             " 100"
//   1234567.5 (exact half)          " 1234568"
//   9999999 / 10000000              " 9999999" / " 1E+07"
//   12345678                        " 1.234568E+07"
//   0.01 (stored 0.0099999998)      " .01"       the rounding carries through all 9s
//   1E-7 / 1.5E-7                   " .0000001" / " 1.5E-07"
//   0.01234567                      " 1.234567E-02"
//   2^-11 = 0.00048828125           " 4.882813E-04"   exact half: rounded up
//   largest single                  " 3.402823E+38"
#ifndef MERIDOT_OUTPUT_NUMBER_TEXT_H_
#define MERIDOT_OUTPUT_NUMBER_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "number/single.h"

namespace meridot {

// The longest text a program text may be.
inline constexpr std::size_t kMaxTextLength = 32767;

// " 0" to " 32767" and "-1" to "-32768".
std::string formatNumber(std::int16_t value);

// The text of x, 2 to 13 characters ("-1.234567E-38" is the longest). A value with exponent
// field 0 gives " 0", whatever its sign.
std::string formatNumber(Single x);

// The bytes of a followed by those of b. Error 5 when that would exceed kMaxTextLength bytes.
std::string joinTexts(std::string_view a, std::string_view b);

}  // namespace meridot

#endif  // MERIDOT_OUTPUT_NUMBER_TEXT_H_
