#include "frame/driver.h"

#include "geometry/split_pass.h"

namespace meridot {

void runDriver(Program& program) { splitAll(program.table, program.work); }

}  // namespace meridot
