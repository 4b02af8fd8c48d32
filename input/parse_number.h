// parseNumber: the number a field of a segment line stands for.
#ifndef MERIDOT_INPUT_PARSE_NUMBER_H_
#define MERIDOT_INPUT_PARSE_NUMBER_H_

#include <string_view>

namespace meridot {

// The double that `text` stands for. Pure: no state, no file.
//
// The text: leading blanks, tabs and line feeds are passed over; Shift-JIS two-byte characters
// count as one character and stand for their single-byte forms (full-width digits, signs,
// point, blank, letters, "#", "!", "%", "&"; the full-width comma and right double quotation
// mark end a number); letters count without regard to case; at most 255 characters after the
// leading blanks take part.
//
// Decimal numbers: blanks, tabs, CR and LF are passed over anywhere; one optional sign; digits
// with at most one point; an optional exponent "E" or "D" with optional sign and digits, where
// a letter without digits makes the value 0. The first character that fits none of this ends
// the number; "#", "!", "%" or "&" there is a type suffix ("%" and "&" require a plain integer
// within 16 and 32 bits). Conversion goes through a 64-bit extended value and the power-of-ten
// table, each product rounded to 64 bits, then rounded once to 53 bits: for some texts the
// result is one unit from the nearest double. Results below 2^-1022 and "-0" give +0.
//
// Ampersand forms ("&H" hex, "&O" or bare "&" octal, "&J" JIS code, "&K" ward-and-point code):
// no blanks inside; a hex or octal value of 2^32 or more, or no digit, gives 0; up to FFFF it
// is the signed 16-bit number of its bits unless the suffix "&" follows; "-" after the prefix
// negates. The suffix is tested on the digits' value, a "-" aside, even where that gives 0:
// "%" fails above FFFF, "&" from 2^31 on.
//
// Errors: 6 the value is 2^1024 or more, or its decimal exponent exceeds 400; 13 a type suffix
// that the number does not satisfy; 2 a malformed "&J" or "&K" code.
double parseNumber(std::string_view text);

// The general conversion, which parseNumber makes of every text but the plain field shape
// (blanks, a sign, at most 19 significant digits with a point, an exponent, nothing after):
// the working text, then the ampersand form or the decimal number. It gives every text,
// plain fields too, the double or the stop that parseNumber gives.
double parseNumberGeneral(std::string_view text);

}  // namespace meridot

#endif  // MERIDOT_INPUT_PARSE_NUMBER_H_
