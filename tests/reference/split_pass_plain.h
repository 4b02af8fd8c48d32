// The split pass as plainly as it can be written, for proving splitAll's shortcuts against.
#ifndef MERIDOT_TESTS_REFERENCE_SPLIT_PASS_PLAIN_H_
#define MERIDOT_TESTS_REFERENCE_SPLIT_PASS_PLAIN_H_

#include "frame/segment_table.h"
#include "frame/work_values.h"

namespace meridot {

// The pass over every pair of the table: for i = 1, 2, ... and j = i + 1, ...,
// examinePair(i, j), each pair loaded afresh from the table as it is then. The loop ends are
// equality tests against the current segmentCount, so the pieces appended during the pass
// take part in it: the inner loop runs until j equals the count, the outer until i equals the
// count minus 1. With fewer than two segments it does nothing. Any table, coordinates with
// exponent field 255 included.
void splitAllPlain(SegmentTable& table, WorkValues& work);

}  // namespace meridot

#endif  // MERIDOT_TESTS_REFERENCE_SPLIT_PASS_PLAIN_H_
