// The split pass: every pair of the growing segment table, cut where segments meet.
#ifndef MERIDOT_GEOMETRY_SPLIT_PASS_H_
#define MERIDOT_GEOMETRY_SPLIT_PASS_H_

#include <cstdint>

#include "frame/segment_table.h"
#include "frame/work_values.h"

namespace meridot {

// The driver's split pass. Its outcome is that of the pass over every pair: for i = 1, 2, ...
// and j = i + 1, ..., examinePair(i, j). The loop ends are equality tests against the current
// segmentCount, so the pieces appended during the pass take part in it: the inner loop runs
// until j equals the count, the outer until i equals the count minus 1. With fewer than two
// segments the pass does nothing.
//
// What it promises is what a later phase or the error report can see of that pass: the same
// final segment table (the count and every coordinate bit), and for a run that stops in it,
// the same stop, with the same error number at the same call point (an append past the
// table's capacity, error 6 at the append's own point; an arithmetic failure, error 6 or 11
// at the point the failing pair's classification set), so the same report and exit status.
// It passes over the pairs that surely cut nothing and cannot fail (their extents apart, a
// shared end point, both on one horizontal or vertical line, side values that keep them
// apart, one of a group of long segments whose end points all lie surely on one side of the
// other's line), so after the pass the work values and the arithmetic call point are those of
// the last pair it examined, not of the plain pass's last pair: nothing after the pass reads
// them. Time about proportional to the segments and the pairs whose extents meet, but for
// long segments as read, which are found by their sides in about log n steps each; memory
// under 100 bytes per segment.
// REQUIRES: no coordinate has exponent field 255 (neither the reader nor the arithmetic makes
// one).
void splitAll(SegmentTable& table, WorkValues& work);

// The test of one pair, as the pass over every pair makes it: loads segment i into segA and j
// into segB, classifies them (classifyPair) and makes the cuts the class asks for: kEndsOnA
// cuts i, kEndsOnB cuts j, kCrossing cuts i then j at the same crossPoint; each cut appends
// its piece first, error 6 when the table is full. Returns the class.
PairClass examinePair(SegmentTable& table, WorkValues& work, std::int16_t i, std::int16_t j);

// Cuts segment k at crossPoint into the new segment n = segmentCount (already raised):
// x2[n], y2[n] = x2[k], y2[k]; x1[n], y1[n] = xi, yi; x2[k], y2[k] = xi, yi.
void splitAt(SegmentTable& table, const WorkValues& work, std::int16_t k);

}  // namespace meridot

#endif  // MERIDOT_GEOMETRY_SPLIT_PASS_H_
