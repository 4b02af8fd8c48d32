// The fatal stop: where every failure of the program ends the run.
//
// Every failure goes to fatalStop with its error number and the call point of the failing
// call; nothing is ever returned to a caller. Declared here, below the phases that call it,
// and defined on top (driver/fatal_stop.cc), where the open files of both kinds can be closed.
#ifndef MERIDOT_FRAME_FATAL_STOP_H_
#define MERIDOT_FRAME_FATAL_STOP_H_

#include "frame/code_location.h"
#include "frame/error_number.h"

namespace meridot {

// Ends the run of the active program after a failure: writes the error report (a companion
// program's error line instead, when its stop state asks for one), closes every
// open file (a failure while closing writes a second report and closing goes on), waits for a
// key when input and output are both the console, puts the settings back and exits with the
// error number of the stop's first error.
[[noreturn]] void fatalStop(ErrorNumber n, CodeLocation where);

}  // namespace meridot

#endif  // MERIDOT_FRAME_FATAL_STOP_H_
