// The split pass: every pair of the growing segment table, cut where segments meet.
#ifndef MERIDOT_GEOMETRY_SPLIT_PASS_H_
#define MERIDOT_GEOMETRY_SPLIT_PASS_H_

#include <cstdint>

#include "frame/segment_table.h"
#include "frame/work_values.h"

namespace meridot {

// The pass over every pair of the table, the reference for splitAll:
// for i = 1, 2, ... and j = i + 1, ..., each pair loaded afresh from the table (segA = i,
// segB = j) and classified: kEndsOnA cuts i, kEndsOnB cuts j, kCrossing cuts i then j at the
// same crossPoint. The loop ends are equality tests against the current segmentCount, so the
// pieces appended during the pass take part in it: the inner loop runs until j equals the
// count, the outer until i equals the count minus 1. With fewer than two segments the pass
// does nothing. Appending past the table's capacity is error 6; arithmetic errors stop the
// run in the middle of the pass.
void splitAllPlain(SegmentTable& table, WorkValues& work);

// The driver's split pass: the same cuts, pieces, failures and final work values as
// splitAllPlain, for every table, but it passes over the pairs whose coordinate extents do
// not meet. Those the crossing test rejects before it computes anything, so they change
// nothing and cannot fail. The pairs it does classify are those of splitAllPlain whose
// extents meet at the moment the plain pass reaches them (and a few more whose extents turn
// out apart), in the same order, each with the table in the same state.
// Time about proportional to the number of pairs whose extents meet, plus the segments;
// memory about 40 bytes per segment.
void splitAll(SegmentTable& table, WorkValues& work);

// Cuts segment k at crossPoint into the new segment n = segmentCount (already raised):
// x2[n], y2[n] = x2[k], y2[k]; x1[n], y1[n] = xi, yi; x2[k], y2[k] = xi, yi.
void splitAt(SegmentTable& table, const WorkValues& work, std::int16_t k);

}  // namespace meridot

#endif  // MERIDOT_GEOMETRY_SPLIT_PASS_H_
