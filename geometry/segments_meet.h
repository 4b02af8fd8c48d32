// The crossing test: whether the work segments segA and segB have a point in common,
// touching included.
#ifndef MERIDOT_GEOMETRY_SEGMENTS_MEET_H_
#define MERIDOT_GEOMETRY_SEGMENTS_MEET_H_

#include "frame/work_values.h"

namespace meridot {

// Sets meetFlag to 1 when segA and segB meet, else 0; changes nothing else. Tests, in order,
// the first that rejects deciding: the x extents, the y extents (both strict, so touching
// extents do not reject), B's end points against A's line (c1 * c2 > 0 rejects, so a zero
// side value never does), A's end points against B's line, both horizontal, both vertical.
// So two segments that touch meet; two horizontals or two verticals never do, even when they
// overlap; collinear segments that are neither meet.
// Sums and products may fail with error 6.
void segmentsMeet(WorkValues& work);

}  // namespace meridot

#endif  // MERIDOT_GEOMETRY_SEGMENTS_MEET_H_
