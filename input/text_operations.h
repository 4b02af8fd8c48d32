// Text operations: the byte-string operations the segment reader cuts its lines with.
//
// A text is a string of 0 to 32767 bytes; positions count from 1. Every operation works on
// bytes (a two-byte character is two bytes), folds no case, trims no blanks, and leaves its
// arguments as they are.
#ifndef MERIDOT_INPUT_TEXT_OPERATIONS_H_
#define MERIDOT_INPUT_TEXT_OPERATIONS_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace meridot {

// The first n bytes of s; all of s when n is at least its length. Error 5 when n < 0.
std::string leftPart(std::string_view s, std::int16_t n);

// True when a and b have the same length and the same bytes.
bool textEquals(std::string_view a, std::string_view b);

// The smallest position p >= start at which pattern stands in s, 0 if there is none. An empty
// s gives 0; an empty pattern gives start when start <= length(s), else 0. Error 5 when
// start < 1.
std::int16_t findText(std::int16_t start, std::string_view s, std::string_view pattern);

// The bytes of s from position p, at most n of them; empty when p is past the end of s.
// Error 5 when n < 0 (tested first) or p < 1.
std::string substring(std::string_view s, std::int16_t p, std::int16_t n);

// leftPart and substring as views into s, with the same checks and stops: for a caller that
// only reads the result while s lives.
std::string_view leftPartView(std::string_view s, std::int16_t n);
std::string_view substringView(std::string_view s, std::int16_t p, std::int16_t n);

}  // namespace meridot

#endif  // MERIDOT_INPUT_TEXT_OPERATIONS_H_
