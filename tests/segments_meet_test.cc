#include "geometry/segments_meet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "segment_list.h"

namespace meridot {
namespace {

using testing::Seg;
using testing::workSegment;

struct MeetCase {
  std::string name;
  Seg a, b;
  int flag;
};

constexpr float kTiny = 0x1p-34f;  // side products of about 2^-67, their product below 2^-126

TEST(SegmentsMeet, DecidesEachPairInEitherOrder) {
  const std::vector<MeetCase> cases = {
      {"crossing diagonals", {0, 0, 2, 2}, {0, 2, 2, 0}, 1},
      {"B ends on A", {0, 0, 2, 0}, {1, 0, 1, 5}, 1},
      {"shared end point, touching extents", {0, 0, 1, 1}, {1, 1, 2, 0}, 1},
      {"both horizontal, overlapping", {0, 0, 2, 0}, {1, 0, 3, 0}, 0},
      {"both horizontal, sharing an end point", {0, 0, 2, 0}, {2, 0, 3, 0}, 0},
      {"both vertical, sharing an end point", {0, 0, 0, 2}, {0, 2, 0, 4}, 0},
      {"one diagonal line, overlapping", {0, 0, 2, 2}, {1, 1, 3, 3}, 1},
      {"one diagonal line, apart", {0, 0, 1, 1}, {2, 2, 3, 3}, 0},
      {"apart in x", {0, 0, 1, 0}, {5, 5, 6, 6}, 0},
      {"apart in y", {0, 0, 4, 1}, {0, 2, 4, 3}, 0},
      {"B's ends on one side of A's line", {0, 0, 4, 4}, {3, 1, 5, 0}, 0},
      {"A's ends on one side of B's line", {0, 0, 1, 1}, {3, 0, 0, 3}, 0},
      {"parallel diagonals", {0, 0, 2, 2}, {0, 1, 2, 3}, 0},
      {"point on a diagonal", {1, 1, 1, 1}, {0, 0, 2, 2}, 1},
      {"point on a horizontal", {1, 0, 1, 0}, {0, 0, 2, 0}, 0},
      {"point on a vertical", {0, 1, 0, 1}, {0, 0, 0, 2}, 0},
      {"point on a point", {1, 1, 1, 1}, {1, 1, 1, 1}, 0},
      // Parallel, on different lines, but every side product underflows to +0.
      {"side products underflow", {0, 0, 2 * kTiny, 2 * kTiny}, {0, kTiny, kTiny, 2 * kTiny}, 1},
      {"the same shape, larger", {0, 0, 0.125f, 0.125f}, {0, 0.0625f, 0.0625f, 0.125f}, 0},
  };
  for (const MeetCase& c : cases) {
    for (const bool swapped : {false, true}) {
      WorkValues work;
      work.segA = workSegment(swapped ? c.b : c.a);
      work.segB = workSegment(swapped ? c.a : c.b);
      work.meetFlag = static_cast<std::int16_t>(1 - c.flag);
      work.crossPoint = {Single::fromFloat(7), Single::fromFloat(9)};
      work.pairClass = PairClass::kCrossing;
      segmentsMeet(work);
      EXPECT_EQ(work.meetFlag, c.flag) << c.name << (swapped ? " (swapped)" : "");
      // Nothing else changes.
      EXPECT_EQ(work.crossPoint.xi.bits(), Single::fromFloat(7).bits()) << c.name;
      EXPECT_EQ(work.crossPoint.yi.bits(), Single::fromFloat(9).bits()) << c.name;
      EXPECT_EQ(work.pairClass, PairClass::kCrossing) << c.name;
    }
  }
}

}  // namespace
}  // namespace meridot
