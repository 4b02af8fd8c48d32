// The error line of a companion program: what the fatal stop writes on the standard error
// in place of the Shift-JIS report when the program's stop state asks for it.
#ifndef MERIDOT_DRIVER_ERROR_LINE_H_
#define MERIDOT_DRIVER_ERROR_LINE_H_

#include <string>
#include <string_view>

#include "frame/code_location.h"
#include "frame/error_number.h"
#include "frame/program.h"

namespace meridot {

// What error n means, in English, in a few words ("disk full"); a number without a meaning
// of its own gives "undefined error".
std::string_view errorMeaning(ErrorNumber n);

// "<program>: error <n>: <what>" and LF. <what> names the file the failing call concerned:
// the segment file for a call of reading (53: "<input> not found"; others "<input>: <meaning>"),
// the output file for a call of writing it ("<output>: <meaning>"); a call of the cutting
// names no file. The call point is not shown: it says nothing to the user of a companion.
std::string errorLine(const ErrorLineReport& report, ErrorNumber n, CodeLocation where);

}  // namespace meridot

#endif  // MERIDOT_DRIVER_ERROR_LINE_H_
