// The driver: the run as one fixed sequence of phases, each finished before the next begins.
#ifndef MERIDOT_DRIVER_DRIVER_H_
#define MERIDOT_DRIVER_DRIVER_H_

#include "frame/program.h"

namespace meridot {

// Reads the segments, splits them, writes the plot file; returns to start-up, which ends the
// run through normalEnd. A failure inside a phase ends the run there.
void runDriver(Program& program);

}  // namespace meridot

#endif  // MERIDOT_DRIVER_DRIVER_H_
