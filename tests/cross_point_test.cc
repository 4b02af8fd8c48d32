#include "geometry/cross_point.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "segment_list.h"

namespace meridot {
namespace {

using testing::Seg;
using testing::workSegment;

struct CrossCase {
  std::string name;
  Seg a, b;
  float xi, yi;
};

TEST(ComputeCrossPoint, GivesThePointBitForBit) {
  const std::vector<CrossCase> cases = {
      {"neither vertical", {0, 0, 2, 2}, {0, 2, 2, 0}, 1, 1},
      {"A vertical", {1, -1, 1, 5}, {0, 0, 2, 4}, 1, 2},
      {"A vertical, B off the origin", {1, -1, 1, 5}, {0, 1, 2, 5}, 1, 3},
      {"B vertical", {0, 3, 4, 3}, {2, 0, 2, 6}, 2, 3},
      {"B vertical, A sloping", {0, 1, 4, 3}, {2, 0, 2, 6}, 2, 2},
      {"A a point on B", {1, 1, 1, 1}, {0, 0, 2, 2}, 1, 1},
      {"B a point on A", {0, 2, 4, 0}, {1, 1.5f, 1, 1.5f}, 1, 1.5f},
      // The slopes round to the nearest of -1/3 and 1/3; the quotient and product round back.
      {"rounded slopes", {0, 0, 3, 1}, {0, 1, 3, 0}, 1.5f, 0.5f},
      {"half-way crossing", {0, 0, 1, 1}, {0, 1, 1, 0}, 0.5f, 0.5f},
  };
  for (const CrossCase& c : cases) {
    WorkValues work;
    work.segA = workSegment(c.a);
    work.segB = workSegment(c.b);
    computeCrossPoint(work);
    EXPECT_EQ(work.crossPoint.xi.bits(), Single::fromFloat(c.xi).bits()) << c.name;
    EXPECT_EQ(work.crossPoint.yi.bits(), Single::fromFloat(c.yi).bits()) << c.name;
  }
}

}  // namespace
}  // namespace meridot
