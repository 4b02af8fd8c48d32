// The program's three ends: start-up's version check, normalEnd after the driver's last
// phase, and fatalStop at the first failure, with its error report and key wait.
//
// Every failure of the program goes to fatalStop with its error number and the call point
// of the failing call; nothing is ever returned to a caller.
#ifndef MERIDOT_FRAME_FATAL_STOP_H_
#define MERIDOT_FRAME_FATAL_STOP_H_

#include <string>
#include <string_view>

#include "frame/code_location.h"
#include "frame/error_number.h"
#include "frame/program.h"
#include "host/host.h"

namespace meridot {

// Start-up: checks the system version (below 2: ends at once, writing nothing; 2.00 to 2.09:
// writes the version message), notes whether the standard handles are the console, switches
// break checking off, takes over critical disk failures, runs the driver and ends through
// normalEnd. The version ends exit with status 1.
[[noreturn]] void startUp(Program& program);

// Ends the run after a failure: writes the error report, closes every open file (a failure
// while closing writes a second report and closing goes on), waits for a key when input and
// output are both the console, puts the settings back and exits with the error number of the
// stop's first error.
[[noreturn]] void fatalStop(ErrorNumber n, CodeLocation where);

// Ends the run after success: closes every open file, puts the settings back, exit status 0.
[[noreturn]] void normalEnd();

// The number model's failure hook: fatalStop at the current arithmetic call point.
[[noreturn]] void raiseArithmeticFailure(ErrorNumber n);

// Sorts a critical disk failure reported by the host into an error number (asking the host
// to reset the disk after a write-protected disk). Sharing and lock violations reported by a
// system of version 3 or later give 70. The caller closes and forgets a file being opened or
// closed, then stops with the result.
ErrorNumber mapDiskFailure(Host& host, const HostStatus& status);

// The text of n from the error message table, in Shift-JIS, ending in "(ERR=n)"; a number
// without an entry gives the undefined-error text ending in "(ERR=??)".
std::string_view errorMessage(ErrorNumber n);

// The report's bytes: CR LF, the message, CR LF, "module=MERIDOT  at address SSSS:OOOO", CR LF.
std::string errorReport(ErrorNumber n, CodeLocation where);

// The texts of the version check and the key prompt, in Shift-JIS.
inline constexpr std::string_view kVersionMessage =
    "MS-DOS 2.10 \x88\xC8\x8D~\x82\xAA\x95K\x97v\x82\xC5\x82\xB7";  // MS-DOS 2.10 以降が必要です
inline constexpr std::string_view kKeyPrompt =
    "\x89\xBD\x82\xA9\x83L\x81[\x82\xF0\x89\x9F\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2";  // 何かキーを押してください

}  // namespace meridot

#endif  // MERIDOT_FRAME_FATAL_STOP_H_
