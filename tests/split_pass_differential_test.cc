// splitAll against splitAllPlain on generated tables: the same table bit for bit and the same
// count, and wherever the plain pass stops, the same stop: exit status, report bytes, and so
// the error number and the call point the report names.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "frame/code_location.h"
#include "geometry/extent_index.h"
#include "geometry/split_pass.h"
#include "program_fixture.h"
#include "sanitized_build.h"
#include "tests/reference/split_pass_plain.h"
#include "tests/support/segment_families.h"

namespace meridot {
namespace {

constexpr bool kSanitized = testing::kSanitizedBuild;

using Bits = std::array<std::uint32_t, 4>;  // x1, y1, x2, y2

std::uint32_t bitsOf(float f) { return Single::fromFloat(f).bits(); }

// Everything a pass leaves behind that a later phase or the report can see: the table, and
// how the run stopped. The work values and the arithmetic call point after a pass that ends
// are not among them (the writer reads the table alone).
struct Outcome {
  std::optional<int> status;
  std::string console;
  int segmentCount = 0;
  std::vector<Bits> segments;  // 1 to segmentCount

  bool operator==(const Outcome&) const = default;
};

// The call point the report names ("at address SSSS:OOOO"), empty without a report.
std::string reportedCallPoint(const std::string& console) {
  const std::string mark = "at address ";
  const std::size_t at = console.find(mark);
  return at == std::string::npos ? "" : console.substr(at + mark.size(), 9);
}

std::string describe(const Outcome& o) {
  std::ostringstream s;
  s << "status " << (o.status ? std::to_string(*o.status) : "none") << ", console "
    << o.console.size() << " bytes, call point " << reportedCallPoint(o.console) << ", "
    << o.segmentCount << " segments";
  return s.str();
}

// Where two outcomes part, for the failure message.
std::string firstDifference(const Outcome& a, const Outcome& b) {
  for (std::size_t k = 0; k < std::min(a.segments.size(), b.segments.size()); ++k) {
    if (a.segments[k] != b.segments[k]) {
      std::ostringstream s;
      s << std::hex << "segment " << std::dec << k + 1 << std::hex << ": " << a.segments[k][0]
        << " " << a.segments[k][1] << " " << a.segments[k][2] << " " << a.segments[k][3] << " vs "
        << b.segments[k][0] << " " << b.segments[k][1] << " " << b.segments[k][2] << " "
        << b.segments[k][3];
      return s.str();
    }
  }
  return a.console != b.console ? "console" : "counts or status";
}

// Appends the input's segments to the table, bit for bit.
void appendAll(SegmentTable& table, const std::vector<Bits>& input) {
  for (const Bits& b : input) {
    const auto k = table.append(CodeLocation{});
    table.x1[k] = Single::fromBits(b[0]);
    table.y1[k] = Single::fromBits(b[1]);
    table.x2[k] = Single::fromBits(b[2]);
    table.y2[k] = Single::fromBits(b[3]);
  }
}

template <typename Pass>
Outcome runPass(Pass pass, const std::vector<Bits>& input) {
  testing::FakeRun run;
  SegmentTable& table = run.program.table;
  appendAll(table, input);
  setArithmeticCallPoint(CodeLocation{});
  Outcome o;
  o.status = run.exitStatusOf([&] { pass(table, run.program.work); });
  o.console = run.host.console;
  o.segmentCount = table.segmentCount;
  for (int k = 1; k <= table.segmentCount; ++k) {
    o.segments.push_back(
        {table.x1[k].bits(), table.y1[k].bits(), table.x2[k].bits(), table.y2[k].bits()});
  }
  return o;
}

// The plain pass examines count^2 / 2 pairs; tables that grow past this are left to the
// capacity tests below, which reach the capacity in a few pairs.
constexpr int kPlainLimit = 4000;

struct Tally {
  int compared = 0, stopped6 = 0, stopped11 = 0, grewPastLimit = 0, cut = 0;
  int withTree = 0;  // tables whose index keeps long segments in its tree
};

// Whether the index built over the table keeps segments in its tree of long segments.
bool indexHasTree(const std::vector<Bits>& input) {
  SegmentTable table;
  appendAll(table, input);
  return ExtentIndex(table).longCount() > 0;
}

// Runs both passes on `input` and requires the same outcome. Returns false on a mismatch.
bool agree(const std::vector<Bits>& input, const std::string& label, Tally& tally) {
  const Outcome fast = runPass(splitAll, input);
  if (fast.segmentCount > kPlainLimit) {
    ++tally.grewPastLimit;
    return true;
  }
  const Outcome plain = runPass(splitAllPlain, input);
  ++tally.compared;
  if (indexHasTree(input)) ++tally.withTree;
  if (plain.status == 6) ++tally.stopped6;
  if (plain.status == 11) ++tally.stopped11;
  if (plain.segmentCount > static_cast<int>(input.size())) ++tally.cut;
  EXPECT_TRUE(fast == plain) << label << "\n plain: " << describe(plain)
                             << "\n fast:  " << describe(fast)
                             << "\n first difference: " << firstDifference(plain, fast);
  return fast == plain;
}

Bits segmentBits(float x1, float y1, float x2, float y2) {
  return {bitsOf(x1), bitsOf(y1), bitsOf(x2), bitsOf(y2)};
}

// The reader's order of end points (x1 < x2; a vertical reversed), or left as made.
Bits maybeOrdered(std::mt19937& rng, float x1, float y1, float x2, float y2) {
  if (rng() % 4 != 0) {
    const families::SegmentXY s = families::orderedLikeReader({x1, y1, x2, y2});
    return segmentBits(s.x1, s.y1, s.x2, s.y2);
  }
  return segmentBits(x1, y1, x2, y2);
}

using Generator = std::vector<Bits> (*)(std::mt19937&);

// Small whole numbers: shared end points, T-junctions, overlaps and collinear pairs.
std::vector<Bits> smallGrid(std::mt19937& rng) {
  std::vector<Bits> t;
  const int n = 2 + static_cast<int>(rng() % 14);
  const int range = 3 + static_cast<int>(rng() % 6);
  for (int k = 0; k < n; ++k) {
    auto c = [&] { return static_cast<float>(rng() % range); };
    const float x1 = c(), y1 = c(), x2 = c(), y2 = c();
    t.push_back(maybeOrdered(rng, x1, y1, x2, y2));
  }
  return t;
}

// Random values, with now and then a zero of another bit pattern (-0, exponent field 0).
std::vector<Bits> randomFloats(std::mt19937& rng) {
  std::vector<Bits> t;
  const int n = 2 + static_cast<int>(rng() % 40);
  std::uniform_real_distribution<float> v(-100, 100);
  for (int k = 0; k < n; ++k) {
    Bits b = maybeOrdered(rng, v(rng), v(rng), v(rng), v(rng));
    if (rng() % 16 == 0) b[rng() % 4] = (rng() % 2) ? 0x80000000u : (rng() & 0x807FFFFFu);
    t.push_back(b);
  }
  return t;
}

// Nearly parallel segments: crossing points far off or badly rounded.
std::vector<Bits> nearParallel(std::mt19937& rng) {
  std::vector<Bits> t;
  const int n = 2 + static_cast<int>(rng() % 10);
  std::uniform_real_distribution<float> offset(-1e-3f, 1e-3f);
  std::uniform_real_distribution<float> start(-10, 10);
  const float slope = static_cast<float>(static_cast<int>(rng() % 7) - 3) / 2;
  for (int k = 0; k < n; ++k) {
    const float x1 = start(rng), x2 = x1 + 5 + start(rng);
    const float b = offset(rng), m = slope + offset(rng) * 1e-3f;
    t.push_back(maybeOrdered(rng, x1, m * x1 + b, x2, m * x2 + b + offset(rng)));
  }
  return t;
}

// Pieces of one sloped line, and a few crossing it: meeting collinear pairs stop with 11.
std::vector<Bits> collinear(std::mt19937& rng) {
  std::vector<Bits> t;
  const int n = 2 + static_cast<int>(rng() % 8);
  const float m = static_cast<float>(1 + rng() % 3), b = static_cast<float>(rng() % 5);
  for (int k = 0; k < n; ++k) {
    const float x1 = static_cast<float>(rng() % 20), x2 = static_cast<float>(rng() % 20);
    if (rng() % 3 == 0) {
      t.push_back(maybeOrdered(rng, x1, 0, x1 + 1, 60));
    } else {
      t.push_back(maybeOrdered(rng, x1, m * x1 + b, x2, m * x2 + b));
    }
  }
  return t;
}

// Overlapping pieces of a few horizontal and vertical lines, and a few segments across them,
// at magnitudes from the bottom of the range to where differences overflow (error 6); now and
// then all within a few steps of the least above 1.5 * 2^-125, where unequal x differ by less
// than 2^-126 (a crossing then stops with error 11), and zeros of other bit patterns.
std::vector<Bits> levelPieces(std::mt19937& rng) {
  const float scales[] = {1, 1, 0x1p-120f, 0x1p26f, 0x1p28f, 0x1p60f, 0x1p124f, 0x1p-148f};
  const float scale = scales[rng() % std::size(scales)];
  const float base = scale == 0x1p-148f ? 0x1.8p-125f : 0;
  const int n = 3 + static_cast<int>(rng() % 20);
  const auto c = [&] {
    return base + static_cast<float>(static_cast<int>(rng() % 16) - 8) * scale;
  };
  const float lines[] = {c(), c(), c()};
  std::vector<Bits> t;
  for (int k = 0; k < n; ++k) {
    const float along1 = c(), along2 = c(), at = lines[rng() % 3];
    switch (rng() % 5) {
      case 0:
        t.push_back(maybeOrdered(rng, c(), c(), c(), c()));
        break;
      case 1:
      case 2:
        t.push_back(maybeOrdered(rng, along1, at, along2, at));
        break;
      default:
        t.push_back(maybeOrdered(rng, at, along1, at, along2));
    }
    for (std::uint32_t& v : t.back()) {
      if ((v & 0x7F800000u) == 0 && rng() % 2) v = rng() & 0x807FFFFFu;
    }
  }
  return t;
}

// Segments through one point: crossing points that miss each other by rounding.
std::vector<Bits> throughOnePoint(std::mt19937& rng) {
  std::vector<Bits> t;
  const int n = 2 + static_cast<int>(rng() % 6);
  std::uniform_real_distribution<float> d(-3, 3);
  const float cx = d(rng), cy = d(rng);
  for (int k = 0; k < n; ++k) {
    const float dx = d(rng), dy = d(rng);
    if (rng() % 2) {
      t.push_back(maybeOrdered(rng, cx - dx, cy - dy, cx + dx, cy + dy));
    } else {
      t.push_back(maybeOrdered(rng, cx, cy, cx + dx, cy + dy));  // ends in the point
    }
  }
  return t;
}

// Magnitudes near the top of the range (overflow, error 6) and near the bottom (results
// that become +0: zero differences of unequal values, error 11), mixed with ordinary ones.
std::vector<Bits> hugeAndTiny(std::mt19937& rng) {
  std::vector<Bits> t;
  const int n = 2 + static_cast<int>(rng() % 10);
  std::uniform_real_distribution<float> unit(-1, 1);
  const float scales[] = {3e38f, 1e30f, 1e19f, 1.0f, 1e-19f, 1e-37f, 2e-38f};
  const float a = scales[rng() % 7], b = scales[rng() % 7];
  for (int k = 0; k < n; ++k) {
    const float s = (rng() % 2) ? a : b;
    t.push_back(maybeOrdered(rng, unit(rng) * s, unit(rng) * s, unit(rng) * s, unit(rng) * s));
  }
  return t;
}

// End points from a few points, some of them huge: shared end points next to overflowing
// side values, and runs of pairs that share an end point before one that stops.
std::vector<Bits> sharedEnds(std::mt19937& rng) {
  const float values[] = {0, 1, -1, 3, 0x1p62f, -0x1p62f, 0x1.000002p62f, 3e38f, -3e38f, 1e19f};
  const int choices = 4 + static_cast<int>(rng() % 7);
  std::vector<std::pair<float, float>> points;
  for (int p = 0; p < 5; ++p) points.push_back({values[rng() % choices], values[rng() % choices]});
  std::vector<Bits> t;
  const int n = 2 + static_cast<int>(rng() % 12);
  for (int k = 0; k < n; ++k) {
    const auto [x1, y1] = points[rng() % points.size()];
    const auto [x2, y2] = points[rng() % points.size()];
    t.push_back(maybeOrdered(rng, x1, y1, x2, y2));
  }
  return t;
}

// Stars big enough for the pass to search and for their centres to become hubs: rays out of a
// few centres, each ending in its centre by its first or its second end point, centres close
// enough that rays of one star cross those of another (cutting rays whose centre is their
// second end point, which then leave the hub), a few segments across all, and now and then
// the centres shared by segments of one point. Sometimes at magnitudes around the bound of the
// sure side signs (2^29) and of the shared-end rule (2^62).
std::vector<Bits> stars(std::mt19937& rng) {
  const float scales[] = {1, 1, 1, 0x1p-24f, 0x1p18f, 0x1p51f};
  const float scale = scales[rng() % 6];
  std::uniform_real_distribution<float> place(-2000, 2000), length(200, 1600), angle(0, 6.2832f);
  const int centres = 2 + static_cast<int>(rng() % 3);
  const int rays = 60 + static_cast<int>(rng() % 80);
  std::vector<Bits> t;
  for (int c = 0; c < centres; ++c) {
    const float cx = std::round(place(rng)) * scale, cy = std::round(place(rng)) * scale;
    for (int k = 0; k < rays; ++k) {
      const float a = angle(rng), l = length(rng);
      const float x = std::round(cx / scale + l * std::cos(a)) * scale;
      const float y = std::round(cy / scale + l * std::sin(a)) * scale;
      if (rng() % 40 == 0) {
        t.push_back(segmentBits(cx, cy, cx, cy));
      } else if (rng() % 2) {
        t.push_back(maybeOrdered(rng, cx, cy, x, y));
      } else {
        t.push_back(maybeOrdered(rng, x, y, cx, cy));
      }
    }
  }
  for (int k = 0; k < 4; ++k) {
    const auto c = [&] { return std::round(place(rng)) * scale; };
    t.push_back(maybeOrdered(rng, c(), c(), c(), c()));
  }
  std::shuffle(t.begin(), t.end(), rng);
  return t;
}

// Bundles of long, nearly parallel segments, large enough for the index to keep them in its
// tree of long segments and for the pass to search: a few groups, each of segments across the
// area in one direction with small steps of offset and slope (hatching, fans, bundles, stacked
// rows), their end points rounded to a step that is now coarse enough to make neighbours touch
// or cross, and a few segments across them all, so that cuts take segments out of the tree
// while the others stay. Sometimes at magnitudes where the lanes' bounds decide (around 2^29,
// the sure bound, and tiny ones, where side values come near 2^-28), or reversed end points.
std::vector<Bits> longBundles(std::mt19937& rng) {
  const float scales[] = {1, 1, 1, 1, 0x1p-20f, 0x1p-14f, 0x1p12f, 0x1p16f, 0x1p19f};
  const float scale = scales[rng() % std::size(scales)];
  std::uniform_real_distribution<double> unit(0, 1);
  const double steps[] = {1, 1, 0.25, 0.01, 1e-3};
  const double step = steps[rng() % std::size(steps)];
  const auto snap = [&](double v) {
    return static_cast<float>(std::round(v / step) * step) * scale;
  };
  std::vector<Bits> t;
  const int groups = 2 + static_cast<int>(rng() % 2);
  for (int g = 0; g < groups; ++g) {
    const int n = 130 + static_cast<int>(rng() % 200);
    const double angle = unit(rng) * 6.2832, length = 600 + unit(rng) * 400;
    const double ux = std::cos(angle), uy = std::sin(angle);
    const double x0 = unit(rng) * 400 - 200, y0 = unit(rng) * 400 - 200;
    const double spacing = (rng() % 3 == 0 ? 0.001 : 1) * (0.2 + unit(rng) * 2);
    const double spread = rng() % 2 ? 0 : (unit(rng) - 0.5) * 2e-3;  // turn per segment
    const bool fan = rng() % 4 == 0;
    for (int k = 0; k < n; ++k) {
      const double a = angle + spread * k;
      const double vx = fan ? std::cos(a) : ux, vy = fan ? std::sin(a) : uy;
      const double ox = x0 - uy * spacing * k, oy = y0 + ux * spacing * k;
      double sx = ox, sy = oy;
      if (fan) sx = x0 + vx * 50, sy = y0 + vy * 50;
      const double ex = sx + vx * length, ey = sy + vy * length;
      if (rng() % 2) {
        t.push_back(maybeOrdered(rng, snap(sx), snap(sy), snap(ex), snap(ey)));
      } else {
        t.push_back(maybeOrdered(rng, snap(ex), snap(ey), snap(sx), snap(sy)));
      }
    }
  }
  const int across = static_cast<int>(rng() % 4);
  for (int k = 0; k < across; ++k) {
    const auto c = [&] { return snap(unit(rng) * 1600 - 800); };
    t.push_back(maybeOrdered(rng, c(), c(), c(), c()));
  }
  if (rng() % 2) std::shuffle(t.begin(), t.end(), rng);
  return t;
}

// The benchmark families, small.
std::vector<Bits> family(std::mt19937& rng) {
  const families::Family f =
      families::kScalingFamilies[rng() % std::size(families::kScalingFamilies)];
  const int n = 4 + static_cast<int>(rng() % 60);
  std::vector<Bits> t;
  for (const families::SegmentXY& s : families::makeFamily(f, n, rng())) {
    const families::SegmentXY o = families::orderedLikeReader(s);
    t.push_back(segmentBits(o.x1, o.y1, o.x2, o.y2));
  }
  return t;
}

TEST(SplitPassDifferential, SameOutcomeOnGeneratedTables) {
  // Fewer cases where tables often run into a cascade of cuts that fills the table: those
  // take the fast pass seconds to get there and are not compared.
  const struct {
    const char* name;
    Generator make;
    int cases;
    bool tree = false;  // made to reach the index's tree of long segments
  } generators[] = {{"small grid", smallGrid, 2000},
                    {"random", randomFloats, 600},
                    {"near parallel", nearParallel, 2000},
                    {"collinear", collinear, 2000},
                    {"level pieces", levelPieces, 2000},
                    {"through one point", throughOnePoint, 250},
                    {"huge and tiny", hugeAndTiny, 300},
                    {"shared ends", sharedEnds, 2000},
                    {"family", family, 200},
                    {"stars", stars, 60},
                    {"long bundles", longBundles, 150, true}};
  for (const auto& g : generators) {
    const int perGenerator = kSanitized ? g.cases / 10 : g.cases;
    Tally tally;
    std::mt19937 rng(20240611);
    int failures = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int c = 0; c < perGenerator && failures < 5; ++c) {
      if (!agree(g.make(rng), std::string(g.name) + " case " + std::to_string(c), tally)) {
        ++failures;
      }
    }
    // The generators are there to reach these outcomes; one that stops reaching them tests
    // less than it claims.
    EXPECT_GT(tally.compared, perGenerator / 2) << g.name;
    if (g.tree) {
      EXPECT_GT(tally.withTree, tally.compared / 2) << g.name;
    }
    RecordProperty(g.name, std::to_string(tally.compared) + " compared, " +
                               std::to_string(tally.cut) + " cut, " +
                               std::to_string(tally.stopped6) + " error 6, " +
                               std::to_string(tally.stopped11) + " error 11, " +
                               std::to_string(tally.grewPastLimit) + " past the limit, " +
                               std::to_string(tally.withTree) + " with the tree");
    std::printf(
        "%-18s %5d compared, %5d cut, %4d error 6, %4d error 11, %3d past the limit, %4d with the "
        "tree, %.2f s\n",
        g.name, tally.compared, tally.cut, tally.stopped6, tally.stopped11, tally.grewPastLimit,
        tally.withTree,
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}

TEST(SplitPassDifferential, ErrorsAreReached) {
  // The cases above would prove little if no table stopped; these do, at known pairs.
  const struct {
    const char* name;
    std::vector<Bits> table;
    int status;
  } cases[] = {
      {"collinear, overlapping", {segmentBits(0, 0, 2, 2), segmentBits(1, 1, 3, 3)}, 11},
      {"overflowing side value",
       {segmentBits(-3e38f, -3e38f, 3e38f, 3e38f), segmentBits(-3e38f, 3e38f, 3e38f, -3e38f)},
       6},
      {"apart, then collinear",
       {segmentBits(0, 0, 1, 0), segmentBits(10, 10, 12, 12), segmentBits(11, 11, 13, 13)},
       11},
  };
  for (const auto& c : cases) {
    Tally tally;
    agree(c.table, c.name, tally);
    EXPECT_EQ(runPass(splitAll, c.table).status, c.status) << c.name;
  }
}

// n segments in cells of their own, none meeting another.
std::vector<Bits> apartSegments(int n) {
  std::vector<Bits> t;
  for (int k = 0; k < n; ++k) {
    const float x = static_cast<float>(4 * (k % 256)), y = static_cast<float>(4 * (k / 256));
    t.push_back(segmentBits(x, y, x + 1, y + 1));
  }
  return t;
}

// Segment 1 and the segments after it ending in a hub, (0, 0), that 64 rays into the third
// quadrant also end in; many segments far off, so that the pass searches for the pairs.
TEST(SplitPassDifferential, PairsPassedOverInAHub) {
  const struct {
    const char* name;
    std::vector<Bits> first;
    std::optional<int> status;
  } cases[] = {
      // Segment 2 cuts segment 1 at (5, 5) before the pass reaches segment 3: segment 1 no
      // longer ends in the hub, and overlaps segment 3 on one line: the crossing point
      // divides by zero. Guards the collection again after a cut of a segment that passed
      // over others for ending in the hub of its second end point alone: without it, the
      // pass never examines (1, 3).
      {"cut moves the end in the hub",
       {segmentBits(10, 10, 0, 0), segmentBits(5, 0, 5, 10), segmentBits(7, 7, 0, 0)},
       11},
      // The cut keeps the end in the hub: the pair still shares it.
      {"cut keeps the end in the hub",
       {segmentBits(0, 0, 10, 10), segmentBits(5, 0, 5, 10), segmentBits(7, 7, 0, 0)},
       std::nullopt},
      // Nothing meets segment 1 but the rays, all of them passed over in the hub at once: the
      // table is left as it was.
      {"only the hub's rays meet it", {segmentBits(0, 0, 10, 10)}, std::nullopt},
  };
  for (const auto& c : cases) {
    std::vector<Bits> table = c.first;
    for (int k = 1; k <= 64; ++k) {
      table.push_back(segmentBits(-100, -static_cast<float>(k), 0, 0));
    }
    for (const Bits& b : apartSegments(300)) {
      table.push_back({bitsOf(Single::fromBits(b[0]).toFloat() + 2000), b[1],
                       bitsOf(Single::fromBits(b[2]).toFloat() + 2000), b[3]});
    }
    Tally tally;
    agree(table, c.name, tally);
    EXPECT_EQ(runPass(splitAll, table).status, c.status) << c.name;
  }
}

// n segments parallel to the line y = slope (x - x0), from x0 - 1000 to x0 + 1000: the first
// `first` off that line in y, each next one `step` further. Long as the index sees them, and
// more than kLongFrom, so it keeps them in its tree of long segments.
std::vector<Bits> parallels(int n, double x0, double slope, double first, double step) {
  std::vector<Bits> t;
  for (int k = 0; k < n; ++k) {
    const double off = first + k * step, xa = x0 - 1000, xb = x0 + 1000;
    t.push_back(segmentBits(static_cast<float>(xa), static_cast<float>(slope * (xa - x0) + off),
                            static_cast<float>(xb), static_cast<float>(slope * (xb - x0) + off)));
  }
  return t;
}

// Segment 2 cuts segment 1 early in its turn, and the cut point, rounded in single precision,
// lies off segment 1's line: near x = 1.15E+07 the line's intercept is some -10^4 and its
// rounding, a few thousandths, goes into the cut point's y. The shortened segment 1 then meets a
// segment that the collection of its turn's candidates left out, so the pass must collect them
// again. Each table has more than kWalkRather segments after segment 2, so the candidates are
// searched for, not walked; each case guards one reason for collecting again. The third
// reason, segments passed over for ending in the hub of segment 1's second end point alone,
// is guarded by "cut moves the end in the hub" in PairsPassedOverInAHub.
TEST(SplitPassDifferential, CutsOffTheLineVoidTheCandidates) {
  const struct {
    const char* name;
    std::vector<Bits> table;
    // What the case relies on, of segment 1 as the pair (1, 2) alone leaves it, and the name
    // of that for the failure message.
    bool (*cutAsRelied)(float x2, float y2);
    const char* relied;
    bool needsTree;  // the index must keep long segments in its tree
  } cases[] = {
      // The cut's new extent leaves the reach it was collected for. Segment 2 crosses segment
      // 1 at x = 11672099, where the line is at y = 0.5643; the cut point's y is 0.5703125,
      // above segment 1's top, 0.57. Segment 3 lies wholly above 0.57, so the collection left
      // it out; the shortened segment 1 ends on it, and the plain pass cuts it there.
      {"the cut leaves the reach",
       [] {
         std::vector<Bits> t = {segmentBits(11672000, 0, 11672100, 0.57f),
                                segmentBits(11672099, -1, 11672099, 2),
                                segmentBits(11672090, 0.5701f, 11672110, 0.5701f)};
         for (const Bits& b : apartSegments(300)) t.push_back(b);
         return t;
       }(),
       [](float x2, float y2) { return x2 == 11672099 && y2 > 0.57f; },
       "the cut point above segment 1's extent", false},
      // Some long segments were passed over for lying surely on one side of segment 1's line.
      // Segment 2 crosses segment 1 at x = 11501027, where the line is at y = 0.0675; the cut
      // point's y is 0.06640625, 0.0011 below it and within segment 1's extent. The 300
      // parallels lie below the line, the first 0.0005 below: the tree's search passed over
      // them by their side, and the shortened segment 1 crosses the first, which the plain
      // pass cuts in segment 1's turn.
      {"the cut moves the line",
       [] {
         std::vector<Bits> t = {segmentBits(11501000, 0, 11501100, 0.25f),
                                segmentBits(11501027, 0.0674f, 11501027, 0.0676f)};
         for (const Bits& b : parallels(300, 11501000, 0.0025, -0.0005, -0.01)) t.push_back(b);
         return t;
       }(),
       [](float x2, float y2) { return x2 == 11501027 && 0 < y2 && y2 < 0.067f; },
       "the cut point below the first parallel, within segment 1's extent", true},
  };
  for (const auto& c : cases) {
    const Outcome pairAlone = runPass(splitAllPlain, {c.table[0], c.table[1]});
    ASSERT_GE(pairAlone.segmentCount, 3) << c.name;
    const Bits& first = pairAlone.segments[0];
    EXPECT_TRUE(
        c.cutAsRelied(Single::fromBits(first[2]).toFloat(), Single::fromBits(first[3]).toFloat()))
        << c.name << ": " << c.relied;
    if (c.needsTree) {
      EXPECT_TRUE(indexHasTree(c.table)) << c.name;
    }
    Tally tally;
    agree(c.table, c.name, tally);
  }
}

TEST(SplitPassDifferential, SameStopAtTheCapacity) {
  constexpr int kCapacity = SegmentTable::kCapacity;
  struct Case {
    std::string name;
    std::vector<Bits> table;
  };
  std::vector<Case> cases;
  {
    // A crossing of the first two needs two more slots; only one is left: the second
    // append stops.
    Case c{"crossing with one slot left", {segmentBits(0, 0, 2, 2), segmentBits(0, 2, 2, 0)}};
    for (const Bits& b : apartSegments(kCapacity - 3)) c.table.push_back(b);
    cases.push_back(c);
  }
  {
    // A T-junction with the table full: the first append stops.
    Case c{"T-junction with the table full", {segmentBits(0, 0, 4, 0), segmentBits(2, 0, 2, 3)}};
    for (const Bits& b : apartSegments(kCapacity - 2)) {
      c.table.push_back({b[0], bitsOf(Single::fromBits(b[1]).toFloat() + 10), b[2],
                         bitsOf(Single::fromBits(b[3]).toFloat() + 10)});
    }
    cases.push_back(c);
  }
  {
    // The crossing pair far apart in the table: segment 5 against the last but one.
    Case c{"late crossing with the table full", apartSegments(kCapacity - 1)};
    c.table[4] = segmentBits(2000, 2000, 2010, 2010);
    c.table[kCapacity - 3] = segmentBits(2000, 2010, 2010, 2000);
    cases.push_back(c);
  }
  if (!kSanitized) {
    // Three segments whose cuts feed each other until the table is full: the plain pass
    // examines about half a billion pairs, so only without sanitizers.
    std::vector<Bits> cascade;
    for (const families::SegmentXY& s : families::makeFamily(families::Family::kCascade, 3)) {
      const families::SegmentXY o = families::orderedLikeReader(s);
      cascade.push_back(segmentBits(o.x1, o.y1, o.x2, o.y2));
    }
    cases.push_back({"cascade", cascade});
  }
  for (const Case& c : cases) {
    const Outcome fast = runPass(splitAll, c.table);
    const Outcome plain = runPass(splitAllPlain, c.table);
    EXPECT_EQ(plain.status, 6) << c.name;
    EXPECT_EQ(plain.segmentCount, kCapacity) << c.name;
    EXPECT_TRUE(fast == plain) << c.name << "\n plain: " << describe(plain)
                               << "\n fast:  " << describe(fast)
                               << "\n first difference: " << firstDifference(plain, fast);
  }
}

}  // namespace
}  // namespace meridot
