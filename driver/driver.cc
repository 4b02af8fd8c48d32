/*
 * Reads, cuts and writes in turn, handing the results on through the shared Program.
 */
#include "driver/driver.h"

#include "geometry/split_pass.h"
#include "input/segment_file_reader.h"
#include "output/plot_file_writer.h"

namespace meridot {

void runDriver(Program& program) {
  readSegmentFile(program);
  splitAll(program.table, program.work);
  writePlotFile(program);
}

}  // namespace meridot
