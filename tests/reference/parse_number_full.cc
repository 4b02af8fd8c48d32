#include "tests/reference/parse_number_full.h"

#include "input/parse_number.h"

namespace meridot {

// The general conversion is the program's own: parseNumber falls back on it for every text
// that is not a plain field.
double parseNumberFull(std::string_view text) { return parseNumberGeneral(text); }

}  // namespace meridot
