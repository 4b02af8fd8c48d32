// The number conversion without its shortcut, for proving parseNumber's shortcut for plain
// fields against.
#ifndef MERIDOT_TESTS_REFERENCE_PARSE_NUMBER_FULL_H_
#define MERIDOT_TESTS_REFERENCE_PARSE_NUMBER_FULL_H_

#include <string_view>

namespace meridot {

// parseNumber without the shortcut it takes for the plain field shape: every text, plain or
// not, through the working text and the general decimal and ampersand conversions. Every text
// gives the same double or the same stop under both.
double parseNumberFull(std::string_view text);

}  // namespace meridot

#endif  // MERIDOT_TESTS_REFERENCE_PARSE_NUMBER_FULL_H_
