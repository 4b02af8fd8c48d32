// The values of work segments and points in four float lanes, each as Single::toFloat gives
// it, so that the crossing test compares four of them at once as it would compare the
// Singles one by one.
#ifndef MERIDOT_GEOMETRY_WORK_SEGMENT_LANES_H_
#define MERIDOT_GEOMETRY_WORK_SEGMENT_LANES_H_

#include <cstdint>

#include "frame/work_values.h"
#include "geometry/float_lanes.h"

namespace meridot {

// Four Singles as floats, without a branch: +0 for every exponent field 0.
inline Floats floatLanes(Single a, Single b, Single c, Single d) {
  Ints bits = {static_cast<std::int32_t>(a.bits()), static_cast<std::int32_t>(b.bits()),
               static_cast<std::int32_t>(c.bits()), static_cast<std::int32_t>(d.bits())};
  bits &= ~((bits & 0x7F800000) == 0);
  return reinterpret_cast<Floats>(bits);
}

// A segment's end points as (x1, y1, x2, y2).
inline Floats endLanes(const WorkSegment& s) { return floatLanes(s.x1, s.y1, s.x2, s.y2); }

// Whether the point (x, y), given as (x, y, x, y), is one of the end points (x1, y1, x2, y2):
// equal in both values, as Single's == compares them.
inline bool isEndPoint(Floats point, Floats ends) {
  const unsigned equal = laneBits(point == ends);
  return (equal & equal >> 1 & 5) != 0;
}

}  // namespace meridot

#endif  // MERIDOT_GEOMETRY_WORK_SEGMENT_LANES_H_
