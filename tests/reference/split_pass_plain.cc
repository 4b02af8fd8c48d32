/*
 * Runs examinePair over index pairs in plain nested loops.
 */
#include "tests/reference/split_pass_plain.h"

#include <cstdint>

#include "geometry/split_pass.h"

namespace meridot {

void splitAllPlain(SegmentTable& table, WorkValues& work) {
  // With one segment, j would start at 2, already past the equality test's end.
  if (table.segmentCount < 2) return;
  std::int16_t i = 0;
  do {
    ++i;
    std::int16_t j = i;
    do {
      ++j;
      examinePair(table, work, i, j);
    } while (j != table.segmentCount);
  } while (i != table.segmentCount - 1);
}

}  // namespace meridot
