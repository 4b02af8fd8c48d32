#include "geometry/cross_point.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/error_report.h"
#include "frame/code_location.h"
#include "program_fixture.h"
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

// The points below the first nine are not singles: each operation's rounding shows in the last
// bits, and so does which line yi is taken from. The hex values were worked out operation by
// operation on exact rationals rounded to 24 bits; "nearest" is the single nearest to the true
// crossing, which the formula misses. For example A (1,3)-(8,2), B (5,1)-(9,3):
//   mB = 2 / 4 = 0x1p-1;  mB*bx1 = 0x1.4p+1;  bB = 1 - 0x1.4p+1 = -0x1.8p+0
//   mA = -1 / 7 = -0x1.24924ap-3;  mA*ax1 = -0x1.24924ap-3;  bA = 3 + 0x1.24924ap-3 = 0x1.924924p+1
//   bB - bA = -0x1.292492p+2;  mA - mB = -0x1.492492p-1;  xi = quotient = 0x1.ce38e4p+2
//   mA*xi = -0x1.082084p+0;  yi = mA*xi + bA = 0x1.0e38e2p+1
// while B's line gives mB*xi + bB = 0x1.0e38e4p+1 (and the true point is (65/9, 19/9)).
// Where one segment is vertical, yi = (m*xi) + (sy1 - m*sx1) on the other's slope m; for A
// (3,1)-(3,2), B (2,2)-(5,0): m = -0x1.555556p-1, m*xi = -0x1p+1, m*bx1 = -0x1.555556p+0,
// by1 - that = 0x1.aaaaacp+1, yi = 0x1.555558p+0 (nearest to 4/3: 0x1.555556p+0; by1 +
// m*(xi - bx1) would give 0x1.555554p+0).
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
      // (65/9, 19/9); B's line: yi 0x1.0e38e4p+1.
      {"sevenths and halves", {1, 3, 8, 2}, {5, 1, 9, 3}, 0x1.ce38e4p+2f, 0x1.0e38e2p+1f},
      // (82/19, 29/19), nearest (0x1.1435e6p+2, 0x1.86bca2p+0); B's line: yi 0x1.86bcap+0.
      {"nineteenths", {4, 1, 7, 6}, {3, 1, 8, 3}, 0x1.1435e4p+2f, 0x1.86bc98p+0f},
      // The same two segments exchanged: the same xi, and yi from the other line.
      {"nineteenths, A and B exchanged", {3, 1, 8, 3}, {4, 1, 7, 6}, 0x1.1435e4p+2f, 0x1.86bcap+0f},
      // (3.1, 6.3), nearest (0x1.8cccccp+1, 0x1.933334p+2); B's line: yi 0x1.933334p+2.
      {"tenths", {1, 9, 8, 0}, {3, 6, 4, 9}, 0x1.8ccccep+1f, 0x1.933332p+2f},
      // (3, 26/3), nearest yi 0x1.155556p+3.
      {"A vertical, thirds", {3, 0, 3, 9}, {1, 8, 4, 9}, 3, 0x1.155554p+3f},
      // (3, 4/3), nearest yi 0x1.555556p+0.
      {"A vertical, falling thirds", {3, 1, 3, 2}, {2, 2, 5, 0}, 3, 0x1.555558p+0f},
      // (5, 23/5), nearest yi 0x1.266666p+2.
      {"B vertical, fifths", {2, 7, 7, 3}, {5, 7, 5, 4}, 5, 0x1.266668p+2f},
      // (7, 17/3), nearest yi 0x1.6aaaaap+2.
      {"B vertical, thirds", {5, 9, 8, 4}, {7, 0, 7, 7}, 7, 0x1.6aaaa8p+2f},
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

struct StopCase {
  std::string name;
  Seg a, b;
  int error;
  std::uint16_t offset;  // the call point 0320:offset the stop reports
};

// Every call point of the crossing, each with the failure it is reached with: error 11 for a
// zero divisor (equal slopes, or a difference of unequal x coordinates below 2^-126, which is
// +0), error 6 for a slope, product, difference or quotient too large.
TEST(ComputeCrossPoint, StopsAtTheCallPointOfTheFailingStep) {
  // Half of 2^-126 apart: the difference is below 2^-126, so +0.
  constexpr float kTiny = 0x1p-126f, kTinyToo = 0x1.8p-126f;
  const std::vector<StopCase> cases = {
      {"B's x difference +0", {0, 0, 1, 1}, {kTiny, 0, kTinyToo, 1}, 11, 1},
      {"B's slope too steep", {-1, 0, 1, 0}, {0, -1e10f, 1e-30f, 1e10f}, 6, 1},
      // mB = 3e8, mB * 2e30 = 6e38.
      {"B's slope times its x1", {0, 0, 1, 1}, {2e30f, 0, 3e30f, 3e38f}, 6, 2},
      {"A's x difference +0", {kTiny, 0, kTinyToo, 1}, {0, 0, 1, 1}, 11, 3},
      {"A's slope too steep", {0, -1e10f, 1e-30f, 1e10f}, {-1, 0, 1, 0}, 6, 3},
      {"A's slope times its x1", {2e30f, 0, 3e30f, 3e38f}, {0, 0, 1, 1}, 6, 4},
      // Both slopes round to the same single nearest 1/3: mA - mB is 0.
      {"collinear, slanted", {0, 0, 3, 1}, {6, 2, 9, 3}, 11, 5},
      {"collinear, one inside the other", {0, 0, 4, 4}, {1, 1, 2, 2}, 11, 5},
      // bB - bA = 3e38 - (-3e38).
      {"intercepts too far apart", {0, -3e38f, 1, -3e38f}, {0, 3e38f, 1e30f, 2e38f}, 6, 5},
      // mA = 2e20, mB = 1e20, xi = 2e38 / 1e20 = 2e18, mA * xi = 4e38.
      {"A's slope times xi", {0, 0, 1e18f, 2e38f}, {0, 2e38f, 1e18f, 3e38f}, 6, 6},
      {"A vertical, B's x difference +0", {1, 0, 1, 5}, {kTiny, 0, kTinyToo, 1}, 11, 7},
      {"A vertical, B's slope too steep", {1, 0, 1, 5}, {0, -1e10f, 1e-30f, 1e10f}, 6, 7},
      {"A vertical, B's slope times xi", {1e30f, 0, 1e30f, 1}, {0, 0, 1, 1e10f}, 6, 8},
      {"B vertical, A's x difference +0", {kTiny, 0, kTinyToo, 1}, {1, 0, 1, 5}, 11, 9},
      {"B vertical, A's slope too steep", {0, -1e10f, 1e-30f, 1e10f}, {1, 0, 1, 5}, 6, 9},
      {"B vertical, A's slope times xi", {0, 0, 1, 1e10f}, {1e30f, 0, 1e30f, 1}, 6, 10},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakeRun run;
    run.program.work.segA = workSegment(c.a);
    run.program.work.segB = workSegment(c.b);
    EXPECT_EQ(run.exitStatusOf([&] { computeCrossPoint(run.program.work); }), c.error);
    const CodeLocation where{code_segment::kCrossPoint, c.offset};
    EXPECT_EQ(arithmeticCallPoint(), where);
    EXPECT_EQ(run.host.console, errorReport(static_cast<ErrorNumber>(c.error), where));
  }
}

}  // namespace
}  // namespace meridot
