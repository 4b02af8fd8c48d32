// The error report: what the fatal stop writes on the standard output, in Shift-JIS, and the
// two other fixed texts of the console.
#ifndef MERIDOT_DRIVER_ERROR_REPORT_H_
#define MERIDOT_DRIVER_ERROR_REPORT_H_

#include <string>
#include <string_view>

#include "frame/code_location.h"
#include "frame/error_number.h"

namespace meridot {

// The text of n from the error message table, in Shift-JIS, ending in "(ERR=n)"; a number
// without an entry gives the undefined-error text ending in "(ERR=??)".
std::string_view errorMessage(ErrorNumber n);

// The report's bytes: CR LF, the message, CR LF, "module=MERIDOT  at address SSSS:OOOO", CR LF.
std::string errorReport(ErrorNumber n, CodeLocation where);

// The texts of the version check and the key prompt, in Shift-JIS.
inline constexpr std::string_view kVersionMessage =
    "MS-DOS 2.10 \x88\xC8\x8D~\x82\xAA\x95K\x97v\x82\xC5\x82\xB7";  // MS-DOS 2.10 以降が必要です
inline constexpr std::string_view kKeyPrompt =
    "\x89\xBD\x82\xA9\x83L\x81["
    "\x82\xF0\x89\x9F\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2";  // 何かキーを押してください

}  // namespace meridot

#endif  // MERIDOT_DRIVER_ERROR_REPORT_H_
