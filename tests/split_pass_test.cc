#include "geometry/split_pass.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_fixture.h"

namespace meridot {
namespace {

struct Seg {
  float x1, y1, x2, y2;
  bool operator==(const Seg&) const = default;
};

void fill(SegmentTable& table, const std::vector<Seg>& segs) {
  for (const Seg& s : segs) {
    const auto k = table.append(CodeLocation{});
    table.x1[k] = Single::fromFloat(s.x1);
    table.y1[k] = Single::fromFloat(s.y1);
    table.x2[k] = Single::fromFloat(s.x2);
    table.y2[k] = Single::fromFloat(s.y2);
  }
}

std::vector<Seg> contents(const SegmentTable& table) {
  std::vector<Seg> segs;
  for (int k = 1; k <= table.segmentCount; ++k) {
    segs.push_back({table.x1[k].toFloat(), table.y1[k].toFloat(), table.x2[k].toFloat(),
                    table.y2[k].toFloat()});
  }
  return segs;
}

struct SplitCase {
  std::string name;
  std::vector<Seg> before;
  std::vector<Seg> after;
};

TEST(SplitAll, CutsAtMeetingPointsInPassOrder) {
  const std::vector<SplitCase> cases = {
      {"crossing", {{0, 0, 2, 2}, {0, 2, 2, 0}}, {{0, 0, 1, 1}, {0, 2, 1, 1}, {1, 1, 2, 2}, {1, 1, 2, 0}}},
      {"T-junction", {{0, 0, 4, 0}, {2, 0, 2, 3}}, {{0, 0, 2, 0}, {2, 0, 2, 3}, {2, 0, 4, 0}}},
      {"T-junction reversed", {{2, 0, 2, 3}, {0, 0, 4, 0}}, {{2, 0, 2, 3}, {0, 0, 2, 0}, {2, 0, 4, 0}}},
      {"three through one point",
       {{0, 0, 2, 2}, {0, 2, 2, 0}, {1, 0, 1, 2}},
       {{0, 0, 1, 1}, {0, 2, 1, 1}, {1, 0, 1, 1}, {1, 1, 2, 2}, {1, 1, 2, 0}, {1, 1, 1, 2}}},
      {"apart", {{0, 0, 1, 0}, {5, 5, 6, 6}}, {{0, 0, 1, 0}, {5, 5, 6, 6}}},
      {"single segment", {{0, 0, 1, 1}}, {{0, 0, 1, 1}}},
      {"empty", {}, {}},
  };
  for (const SplitCase& c : cases) {
    testing::FakeRun run;
    fill(run.program.table, c.before);
    splitAll(run.program.table, run.program.work);
    EXPECT_EQ(contents(run.program.table), c.after) << c.name;
  }
}

}  // namespace
}  // namespace meridot
