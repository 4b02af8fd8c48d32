#include "geometry/grid_axis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace meridot {
namespace {

// An axis of 64 cells over [0, 6400) for a sample of 512 middles: the cells follow the sample
// only where they share far fewer pairs of it than even cells would, and whichever they are, a
// coordinate's cell never decreases as the coordinate grows.
struct AxisCase {
  std::string name;
  std::vector<float> sample;
  bool fitted;  // cells that follow the sample, rather than of even width
};

void PrintTo(const AxisCase& c, std::ostream* os) { *os << c.name; }

std::vector<AxisCase> axisCases() {
  constexpr int kCount = 512;
  std::vector<AxisCase> cases;
  std::vector<float> spread, jittered, crowded, halfCrowded, alike;
  for (int n = 0; n < kCount; ++n) {
    spread.push_back(static_cast<float>(n) * 12.5f);
    jittered.push_back(static_cast<float>(n) * 12.5f + static_cast<float>(n * 37 % 11));
    // Nine in ten middles within the first cell's tenth.
    crowded.push_back(n % 10 == 0 ? static_cast<float>(n) * 12.5f : static_cast<float>(n) / 64);
    // Half of them in a tenth of a cell, the rest spread: fitted cells still share a quarter
    // as many pairs.
    halfCrowded.push_back(n % 2 == 0 ? static_cast<float>(n) * 12.5f
                                     : 3200.0f + static_cast<float>(n) / 100);
    // Every middle the same: no bounds can part them.
    alike.push_back(1000.0f);
  }
  cases.push_back({"EvenlySpread", spread, false});
  cases.push_back({"SpreadWithJitter", jittered, false});
  cases.push_back({"MostInOneCell", crowded, true});
  cases.push_back({"HalfInOneCell", halfCrowded, true});
  cases.push_back({"AllAlike", alike, false});
  return cases;
}

class GridAxisCells : public testing::TestWithParam<AxisCase> {};

TEST_P(GridAxisCells, FollowTheSampleOnlyWhenItCrowds) {
  const AxisCase& c = GetParam();
  const GridAxis axis(64, c.sample, 0.0, 6400.0);
  // Only cells that follow the sample keep bounds.
  EXPECT_EQ(axis.memoryUsed() != 0, c.fitted);
  int before = 0;
  for (float v = -100.0f; v <= 6500.0f; v += 0.25f) {
    const int cell = axis.cell(v);
    ASSERT_GE(cell, before) << "at " << v;
    ASSERT_LT(cell, 64) << "at " << v;
    int low = 0, high = 0;
    axis.cells(v, v + 3.0f, low, high);
    ASSERT_EQ(low, cell) << "at " << v;
    ASSERT_EQ(high, axis.cell(v + 3.0f)) << "at " << v;
    before = cell;
  }
  EXPECT_EQ(axis.cell(-INFINITY), 0);
  EXPECT_EQ(axis.cell(INFINITY), 63);
}

INSTANTIATE_TEST_SUITE_P(Samples, GridAxisCells, testing::ValuesIn(axisCases()),
                         [](const testing::TestParamInfo<AxisCase>& info) {
                           return info.param.name;
                         });

// Cells fitted to a crowded sample go back to even widths unless they also part a second set
// of middles better than even cells would: those of the segments as read, which the pieces
// cut later follow.
TEST(GridAxisCells, StayFittedOnlyWhenTheyAlsoPartTheSecondSet) {
  const auto sampleNamed = [](const std::string& name) {
    for (const AxisCase& c : axisCases()) {
      if (c.name == name) return c.sample;
    }
    ADD_FAILURE() << "no sample " << name;
    return std::vector<float>{};
  };
  const std::vector<float> crowded = sampleNamed("MostInOneCell");
  const std::vector<float> spread = sampleNamed("EvenlySpread");
  struct Case {
    const char* name;
    const std::vector<float>& second;
    bool fitted;
  };
  for (const Case& c :
       {Case{"crowded like the sample", crowded, true}, Case{"evenly spread", spread, false}}) {
    GridAxis axis(64, crowded, 0.0, 6400.0);
    ASSERT_TRUE(axis.fitted());
    axis.evenUnlessFitsBetter(c.second);
    EXPECT_EQ(axis.fitted(), c.fitted) << c.name;
    EXPECT_EQ(axis.memoryUsed() != 0, c.fitted) << c.name;
    // Even cells of 100 each over [0, 6400).
    if (!c.fitted) {
      EXPECT_EQ(axis.cell(99.5f), 0) << c.name;
      EXPECT_EQ(axis.cell(100.5f), 1) << c.name;
      EXPECT_EQ(axis.cell(6399.0f), 63) << c.name;
    }
  }
}

}  // namespace
}  // namespace meridot
