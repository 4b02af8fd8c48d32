// Extent: the coordinate ranges of a segment, and its end points as exact values; the tests
// on them that the index and the split pass make in four lanes at once.
#ifndef MERIDOT_GEOMETRY_EXTENT_H_
#define MERIDOT_GEOMETRY_EXTENT_H_

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "frame/segment_table.h"
#include "geometry/float_lanes.h"

namespace meridot {

// The closed coordinate ranges of a segment, as exact values (every zero is +0).
struct Extent {
  float minX, maxX, minY, maxY;
};

// A segment's end points as exact values (every zero is +0).
struct Ends {
  float x1, y1, x2, y2;
};

inline Ends endsOf(const SegmentTable& table, int k) {
  return {table.x1[k].toFloat(), table.y1[k].toFloat(), table.x2[k].toFloat(),
          table.y2[k].toFloat()};
}

inline Extent extentOfEnds(const Ends& e) {
  return {std::min(e.x1, e.x2), std::max(e.x1, e.x2), std::min(e.y1, e.y2), std::max(e.y1, e.y2)};
}

// The extent of segment k of the table as it is now.
inline Extent extentOf(const SegmentTable& table, int k) { return extentOfEnds(endsOf(table, k)); }

// Whether two extents have a point in common, edges included: false exactly when the crossing
// test's extent steps would reject the pair (both x of one strictly beyond the other's x
// range on one side, or likewise in y).
inline bool extentsMeet(const Extent& a, const Extent& b) {
  return !(b.minX > a.maxX || b.maxX < a.minX || b.minY > a.maxY || b.maxY < a.minY);
}

// extentsMeet(reach, e) for one `reach` and many e, in one comparison of four lanes: e meets
// `reach` when minX <= reach.maxX, -maxX <= -reach.minX, minY <= reach.maxY and -maxY <=
// -reach.minY, which is e with two of its values negated (their sign bits flipped) compared
// with (reach.maxX, -reach.minX, reach.maxY, -reach.minY). Negation is exact, and -0 and +0
// compare equal, so this is the comparison of the values themselves.
class ExtentsMeeting {
 public:
  explicit ExtentsMeeting(const Extent& reach)
      : bound_{reach.maxX, -reach.minX, reach.maxY, -reach.minY} {}

  // An extent as (minX, -maxX, minY, -maxY): the union of two is their lane-wise minimum.
  static Floats negatedLanes(const Extent& e) {
    Floats lanes;
    std::memcpy(&lanes, &e, sizeof lanes);
    const Ints negateMax = {0, INT32_MIN, 0, INT32_MIN};
    return reinterpret_cast<Floats>(reinterpret_cast<Ints>(lanes) ^ negateMax);
  }

  bool operator()(const Extent& e) const { return meetsNegated(negatedLanes(e)); }
  // The same for an extent in its negated lanes.
  bool meetsNegated(Floats negated) const { return laneBitsOf(negated) == 0xF; }

  // 1 when e meets the reach, else 0, as a number to add rather than a branch: the lane bits
  // are 15 exactly when all four comparisons hold, and only 15 + 1 reaches 16.
  unsigned countOf(const Extent& e) const { return countOfNegated(negatedLanes(e)); }
  unsigned countOfNegated(Floats negated) const { return (laneBitsOf(negated) + 1) >> 4; }

 private:
  // Bit l set when lane l of the comparison holds.
  unsigned laneBitsOf(Floats negated) const { return laneBits(negated <= bound_); }

  Floats bound_;
};

// Whether `inner` lies within `outer`, edges included.
inline bool extentContains(const Extent& outer, const Extent& inner) {
  return outer.minX <= inner.minX && inner.maxX <= outer.maxX && outer.minY <= inner.minY &&
         inner.maxY <= outer.maxY;
}

}  // namespace meridot

#endif  // MERIDOT_GEOMETRY_EXTENT_H_
