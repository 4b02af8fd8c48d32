// The work values through which the reader and the geometry pass coordinates and results to
// each other. One of each for the run; all start at zero and keep their last value.
#ifndef MERIDOT_FRAME_WORK_VALUES_H_
#define MERIDOT_FRAME_WORK_VALUES_H_

#include <cstdint>

#include "number/single.h"

namespace meridot {

// A segment as four coordinates: the work segments segA (ax1, ay1, ax2, ay2) and segB.
struct WorkSegment {
  Single x1, y1, x2, y2;
};

struct CrossPoint {
  Single xi, yi;
};

// What the split pass does with a pair of work segments.
enum class PairClass : std::int16_t {
  kApart = 0,      // the segments do not meet: nothing
  kSharedEnd = 1,  // an end point of A equals an end point of B: nothing
  kEndsOnA = 2,    // the meeting point is an end point of B (B ends on A): split A
  kEndsOnB = 3,    // the meeting point is an end point of A (A ends on B): split B
  kCrossing = 4,   // the meeting point is an end point of neither: split A, then B
};

struct WorkValues {
  WorkSegment segA;
  WorkSegment segB;
  CrossPoint crossPoint;
  std::int16_t meetFlag = 0;  // 1 when segA and segB have a point in common
  PairClass pairClass = PairClass::kApart;
};

}  // namespace meridot

#endif  // MERIDOT_FRAME_WORK_VALUES_H_
