#include "geometry/split_pass.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "program_fixture.h"
#include "sanitized_build.h"
#include "segment_list.h"

namespace meridot {
namespace {

using testing::fillTable;
using testing::Seg;
using testing::tableContents;

struct SplitCase {
  std::string name;
  std::vector<Seg> before;
  std::vector<Seg> after;
};

TEST(SplitAll, CutsAtMeetingPointsInPassOrder) {
  const std::vector<SplitCase> cases = {
      {"crossing",
       {{0, 0, 2, 2}, {0, 2, 2, 0}},
       {{0, 0, 1, 1}, {0, 2, 1, 1}, {1, 1, 2, 2}, {1, 1, 2, 0}}},
      {"T-junction", {{0, 0, 4, 0}, {2, 0, 2, 3}}, {{0, 0, 2, 0}, {2, 0, 2, 3}, {2, 0, 4, 0}}},
      {"T-junction reversed",
       {{2, 0, 2, 3}, {0, 0, 4, 0}},
       {{2, 0, 2, 3}, {0, 0, 2, 0}, {2, 0, 4, 0}}},
      {"three through one point",
       {{0, 0, 2, 2}, {0, 2, 2, 0}, {1, 0, 1, 2}},
       {{0, 0, 1, 1}, {0, 2, 1, 1}, {1, 0, 1, 1}, {1, 1, 2, 2}, {1, 1, 2, 0}, {1, 1, 1, 2}}},
      // Segment 1's remainder (4) is cut again when segment 3 reaches it: the loops run on
      // to the count as it grows.
      {"a remainder cut again",
       {{0, 0, 4, 0}, {1, -1, 1, 1}, {3, -1, 3, 1}},
       {{0, 0, 1, 0},
        {1, -1, 1, 0},
        {3, -1, 3, 0},
        {1, 0, 3, 0},
        {1, 0, 1, 1},
        {3, 0, 3, 1},
        {3, 0, 4, 0}}},
      // The shortened segment 1, loaded afresh, misses segment 3; its remainder 4 crosses 3
      // when the outer loop reaches 3, and 3's remainder is appended before 4's.
      {"a shortened segment passes a later one",
       {{0, 0, 4, 4}, {0, 2, 2, 0}, {3, 4, 4, 3}},
       {{0, 0, 1, 1},
        {0, 2, 1, 1},
        {3, 4, 3.5f, 3.5f},
        {1, 1, 3.5f, 3.5f},
        {1, 1, 2, 0},
        {3.5f, 3.5f, 4, 3},
        {3.5f, 3.5f, 4, 4}}},
      {"overlapping horizontals are not cut",
       {{0, 0, 3, 0}, {1, 0, 5, 0}},
       {{0, 0, 3, 0}, {1, 0, 5, 0}}},
      {"collinear diagonals end to end",
       {{0, 0, 1, 1}, {1, 1, 2, 2}},
       {{0, 0, 1, 1}, {1, 1, 2, 2}}},
      {"a point cuts a diagonal",
       {{1, 1, 1, 1}, {0, 0, 2, 2}},
       {{1, 1, 1, 1}, {0, 0, 1, 1}, {1, 1, 2, 2}}},
      {"a point on a horizontal", {{1, 0, 1, 0}, {0, 0, 2, 0}}, {{1, 0, 1, 0}, {0, 0, 2, 0}}},
      {"apart", {{0, 0, 1, 0}, {5, 5, 6, 6}}, {{0, 0, 1, 0}, {5, 5, 6, 6}}},
      {"single segment", {{0, 0, 1, 1}}, {{0, 0, 1, 1}}},
      {"empty", {}, {}},
  };
  for (const SplitCase& c : cases) {
    testing::FakeRun run;
    fillTable(run.program.table, c.before);
    ASSERT_EQ(run.exitStatusOf([&] { splitAll(run.program.table, run.program.work); }),
              std::nullopt)
        << c.name;
    EXPECT_EQ(tableContents(run.program.table), c.after) << c.name;
  }
}

struct FailureCase {
  std::string name;
  std::vector<Seg> segments;
  int status;
  std::string address;  // the call point's segment in the report
};

TEST(SplitAll, ArithmeticFailuresEndTheRun) {
  constexpr float kSmallest = 0x1p-126f;
  const std::vector<FailureCase> cases = {
      {"collinear diagonals overlapping", {{0, 0, 2, 2}, {1, 1, 3, 3}}, 11, "0320:"},
      {"collinear diagonals, one inside the other", {{0, 0, 4, 4}, {1, 1, 2, 2}}, 11, "0320:"},
      // The x coordinates differ, but their difference, 2^-127, is +0.
      {"difference below the smallest number",
       {{kSmallest, 0, 1.5f * kSmallest, 1}, {0, 0.5f, 1, 0.5f}},
       11,
       "0320:"},
      {"huge coordinates",
       {{-3e38f, -3e38f, 3e38f, 3e38f}, {-3e38f, 3e38f, 3e38f, -3e38f}},
       6,
       "0310:"},
      {"slope too steep", {{-1, 0, 1, 0}, {0, -1e10f, 1e-30f, 1e10f}}, 6, "0320:"},
  };
  for (const FailureCase& c : cases) {
    testing::FakeRun run;
    fillTable(run.program.table, c.segments);
    EXPECT_EQ(run.exitStatusOf([&] { splitAll(run.program.table, run.program.work); }), c.status)
        << c.name;
    EXPECT_NE(run.host.console.find("(ERR=" + std::to_string(c.status) + ")"), std::string::npos)
        << c.name << ": " << run.host.console;
    EXPECT_NE(run.host.console.find("at address " + c.address), std::string::npos)
        << c.name << ": " << run.host.console;
  }
}

// One pair, as the pass examines it: the class it returns, the cuts it makes, in which
// order the pieces are appended, and the call point of each append when the table is full.
TEST(ExaminePair, CutsWhatItsClassAsksFor) {
  const struct {
    const char* name;
    std::vector<Seg> pair;  // segments 1 and 2, examined as (1, 2)
    PairClass pairClass;
    std::vector<Seg> after;
  } cases[] = {
      {"crossing: 1, then 2",
       {{0, 0, 2, 2}, {0, 2, 2, 0}},
       PairClass::kCrossing,
       {{0, 0, 1, 1}, {0, 2, 1, 1}, {1, 1, 2, 2}, {1, 1, 2, 0}}},
      {"2 ends on 1: 1 is cut",
       {{0, 0, 4, 0}, {2, 0, 2, 3}},
       PairClass::kEndsOnA,
       {{0, 0, 2, 0}, {2, 0, 2, 3}, {2, 0, 4, 0}}},
      {"1 ends on 2: 2 is cut",
       {{2, 0, 2, 3}, {0, 0, 4, 0}},
       PairClass::kEndsOnB,
       {{2, 0, 2, 3}, {0, 0, 2, 0}, {2, 0, 4, 0}}},
      {"shared end point", {{0, 0, 1, 1}, {1, 1, 2, 0}}, PairClass::kSharedEnd, {}},
      {"apart", {{0, 0, 1, 0}, {5, 5, 6, 6}}, PairClass::kApart, {}},
  };
  for (const auto& c : cases) {
    testing::FakeRun run;
    fillTable(run.program.table, c.pair);
    PairClass got = PairClass::kApart;
    ASSERT_EQ(
        run.exitStatusOf([&] { got = examinePair(run.program.table, run.program.work, 1, 2); }),
        std::nullopt)
        << c.name;
    EXPECT_EQ(got, c.pairClass) << c.name;
    EXPECT_EQ(run.program.work.pairClass, c.pairClass) << c.name;
    EXPECT_EQ(tableContents(run.program.table), c.after.empty() ? c.pair : c.after) << c.name;
  }
}

TEST(ExaminePair, AnAppendPastTheCapacityStopsAtItsOwnCallPoint) {
  const struct {
    const char* name;
    std::vector<Seg> pair;
    int free;  // slots left in the table
    const char* address;
  } cases[] = {
      {"2 ends on 1, table full", {{0, 0, 4, 0}, {2, 0, 2, 3}}, 0, "0340:0001"},
      {"1 ends on 2, table full", {{2, 0, 2, 3}, {0, 0, 4, 0}}, 0, "0340:0002"},
      {"crossing, table full", {{0, 0, 2, 2}, {0, 2, 2, 0}}, 0, "0340:0001"},
      {"crossing, one slot left", {{0, 0, 2, 2}, {0, 2, 2, 0}}, 1, "0340:0002"},
  };
  for (const auto& c : cases) {
    testing::FakeRun run;
    SegmentTable& table = run.program.table;
    fillTable(table, c.pair);
    const std::vector<Seg> filler(SegmentTable::kCapacity - 2 - c.free, Seg{9, 9, 9, 9});
    fillTable(table, filler);
    EXPECT_EQ(run.exitStatusOf([&] { examinePair(table, run.program.work, 1, 2); }), 6) << c.name;
    EXPECT_EQ(table.segmentCount, SegmentTable::kCapacity) << c.name;
    EXPECT_NE(run.host.console.find(std::string("at address ") + c.address), std::string::npos)
        << c.name << ": " << run.host.console;
  }
}

// --- Exact noding on a small grid ----------------------------------------------------------
//
// Horizontals, verticals, 45-degree diagonals and points with end points on 0..16: every
// crossing point is a multiple of 1/2, which the pass computes without rounding, so its pieces
// must be exactly the noding worked out here on rationals. Two horizontals or two verticals
// are never cut against each other (a point counts as both); collinear diagonals are drawn
// only end to end or apart, as overlapping ones stop the run.

struct Point {
  mpq_class x, y;
  friend bool operator==(const Point&, const Point&) = default;
  friend bool operator<(const Point& a, const Point& b) {
    return a.x != b.x ? a.x < b.x : a.y < b.y;
  }
};

struct Piece {
  Point p, q;  // p <= q: unordered end points
  friend bool operator==(const Piece&, const Piece&) = default;
  friend bool operator<(const Piece& a, const Piece& b) {
    return a.p != b.p ? a.p < b.p : a.q < b.q;
  }
};

Piece pieceOf(const Point& a, const Point& b) { return b < a ? Piece{b, a} : Piece{a, b}; }

std::string text(const Piece& piece) {
  return "(" + piece.p.x.get_str() + "," + piece.p.y.get_str() + ")-(" + piece.q.x.get_str() + "," +
         piece.q.y.get_str() + ")";
}

struct ExactSegment {
  Point a, b;
  bool horizontal() const { return a.y == b.y; }
  bool vertical() const { return a.x == b.x; }
};

mpq_class cross(const Point& o, const Point& p, const Point& q) {
  return (p.x - o.x) * (q.y - o.y) - (p.y - o.y) * (q.x - o.x);
}

bool within(const Point& p, const ExactSegment& s) {
  return std::min(s.a.x, s.b.x) <= p.x && p.x <= std::max(s.a.x, s.b.x) &&
         std::min(s.a.y, s.b.y) <= p.y && p.y <= std::max(s.a.y, s.b.y);
}

// The points where t touches s, as far as the pass can cut s there.
std::vector<Point> touchPoints(const ExactSegment& s, const ExactSegment& t) {
  if ((s.horizontal() && t.horizontal()) || (s.vertical() && t.vertical())) return {};
  std::vector<Point> found;
  for (const Point& e : {t.a, t.b}) {
    if (cross(s.a, s.b, e) == 0 && within(e, s)) found.push_back(e);
  }
  const mpq_class denominator =
      (s.b.x - s.a.x) * (t.b.y - t.a.y) - (s.b.y - s.a.y) * (t.b.x - t.a.x);
  if (denominator != 0) {
    const mpq_class u = cross(s.a, t.a, t.b) / denominator;  // along s
    const Point p{s.a.x + u * (s.b.x - s.a.x), s.a.y + u * (s.b.y - s.a.y)};
    if (within(p, s) && within(p, t)) found.push_back(p);
  }
  return found;
}

std::vector<Piece> exactNoding(const std::vector<ExactSegment>& segments) {
  std::vector<Piece> pieces;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const ExactSegment& s = segments[i];
    std::vector<Point> cuts = {s.a, s.b};
    for (std::size_t j = 0; j < segments.size(); ++j) {
      if (j == i) continue;
      for (const Point& p : touchPoints(s, segments[j])) cuts.push_back(p);
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    if (cuts.size() == 1) pieces.push_back(pieceOf(s.a, s.a));  // a point stays a point
    for (std::size_t k = 0; k + 1 < cuts.size(); ++k)
      pieces.push_back(pieceOf(cuts[k], cuts[k + 1]));
  }
  std::sort(pieces.begin(), pieces.end());
  return pieces;
}

class GridSource {
 public:
  explicit GridSource(unsigned seed) : rng_(seed) {}

  std::vector<Seg> next() {
    std::vector<Seg> segs;
    const int count = pick(2, 14);
    while (static_cast<int>(segs.size()) < count) {
      const Seg s = segment();
      if (!overlapsADiagonal(s, segs)) segs.push_back(s);
    }
    return segs;
  }

 private:
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

  // Stored as the reader stores segments: x1 < x2 unless vertical.
  Seg segment() {
    const int kind = pick(0, 9);
    const float x = static_cast<float>(pick(0, 15));
    const float y = static_cast<float>(pick(0, 15));
    if (kind == 0) return {x, y, x, y};  // a point
    if (kind <= 3) {                     // horizontal
      const float x2 = static_cast<float>(pick(static_cast<int>(x) + 1, 16));
      return {x, y, x2, y};
    }
    if (kind <= 6) {  // vertical, either way up
      const float y2 = static_cast<float>(pick(static_cast<int>(y) + 1, 16));
      return pick(0, 1) == 0 ? Seg{x, y, x, y2} : Seg{x, y2, x, y};
    }
    // diagonal, rising or falling
    const int room = 16 - static_cast<int>(std::max(x, y));
    if (room < 1) return {x, y, x, y};
    const float d = static_cast<float>(pick(1, room));
    return kind <= 8 ? Seg{x, y, x + d, y + d} : Seg{x, y + d, x + d, y};
  }

  static bool diagonal(const Seg& s) { return s.x1 != s.x2 && s.y1 != s.y2; }

  // Both diagonals on one line with x ranges sharing more than a point.
  static bool overlapsADiagonal(const Seg& s, const std::vector<Seg>& segs) {
    if (!diagonal(s)) return false;
    for (const Seg& t : segs) {
      if (!diagonal(t)) continue;
      const bool sameSlope = (s.y2 > s.y1) == (t.y2 > t.y1);
      const bool sameLine = sameSlope && ((s.y2 > s.y1) ? (s.y1 - s.x1 == t.y1 - t.x1)
                                                        : (s.y1 + s.x1 == t.y1 + t.x1));
      if (sameLine && std::max(s.x1, t.x1) < std::min(s.x2, t.x2)) return true;
    }
    return false;
  }

  std::mt19937 rng_;
};

Point pointOf(float x, float y) {
  return {mpq_class(static_cast<double>(x)), mpq_class(static_cast<double>(y))};
}

std::vector<Piece> piecesOf(const std::vector<Seg>& segs) {
  std::vector<Piece> pieces;
  for (const Seg& s : segs) pieces.push_back(pieceOf(pointOf(s.x1, s.y1), pointOf(s.x2, s.y2)));
  std::sort(pieces.begin(), pieces.end());
  return pieces;
}

std::string describe(const std::vector<Seg>& segs) {
  std::string out;
  for (const Seg& s : segs) out += ::testing::PrintToString(s) + "\n";
  return out;
}

// The rational noding is slow under the sanitizers: a tenth of the sets there.
constexpr int kGridSets = testing::kSanitizedBuild ? 300 : 3000;

TEST(SplitAll, PiecesAreTheExactNodingOnAGrid) {
  GridSource source(7);
  for (int n = 0; n < kGridSets; ++n) {
    const std::vector<Seg> input = source.next();
    std::vector<ExactSegment> exact;
    for (const Seg& s : input) exact.push_back({pointOf(s.x1, s.y1), pointOf(s.x2, s.y2)});
    const std::vector<Piece> expected = exactNoding(exact);

    testing::FakeRun run;
    fillTable(run.program.table, input);
    ASSERT_EQ(run.exitStatusOf([&] { splitAll(run.program.table, run.program.work); }),
              std::nullopt)
        << describe(input);
    const std::vector<Seg> after = tableContents(run.program.table);
    const std::vector<Piece> pieces = piecesOf(after);
    if (pieces != expected) {
      std::string diff;
      for (const Piece& p : pieces) {
        if (!std::binary_search(expected.begin(), expected.end(), p)) diff += " extra " + text(p);
      }
      for (const Piece& p : expected) {
        if (!std::binary_search(pieces.begin(), pieces.end(), p)) diff += " missing " + text(p);
      }
      ADD_FAILURE() << "input:\n" << describe(input) << "after:\n" << describe(after) << diff;
      break;
    }
    // The input segments keep their index and first end point.
    for (std::size_t k = 0; k < input.size(); ++k) {
      EXPECT_EQ(after[k].x1, input[k].x1);
      EXPECT_EQ(after[k].y1, input[k].y1);
    }
  }
}

// --- Large tables ----------------------------------------------------------------------------

TEST(SplitAll, GridOfMoreThan3000Pieces) {
  constexpr int kLines = 40;  // 40 horizontals and 40 verticals, each cut into 41 pieces
  std::vector<Seg> input;
  for (int k = 1; k <= kLines; ++k) input.push_back({0, float(k), float(kLines + 1), float(k)});
  for (int k = 1; k <= kLines; ++k) input.push_back({float(k), float(kLines + 1), float(k), 0});
  std::vector<Seg> expected;
  for (int k = 1; k <= kLines; ++k) {
    for (int j = 0; j <= kLines; ++j) {
      expected.push_back({float(j), float(k), float(j + 1), float(k)});
      expected.push_back({float(k), float(j + 1), float(k), float(j)});  // downwards, as given
    }
  }

  testing::FakeRun run;
  fillTable(run.program.table, input);
  ASSERT_EQ(run.exitStatusOf([&] { splitAll(run.program.table, run.program.work); }), std::nullopt);
  ASSERT_EQ(run.program.table.segmentCount, 2 * kLines * (kLines + 1));
  std::vector<Seg> after = tableContents(run.program.table);
  for (std::size_t k = 0; k < input.size(); ++k) {
    EXPECT_EQ(after[k].x1, input[k].x1) << k;
    EXPECT_EQ(after[k].y1, input[k].y1) << k;
  }
  auto order = [](const Seg& a, const Seg& b) {
    return std::tie(a.x1, a.y1, a.x2, a.y2) < std::tie(b.x1, b.y1, b.x2, b.y2);
  };
  std::sort(after.begin(), after.end(), order);
  std::sort(expected.begin(), expected.end(), order);
  EXPECT_EQ(after, expected);
}

// Three segments whose cut points, rounded, never land on each other's ends: every cut makes
// new crossings, and only the table's capacity ends the pass.
TEST(SplitAll, CascadingCutsFillTheTable) {
  auto stored = [](double x1, double y1, double x2, double y2) {
    return Seg{singleFromDouble(x1).toFloat(), singleFromDouble(y1).toFloat(),
               singleFromDouble(x2).toFloat(), singleFromDouble(y2).toFloat()};
  };
  testing::FakeRun run;
  fillTable(run.program.table, {stored(-0.4, 2.8, 1.1, 1.3), stored(-0.9, 2.8, 2.1, 1.3),
                                stored(-1.9, 2.3, 2.1, 2.3)});
  EXPECT_EQ(run.exitStatusOf([&] { splitAll(run.program.table, run.program.work); }), 6);
  EXPECT_EQ(run.program.table.segmentCount, SegmentTable::kCapacity);
  EXPECT_NE(run.host.console.find("(ERR=6)"), std::string::npos) << run.host.console;
  EXPECT_NE(run.host.console.find("at address 0340:"), std::string::npos) << run.host.console;
}

}  // namespace
}  // namespace meridot
