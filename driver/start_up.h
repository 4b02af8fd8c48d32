// Start-up and the normal end: the run from the version check to exit status 0.
#ifndef MERIDOT_DRIVER_START_UP_H_
#define MERIDOT_DRIVER_START_UP_H_

#include "frame/program.h"

namespace meridot {

// Start-up: checks the system version (below 2: ends at once, writing nothing; 2.00 to 2.09:
// writes the version message), notes whether the standard handles are the console, switches
// break checking off, takes over critical disk failures, runs the driver and ends through
// normalEnd. The version ends exit with status 1. The program is the active one throughout.
[[noreturn]] void startUp(Program& program);

// Ends the run of the active program after success: closes every open file, puts the settings
// back, exit status 0.
[[noreturn]] void normalEnd();

// Gives back the break setting and the handling of critical disk failures that start-up
// changed; nothing when it changed none, or they were given back already.
void restoreSettings(Program& program);

}  // namespace meridot

#endif  // MERIDOT_DRIVER_START_UP_H_
