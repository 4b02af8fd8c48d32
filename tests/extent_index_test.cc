#include "geometry/extent_index.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace meridot {
namespace {

// Every k > after whose extent meets `reach`, by looking at all of them.
std::vector<std::int16_t> allMeeting(const SegmentTable& table, const Extent& reach, int after) {
  std::vector<std::int16_t> out;
  for (int k = after + 1; k <= table.segmentCount; ++k) {
    if (extentsMeet(reach, extentOf(table, k))) out.push_back(static_cast<std::int16_t>(k));
  }
  return out;
}

void setSegment(SegmentTable& table, int k, float x1, float y1, float x2, float y2) {
  table.x1[k] = Single::fromFloat(x1);
  table.y1[k] = Single::fromFloat(y1);
  table.x2[k] = Single::fromFloat(x2);
  table.y2[k] = Single::fromFloat(y2);
}

// Segments that change and are appended, some of them far outside the area the index was
// built for (as cut points can be), some covering it all, some points; and an area of width
// zero. After every change the index must find exactly what a look at every segment finds.
TEST(ExtentIndex, FindsExactlyTheMeetingExtentsAfterChangesAndGrowth) {
  struct Scene {
    const char* name;
    float spread;   // coordinates of the first segments
    float outside;  // coordinates of the changed and appended ones
  } scenes[] = {{"unit square", 1, 1},
                {"cut points far outside", 1, 3e38f},
                {"tiny area", 1e-37f, 1e3f},
                {"area of width zero", 0, 5}};
  for (const Scene& scene : scenes) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> unit(-1, 1);
    const auto coordinate = [&](float scale) {
      return rng() % 8 == 0 ? 0.0f : unit(rng) * scale;  // now and then exactly on an edge
    };
    SegmentTable table;
    for (int k = 0; k < 40; ++k) {
      const auto n = table.append(CodeLocation{});
      const float x = coordinate(scene.spread), y = coordinate(scene.spread);
      setSegment(table, n, x, y, rng() % 3 ? x : coordinate(scene.spread),
                 coordinate(scene.spread));
    }
    ExtentIndex index(table);
    for (int step = 0; step < 600; ++step) {
      const float scale = rng() % 2 ? scene.spread : scene.outside;
      if (rng() % 2 == 0) {
        const int k = 1 + static_cast<int>(rng() % table.segmentCount);
        setSegment(table, k, table.x1[k].toFloat(), table.y1[k].toFloat(), coordinate(scale),
                   coordinate(scale));
        index.update(k);
      } else {
        const auto n = table.append(CodeLocation{});
        setSegment(table, n, coordinate(scale), coordinate(scale), coordinate(scale),
                   coordinate(scale));
        index.insert(n);  // the table grows tenfold: the grid is rebuilt on the way
      }
      const int from = 1 + static_cast<int>(rng() % table.segmentCount);
      const Extent reach = rng() % 4 ? extentOf(table, from) : Extent{-3e38f, 3e38f, 0, 0};
      const int after = static_cast<int>(rng() % table.segmentCount);
      std::vector<std::int16_t> found;
      index.query(reach, after, found);
      ASSERT_EQ(found, allMeeting(table, reach, after)) << scene.name << " step " << step;
      const Extent kept = index.extent(from), now = extentOf(table, from);
      ASSERT_TRUE(kept.minX == now.minX && kept.maxX == now.maxX && kept.minY == now.minY &&
                  kept.maxY == now.maxY)
          << scene.name << " step " << step;
    }
  }
}

}  // namespace
}  // namespace meridot
