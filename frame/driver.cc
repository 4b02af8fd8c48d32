/*
 * Reads the segments into program.table and cuts them there, writing no file.
 */
#include "frame/driver.h"

#include "geometry/split_pass.h"
#include "input/segment_file_reader.h"

namespace meridot {

void runDriver(Program& program) {
  readSegmentFile(program);
  splitAll(program.table, program.work);
}

}  // namespace meridot
