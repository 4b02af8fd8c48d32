#include "geometry/extent_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <random>
#include <vector>

#include "geometry/classify_pair.h"
#include "program_fixture.h"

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

// How the crossing test classifies segments a and b of the table, none if it stops the run.
std::optional<PairClass> classifyOf(const SegmentTable& table, int a, int b) {
  testing::FakeRun run;
  WorkValues& work = run.program.work;
  work.segA = {table.x1[a], table.y1[a], table.x2[a], table.y2[a]};
  work.segB = {table.x1[b], table.y1[b], table.x2[b], table.y2[b]};
  const auto stopped = run.exitStatusOf([&] { classifyPair(work); });
  return stopped ? std::optional<PairClass>{} : std::optional{work.pairClass};
}

// Whether the index holds segment k's extent as the table has it now.
bool holdsExtentOf(const ExtentIndex& index, const SegmentTable& table, int k) {
  const Extent held = index.extent(k), now = extentOf(table, k);
  return held.minX == now.minX && held.maxX == now.maxX && held.minY == now.minY &&
         held.maxY == now.maxY;
}

void setSegment(SegmentTable& table, int k, float x1, float y1, float x2, float y2) {
  table.x1[k] = Single::fromFloat(x1);
  table.y1[k] = Single::fromFloat(y1);
  table.x2[k] = Single::fromFloat(x2);
  table.y2[k] = Single::fromFloat(y2);
}

// Segments that change and are appended, some of them far outside the area the index was
// built for (as cut points can be), some covering it all, some points; and an area of width
// zero. After every change the index must find exactly what a look at every segment finds,
// and give a segment's extent and end points as the table has them.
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
    for (int step = 0; step < 800; ++step) {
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
        index.insert(n);  // the table grows elevenfold: the grid is rebuilt on the way
      }
      const int from = 1 + static_cast<int>(rng() % table.segmentCount);
      const Extent reach = rng() % 4 ? extentOf(table, from) : Extent{-3e38f, 3e38f, 0, 0};
      const int after = static_cast<int>(rng() % table.segmentCount);
      std::vector<std::int16_t> found;
      index.query(reach, after, found);
      ASSERT_EQ(found, allMeeting(table, reach, after)) << scene.name << " step " << step;
      ASSERT_TRUE(holdsExtentOf(index, table, from)) << scene.name << " step " << step;
      const Floats ends = index.endLanes(from);
      const Ends nowEnds = endsOf(table, from);
      ASSERT_TRUE(ends[0] == nowEnds.x1 && ends[1] == nowEnds.y1 && ends[2] == nowEnds.x2 &&
                  ends[3] == nowEnds.y2)
          << scene.name << " step " << step;
    }
  }
}

// The split pass's order: segments up to i are retired, those before i never change again,
// and every search looks only after a segment not below i, as often exactly after i (when a
// search narrows each cell's bound to what it walked there) as after a later one. Segment i
// and those after it change, within their old extent (cuts) or beyond it (rounded cut
// points), and pieces are appended; the searches must still find exactly the meeting extents,
// and the index must read the changed segment's extent again. The segments are short, so that
// the grid holds them all and keeps the cells' bounds.
TEST(ExtentIndex, FindsExactlyTheMeetingExtentsAfterRetiredSegments) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> unit(0, 1), near(-1.0f / 64, 1.0f / 64);
  SegmentTable table;
  const auto appendNear = [&] {
    const auto n = table.append(CodeLocation{});
    const float x = unit(rng), y = unit(rng);
    setSegment(table, n, x, y, x + near(rng), y + near(rng));
    return n;
  };
  for (int k = 0; k < 60; ++k) appendNear();
  ExtentIndex index(table);
  int retired = 0;
  for (int step = 0; step < 3000; ++step) {
    if (rng() % 8 == 0 && retired + 1 < table.segmentCount) index.retire(++retired);
    const int k =
        std::max(retired + static_cast<int>(rng() % (table.segmentCount - retired + 1)), 1);
    const float x1 = table.x1[k].toFloat(), y1 = table.y1[k].toFloat();
    switch (rng() % 3) {
      case 0: {  // a cut: the second end point moves toward the first
        const float t = unit(rng);
        setSegment(table, k, x1, y1, x1 + t * (table.x2[k].toFloat() - x1),
                   y1 + t * (table.y2[k].toFloat() - y1));
        index.update(k);
        break;
      }
      case 1:  // the second end point elsewhere near the first
        setSegment(table, k, x1, y1, x1 + near(rng), y1 + near(rng));
        index.update(k);
        break;
      default:
        index.insert(appendNear());
    }
    ASSERT_TRUE(holdsExtentOf(index, table, k)) << "step " << step << " segment " << k;
    const int after =
        retired + (rng() % 2 ? 0 : static_cast<int>(rng() % (table.segmentCount - retired)));
    // Half the time the point k's second end point moved to: in its cell, only k may reach it.
    const float x2 = table.x2[k].toFloat(), y2 = table.y2[k].toFloat();
    const Extent reach =
        rng() % 2 ? Extent{x2, x2, y2, y2}
                  : extentOf(table, retired + 1 +
                                        static_cast<int>(rng() % (table.segmentCount - retired)));
    std::vector<std::int16_t> found;
    index.query(reach, after, found);
    ASSERT_EQ(found, allMeeting(table, reach, after))
        << "step " << step << " after " << after << " retired " << retired;
  }
  EXPECT_EQ(index.longCount(), 0);  // the cells' bounds were kept throughout
}

// A search gathers the cells it walks in a buffer of its own, walking them whenever it
// fills: a reach across much of a fine grid, whose cells are many more than the buffer holds,
// must still find every segment. Short segments, so that the grid holds them all and its cells
// keep their bounds; some of the searches right after the last segment retired, which narrow
// those bounds to what they walked.
TEST(ExtentIndex, FindsExactlyTheMeetingExtentsOfReachesOverManyCells) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> unit(0, 1), near(-1.0f / 128, 1.0f / 128);
  SegmentTable table;
  for (int k = 0; k < 3000; ++k) {
    const auto n = table.append(CodeLocation{});
    const float x = unit(rng), y = unit(rng);
    setSegment(table, n, x, y, x + near(rng), y + near(rng));
  }
  ExtentIndex index(table);
  const struct {
    const char* name;
    Extent reach;
  } reaches[] = {{"the whole area", {-1, 2, -1, 2}},
                 {"its left half", {-1, 0.5f, -1, 2}},
                 {"a band across it", {-1, 2, 0.3f, 0.45f}},
                 {"a band up it", {0.6f, 0.7f, -1, 2}},
                 {"a small square", {0.2f, 0.23f, 0.7f, 0.73f}}};
  for (const int retired : {0, 1000, 2999}) {
    index.retire(retired);
    for (const auto& [name, reach] : reaches) {
      for (const int after : {retired, retired + 1, (retired + 3000) / 2}) {
        std::vector<std::int16_t> found;
        index.query(reach, after, found);
        ASSERT_EQ(found, allMeeting(table, reach, after))
            << name << ", after " << after << ", retired " << retired;
      }
    }
  }
  EXPECT_EQ(index.longCount(), 0);
}

// A point becomes a hub only when many segments end in it. The sampled segments (every
// ExtentIndex::kHubSample-th from the first) that end in it make it a candidate; then all the
// segments ending in it are counted. Too few, and searches near it would walk a list for
// nothing while every segment placed looks it up.
TEST(ExtentIndex, HubsArePointsInWhichManySegmentsEnd) {
  struct Case {
    int ending;  // segments ending in (500, 500), the first kHubSampled of them sampled
    int hubs;
  } cases[] = {{ExtentIndex::kHubSampled, 0},
               {ExtentIndex::kHubLeast - 1, 0},
               {ExtentIndex::kHubLeast, 1},
               {40, 1}};
  for (const Case& c : cases) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> unit(0, 1000);
    SegmentTable table;
    for (int k = 0; k < 400; ++k) table.append(CodeLocation{});
    // Every segment short and at random, apart from those that end in the point: the first
    // sampled segments (1, 1 + kHubSample, ...), then every third segment between them and
    // beyond.
    std::vector<bool> ends(table.segmentCount + 1, false);
    int placed = 0;
    for (int k = 1; placed < std::min(c.ending, ExtentIndex::kHubSampled);
         k += ExtentIndex::kHubSample, ++placed) {
      ends[k] = true;
    }
    for (int k = 3; placed < c.ending; k += 3) {
      if (!ends[k] && (k - 1) % ExtentIndex::kHubSample != 0) ends[k] = true, ++placed;
    }
    for (int k = 1; k <= table.segmentCount; ++k) {
      const float x = unit(rng), y = unit(rng);
      if (ends[k]) {
        setSegment(table, k, x, y, 500, 500);
      } else {
        setSegment(table, k, x, y, x + 1, y + 1);
      }
    }
    const ExtentIndex index(table);
    EXPECT_EQ(index.hubCount(), c.hubs) << c.ending << " segments ending in the point";
  }
}

// Short segments, with or without rays out of a centre that becomes a hub; each step changes
// one segment after retiring up to some segment, or appends. The count of changes that leave
// a segment's extent before must rise exactly for those of segments after the last one
// retired, and for a build, hub or none.
TEST(ExtentIndex, CountsTheChangesThatLeaveTheExtentBefore) {
  // Short segments on a square, every other one a ray out of (0, 0) when the table has a hub.
  for (const bool withHub : {true, false}) {
    SegmentTable table;
    for (int k = 0; k < 200; ++k) {
      const auto n = table.append(CodeLocation{});
      const float x = static_cast<float>(k % 20) * 50, y = static_cast<float>(k / 20) * 50;
      if (withHub && k % 2 == 0) {
        setSegment(table, n, 0, 0, x + 10, y + 10);
      } else {
        setSegment(table, n, x, y, x + 4, y + 4);
      }
    }
    ExtentIndex index(table);
    ASSERT_EQ(index.hubCount(), withHub ? 1 : 0);
    const struct Step {
      const char* name;
      bool ray;    // segment k is a ray, so the step is for the table with a hub only
      int retire;  // retire up to this segment first
      int k;       // then change this segment, or append when 0
      float x1, y1, x2, y2;
      int grows;  // how much the count rises
    } steps[] = {
        {"a short segment shortened", false, 0, 2, 50, 0, 52, 2, 0},
        {"it moved within its extent", false, 0, 2, 52, 2, 50, 0, 0},
        {"it reaches out on the right", false, 0, 2, 50, 0, 55, 2, 1},
        {"a ray cut short", true, 0, 3, 0, 0, 50, 0, 0},
        {"a ray past its extent before", true, 0, 3, 0, 0, 50, 0.5f, 1},
        {"the last retired reaches out", false, 20, 20, 1000, 1000, 2000, 2000, 0},
        {"one before it reaches out", false, 30, 25, 1000, 1000, 2000, 2000, 0},
        {"one after it reaches out", false, 30, 31, 1000, 1000, 2000, 2000, 1},
        {"an appended segment", false, 30, 0, 3000, 3000, 4000, 4000, 0},
    };
    for (const Step& step : steps) {
      if (step.ray && !withHub) continue;
      index.retire(step.retire);
      const int before = index.grownCount();
      if (step.k == 0) {
        const auto n = table.append(CodeLocation{});
        setSegment(table, n, step.x1, step.y1, step.x2, step.y2);
        index.insert(n);
      } else {
        setSegment(table, step.k, step.x1, step.y1, step.x2, step.y2);
        index.update(step.k);
      }
      EXPECT_EQ(index.grownCount() - before, step.grows) << step.name << ", hub " << withHub;
    }
    // Appended until the index is built again, for eight times as many segments after the
    // last one retired (30, by the steps above) as it was built for.
    const int before = index.grownCount();
    while (table.segmentCount - 30 <= 8 * 200) {
      ASSERT_EQ(index.grownCount(), before) << "built early, at " << table.segmentCount;
      const auto n = table.append(CodeLocation{});
      setSegment(table, n, 5000, 5000, 5001, 5001);
      index.insert(n);
    }
    EXPECT_EQ(index.grownCount() - before, 1) << "a build, hub " << withHub;
  }
}

// Rays out of three centres, each ending in its centre by one end point or the other, and
// segments at random; rays change their other end point, or move away from the centre, and
// pieces are appended. A search for a segment's pairs must find all the meeting extents but
// those that share an end point with it, and tell of those it left out.
TEST(ExtentIndex, SearchPassesOverExactlyTheSegmentsInItsHubs) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> unit(-1000, 1000);
  const float centres[3][2] = {{0, 0}, {300, 0}, {-0.0f, 500}};
  const auto c = [&] { return std::round(unit(rng)); };
  SegmentTable table;
  for (int k = 0; k < 240; ++k) {
    const auto n = table.append(CodeLocation{});
    const float* centre = centres[k % 3];
    if (k % 8 == 7) {
      setSegment(table, n, c(), c(), c(), c());
    } else if (rng() % 2) {
      setSegment(table, n, centre[0], centre[1], c(), c());
    } else {
      setSegment(table, n, c(), c(), centre[0], centre[1]);
    }
  }
  ExtentIndex index(table);
  // The hubs are the three centres: some 70 segments end in each, and hardly any other point
  // is the end of two.
  ASSERT_EQ(index.hubCount(), 3);
  // Every coordinate is within kSharedEndBound, so every segment that ends in a centre is kept
  // in a hub: that of its first end point if it is a centre, else that of its second. A search
  // from a segment passes over those after `after` kept in the hubs of its end points; and
  // passes over some for its second end point alone when one of them is in the hub of its
  // second end point and that is not the hub of its first. Of the other segments it passes
  // over only some that the crossing test rejects against it without stopping the run (in
  // other hubs' lists or cells that lie on one side of its line), and counts their lists in
  // passed.asideCount.
  const auto centreAt = [&](Single x, Single y) {
    for (int h = 0; h < 3; ++h) {
      if (x == Single::fromFloat(centres[h][0]) && y == Single::fromFloat(centres[h][1])) return h;
    }
    return -1;
  };
  const auto hubOf = [&](int k) {
    const int first = centreAt(table.x1[k], table.y1[k]);
    return first >= 0 ? first : centreAt(table.x2[k], table.y2[k]);
  };
  const auto sameEnd = [&](int a, int b, bool firstOfA) {
    const Single ax = firstOfA ? table.x1[a] : table.x2[a],
                 ay = firstOfA ? table.y1[a] : table.y2[a];
    return (ax == table.x1[b] && ay == table.y1[b]) || (ax == table.x2[b] && ay == table.y2[b]);
  };
  int leftOut = 0, onSecond = 0, bySide = 0;
  for (int step = 0; step < 400; ++step) {
    if (rng() % 2 == 0) {
      const int k = 1 + static_cast<int>(rng() % table.segmentCount);
      if (rng() % 4 == 0) {
        setSegment(table, k, c(), c(), c(), c());
      } else {
        setSegment(table, k, table.x1[k].toFloat(), table.y1[k].toFloat(), c(), c());
      }
      index.update(k);
    } else {
      const auto n = table.append(CodeLocation{});
      const float* centre = centres[rng() % 3];
      setSegment(table, n, c(), c(), centre[0], centre[1]);
      index.insert(n);
    }
    const int from = 1 + static_cast<int>(rng() % table.segmentCount);
    const int after = static_cast<int>(rng() % table.segmentCount);
    const Extent reach = extentOf(table, from);
    std::vector<std::int16_t> found;
    PassedOver passed;
    index.query(reach, after, from, found, passed);
    // What the search must give, from the table alone.
    const int firstHub = centreAt(table.x1[from], table.y1[from]);
    const int secondHub = centreAt(table.x2[from], table.y2[from]);
    std::vector<std::int16_t> expected;
    bool second = false;
    for (int k = after + 1; k <= table.segmentCount; ++k) {
      const int hub = hubOf(k);
      if (hub >= 0 && (hub == firstHub || hub == secondHub)) {
        second = second || (hub == secondHub && hub != firstHub);
      } else if (extentsMeet(reach, extentOf(table, k))) {
        expected.push_back(static_cast<std::int16_t>(k));
      }
    }
    std::vector<std::int16_t> aside;
    std::ranges::set_difference(expected, found, std::back_inserter(aside));
    ASSERT_TRUE(std::ranges::includes(expected, found)) << "step " << step;
    ASSERT_EQ(found.size() + aside.size(), expected.size()) << "step " << step;
    ASSERT_TRUE(aside.empty() || passed.asideCount > 0) << "step " << step;
    for (const std::int16_t k : aside) {
      ASSERT_EQ(classifyOf(table, from, k), PairClass::kApart) << from << " against " << k;
    }
    bySide += static_cast<int>(aside.size());
    ASSERT_EQ(passed.onSecondEnd, second) << "step " << step;
    // Each of those left out meets the searching segment and shares an end point with it.
    bool leftOutForSecond = false;
    for (const std::int16_t k : allMeeting(table, reach, after)) {
      if (std::ranges::binary_search(found, k) || std::ranges::binary_search(aside, k)) continue;
      const bool onFirst = sameEnd(from, k, true), onSecondEnd = sameEnd(from, k, false);
      ASSERT_TRUE(onFirst || onSecondEnd) << "step " << step << ": " << k << " left out";
      leftOutForSecond = leftOutForSecond || !onFirst;
      ++leftOut;
    }
    if (leftOutForSecond) ++onSecond;
    ASSERT_TRUE(!leftOutForSecond || passed.onSecondEnd) << "step " << step;
  }
  // The searches must have left some out, some for the second end point alone, some for
  // their side.
  EXPECT_GT(leftOut, 1000);
  EXPECT_GT(onSecond, 20);
  EXPECT_GT(bySide, 100);
}

// A search from a segment passes over lists that lie surely on one side of its line: other
// hubs' lists, and cells when the segment is long and slanting. The crossing test rejects
// every segment it left out so, without stopping the run. The segment is then retired and
// changes (cut along itself, or moved, as a cut point far off its line would): whenever
// stillAside says those lists are still aside, the crossing test rejects them against the
// segment as it is now too. On a table of rays out of three hubs, and on one of long and
// short random segments with a few rays out of one point far off, which the index takes for
// a hub (cells are judged only where there are hubs).
TEST(ExtentIndex, ListsPassedOverForTheirSideHoldOnlySegmentsTheCrossingTestRejects) {
  for (const bool hubs : {true, false}) {
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> unit(-1000, 1000);
    const float centres[3][2] = {{0, 0}, {300, 0}, {-200, 500}};
    const auto c = [&] { return std::round(unit(rng)); };
    SegmentTable table;
    for (int k = 0; k < (hubs ? 400 : 2000); ++k) {
      const auto n = table.append(CodeLocation{});
      if (hubs) {
        const float* centre = centres[k % 3];
        setSegment(table, n, centre[0], centre[1], c(), c());
      } else if (k % 50 == 0) {
        setSegment(table, n, 5000, 5000, 5000 + c() / 10, 5000 + c() / 10);
      } else {
        const float x = c(), y = c(), reach = k % 10 == 0 ? 2000.0f : 40.0f;
        setSegment(table, n, x, y, std::round(x + reach * unit(rng) / 1000),
                   std::round(y + reach * unit(rng) / 1000));
      }
    }
    ExtentIndex index(table);
    ASSERT_EQ(index.hubCount(), hubs ? 3 : 1);
    ASSERT_EQ(index.longCount(), 0);
    int leftOut = 0, kept = 0, voided = 0;
    for (int from = 1; from < table.segmentCount; ++from) {
      // As the split pass does at each turn: retire the segment, then search after it.
      index.retire(from);
      const Extent reach = extentOf(table, from);
      std::vector<std::int16_t> found;
      PassedOver passed;
      index.query(reach, from, from, found, passed);
      // Those left out for their side: meeting `from` by extent, sharing no end point with it.
      std::vector<std::int16_t> aside;
      for (const std::int16_t k : allMeeting(table, reach, from)) {
        const bool shares = (table.x1[k] == table.x1[from] && table.y1[k] == table.y1[from]) ||
                            (table.x2[k] == table.x2[from] && table.y2[k] == table.y2[from]) ||
                            (table.x1[k] == table.x2[from] && table.y1[k] == table.y2[from]) ||
                            (table.x2[k] == table.x1[from] && table.y2[k] == table.y1[from]);
        if (!shares && !std::ranges::binary_search(found, k)) aside.push_back(k);
      }
      ASSERT_TRUE(aside.empty() || passed.asideCount > 0) << from;
      for (const std::int16_t k : aside) {
        ASSERT_EQ(classifyOf(table, from, k), PairClass::kApart) << from << " against " << k;
      }
      leftOut += static_cast<int>(aside.size());
      if (passed.asideCount == 0) continue;
      const float x1 = table.x1[from].toFloat(), y1 = table.y1[from].toFloat();
      const float x2 = table.x2[from].toFloat(), y2 = table.y2[from].toFloat();
      if (rng() % 2) {
        const float t = static_cast<float>(rng() % 1000) / 1000;
        setSegment(table, from, x1, y1, std::round(x1 + t * (x2 - x1)),
                   std::round(y1 + t * (y2 - y1)));
      } else {
        setSegment(table, from, x1, y1, c(), c());
      }
      index.update(from);
      if (!index.stillAside(passed, from)) {
        ++voided;
        continue;
      }
      ++kept;
      for (const std::int16_t k : aside) {
        ASSERT_EQ(classifyOf(table, from, k), PairClass::kApart)
            << from << ", " << k << " after the change";
      }
    }
    EXPECT_GT(leftOut, 1000) << "hubs " << hubs;
    EXPECT_GT(kept, 20) << "hubs " << hubs << ", voided " << voided;
    EXPECT_GT(voided, 20) << "hubs " << hubs << ", kept " << kept;
  }
}

}  // namespace
}  // namespace meridot
