// The extent index with long segments kept in its tree: its searches find exactly what a look
// at every segment finds, but for the long segments a search from a segment passes over for
// lying surely on one side of its line, each of which the crossing test rejects; and the side
// of a whole box, as the tree judges it, is the exact side of every point in it.
#include "geometry/long_segment_tree.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "geometry/classify_pair.h"
#include "geometry/extent_index.h"
#include "geometry/side_sign.h"
#include "program_fixture.h"

namespace meridot {
namespace {

void setSegment(SegmentTable& table, int k, float x1, float y1, float x2, float y2) {
  table.x1[k] = Single::fromFloat(x1);
  table.y1[k] = Single::fromFloat(y1);
  table.x2[k] = Single::fromFloat(x2);
  table.y2[k] = Single::fromFloat(y2);
}

// A table the index keeps mostly in its tree: groups of long, nearly parallel segments close
// together (hatching with a spread of slopes), some of them one unit apart, and a few short
// segments and long ones across.
void fillBundles(SegmentTable& table, std::mt19937& rng, float scale) {
  std::uniform_real_distribution<float> unit(0, 1);
  for (int g = 0; g < 3; ++g) {
    const float angle = unit(rng) * 6.2832f, spacing = 0.5f + unit(rng) * 3;
    const float ux = std::cos(angle), uy = std::sin(angle);
    for (int k = 0; k < 200; ++k) {
      const float ox = -uy * spacing * k, oy = ux * spacing * k, tilt = k * 1e-4f;
      const auto n = table.append(CodeLocation{});
      setSegment(table, n, std::round(ox) * scale, std::round(oy) * scale,
                 std::round(ox + 1000 * (ux - tilt * uy)) * scale,
                 std::round(oy + 1000 * (uy + tilt * ux)) * scale);
    }
  }
  for (int k = 0; k < 40; ++k) {
    const float x = std::round(unit(rng) * 1000) * scale, y = std::round(unit(rng) * 1000) * scale;
    const float length = (k % 2 ? 5 : 1500) * scale;
    const auto n = table.append(CodeLocation{});
    setSegment(table, n, x, y, x + length * (unit(rng) - 0.5f), y + length * (unit(rng) - 0.5f));
  }
}

std::vector<std::int16_t> allMeeting(const SegmentTable& table, const Extent& reach, int after) {
  std::vector<std::int16_t> out;
  for (int k = after + 1; k <= table.segmentCount; ++k) {
    if (extentsMeet(reach, extentOf(table, k))) out.push_back(static_cast<std::int16_t>(k));
  }
  return out;
}

// Segments change and are appended (a change takes a segment out of the tree, half of them
// gone makes the tree group the rest again, and too few left sends those to the grid); after
// every change a search without a
// searching segment finds exactly the segments whose extents meet, tree or not.
TEST(LongSegmentTree, SearchFindsExactlyTheMeetingExtentsAsSegmentsLeaveTheTree) {
  std::mt19937 rng(11);
  SegmentTable table;
  fillBundles(table, rng, 1);
  ExtentIndex index(table);
  const int heldAtFirst = index.longCount();
  ASSERT_GT(heldAtFirst, 300);
  std::uniform_real_distribution<float> place(-100, 1100);
  bool regrouped = false;  // fewer than half held, the tree grouping the rest again
  bool released = false;   // too few held, all gone to the grid
  for (int step = 0; step < 1500; ++step) {
    if (rng() % 3 != 0) {
      const int k = 1 + static_cast<int>(rng() % table.segmentCount);
      setSegment(table, k, table.x1[k].toFloat(), table.y1[k].toFloat(), place(rng), place(rng));
      index.update(k);
    } else {
      const auto n = table.append(CodeLocation{});
      setSegment(table, n, place(rng), place(rng), place(rng), place(rng));
      index.insert(n);
    }
    const int held = index.longCount();
    regrouped = regrouped || (held > 0 && held * 2 < heldAtFirst);
    released = released || held == 0;
    const float x = place(rng), y = place(rng), w = rng() % 4 ? 30 : 2000;
    const Extent reach{x, x + w * place(rng) / 1100, y, y + w * place(rng) / 1100};
    const int after = static_cast<int>(rng() % table.segmentCount);
    std::vector<std::int16_t> found;
    index.query(reach, after, found);
    ASSERT_EQ(found, allMeeting(table, reach, after)) << "step " << step;
  }
  EXPECT_TRUE(regrouped);
  EXPECT_TRUE(released);
}

// A search from a segment of the table leaves out only segments the crossing test rejects
// against it (it does not stop the run and gives kApart), and says so in passed.bySide; at
// small and large magnitudes, where the bounds of the lanes decide.
TEST(LongSegmentTree, SegmentsLeftOutForTheirSideAreRejectedByTheCrossingTest) {
  for (const float scale : {1.0f, 0x1p-20f, 0x1p-12f, 0x1p18f}) {
    std::mt19937 rng(5);
    SegmentTable table;
    fillBundles(table, rng, scale);
    ExtentIndex index(table);
    ASSERT_GT(index.longCount(), 300);
    int leftOut = 0;
    for (int step = 0; step < 300; ++step) {
      const int from = 1 + static_cast<int>(rng() % table.segmentCount);
      const int after = static_cast<int>(rng() % from);
      const Extent reach = extentOf(table, from);
      std::vector<std::int16_t> found;
      PassedOver passed;
      index.query(reach, after, from, found, passed);
      bool any = false;
      for (const std::int16_t k : allMeeting(table, reach, after)) {
        if (std::binary_search(found.begin(), found.end(), k)) continue;
        any = true;
        ++leftOut;
        testing::FakeRun run;
        WorkValues& work = run.program.work;
        work.segA = {table.x1[from], table.y1[from], table.x2[from], table.y2[from]};
        work.segB = {table.x1[k], table.y1[k], table.x2[k], table.y2[k]};
        ASSERT_EQ(run.exitStatusOf([&] { classifyPair(work); }), std::nullopt)
            << "scale " << scale << ", " << from << " against " << k;
        ASSERT_EQ(work.pairClass, PairClass::kApart)
            << "scale " << scale << ", " << from << " against " << k;
      }
      ASSERT_TRUE(!any || passed.bySide) << "scale " << scale << ", step " << step;
    }
    EXPECT_GT(leftOut, 10000) << "scale " << scale;
  }
}

// The exact side value of (px, py) against the line through a1 and a2, as the crossing test's
// formula has it without rounding.
mpq_class exactSide(float ax1, float ay1, float ax2, float ay2, float px, float py) {
  return (mpq_class(ax1) - ax2) * (mpq_class(py) - ay1) +
         (mpq_class(ay1) - ay2) * (mpq_class(ax1) - px);
}

// Whenever the boxes are judged on one side, every point of them (the corners, and points
// inside) has an exact side value of that sign; and boxes straddling the line, or touching
// it, are never judged.
TEST(LongSegmentTree, BoxesJudgedOnOneSideAreThereExactly) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> unit(-1, 1);
  int judged = 0, straddling = 0;
  for (int c = 0; c < 20000; ++c) {
    const float scale = std::ldexp(1.0f, static_cast<int>(rng() % 60) - 30);
    const float ax1 = unit(rng) * scale, ay1 = unit(rng) * scale;
    const float ax2 = unit(rng) * scale, ay2 = unit(rng) * scale;
    const auto box = [&] {
      const float x = unit(rng) * scale, y = unit(rng) * scale;
      const float w = std::fabs(unit(rng)) * scale * (rng() % 2 ? 1e-3f : 0.3f);
      const float h = std::fabs(unit(rng)) * scale * (rng() % 2 ? 1e-3f : 0.3f);
      return Floats{x, x + w, y, y + h};
    };
    const Floats first = box(), second = box();
    const int side = SureSideOfBoxes(Floats{ax1, ay1, ax2, ay2})(first, second);
    bool crosses = false;
    for (const Floats& b : {first, second}) {
      for (int p = 0; p < 12; ++p) {
        const float t = p < 4 ? (p & 1) : std::fabs(unit(rng));
        const float s = p < 4 ? (p >> 1) : std::fabs(unit(rng));
        const float px = p < 4 ? b[p & 1] : std::fmin(b[0] + t * (b[1] - b[0]), b[1]);
        const float py = p < 4 ? b[2 + (p >> 1)] : std::fmin(b[2] + s * (b[3] - b[2]), b[3]);
        const int exact = sgn(exactSide(ax1, ay1, ax2, ay2, px, py));
        if (side != 0) {
          ASSERT_EQ(exact, side) << "case " << c << ", point " << p;
        }
        crosses = crosses || exact != sgn(exactSide(ax1, ay1, ax2, ay2, first[0], first[2]));
      }
    }
    if (side != 0) ++judged;
    if (crosses) ++straddling;
  }
  EXPECT_GT(judged, 5000);
  EXPECT_GT(straddling, 1000);
}

}  // namespace
}  // namespace meridot
