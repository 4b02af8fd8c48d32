#include "geometry/side_sign.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <random>
#include <string>

#include "frame/code_location.h"
#include "geometry/segments_meet.h"
#include "program_fixture.h"

namespace meridot {
namespace {

struct Point {
  float x, y;
};

// Points for a side value: A's end points and a point P, from one of several families.
struct Triple {
  Point a1, a2, p;
};

using Maker = Triple (*)(std::mt19937&);

// Whole numbers below 2^20, as the benchmark families have; now and then three on one line,
// or P one unit off it.
Triple wholeNumbers(std::mt19937& rng) {
  const auto c = [&](unsigned range) { return static_cast<float>(rng() % range); };
  if (rng() % 4 == 0) {
    const Point a1{c(1u << 19), c(1u << 19)}, d{c(64), c(64)};
    const float m = c(1000), n = c(1000);
    return {a1, {a1.x + m * d.x, a1.y + m * d.y}, {a1.x + n * d.x, a1.y + n * d.y + c(2)}};
  }
  return {{c(1u << 20), c(1u << 20)}, {c(1u << 20), c(1u << 20)}, {c(1u << 20), c(1u << 20)}};
}

// P on A's line but for a step of a few units in the last place: side values near zero.
Triple nearlyOnTheLine(std::mt19937& rng) {
  std::uniform_real_distribution<float> u(-1000, 1000);
  const Point a1{u(rng), u(rng)}, a2{u(rng), u(rng)};
  const float t = std::uniform_real_distribution<float>(-2, 3)(rng);
  Point p{a1.x + t * (a2.x - a1.x), a1.y + t * (a2.y - a1.y)};
  for (int step = static_cast<int>(rng() % 5); step > 0; --step) {
    p.y = std::nextafter(p.y, rng() % 2 ? 1e9f : -1e9f);
  }
  return {a1, a2, p};
}

// Magnitudes up to the bound, with now and then one exactly on it.
Triple nearTheBound(std::mt19937& rng) {
  std::uniform_real_distribution<float> u(-kSureBound, kSureBound);
  const auto c = [&] { return rng() % 6 == 0 ? (rng() % 2 ? kSureBound : -kSureBound) : u(rng); };
  return {{c(), c()}, {c(), c()}, {c(), c()}};
}

// Small magnitudes, where products come near 2^-126 and m near 2^-40.
Triple tiny(std::mt19937& rng) {
  const float scale = std::ldexp(1.0f, -20 - static_cast<int>(rng() % 30));
  std::uniform_real_distribution<float> u(-1, 1);
  const auto c = [&] { return rng() % 8 == 0 ? 0.0f : u(rng) * scale; };
  return {{c(), c()}, {c(), c()}, {c(), c()}};
}

// One large and two small coordinates: differences that drop an operand by the exponent rule.
Triple mixedScales(std::mt19937& rng) {
  std::uniform_real_distribution<float> u(-1, 1);
  const auto c = [&] { return u(rng) * std::ldexp(1.0f, static_cast<int>(rng() % 60) - 30); };
  return {{c(), c()}, {c(), c()}, {c(), c()}};
}

int signOf(const mpq_class& q) { return sgn(q); }

// The sure sign of P's side value against A's line in single-precision lanes: P in lane 2 of
// four, the other lanes holding other points.
int sureSideInLanes(const Triple& t) {
  const Floats x1 = Floats{} + t.a1.x, y1 = Floats{} + t.a1.y;
  const Floats dx = Floats{} + (t.a1.x - t.a2.x), dy = Floats{} + (t.a1.y - t.a2.y);
  const Floats px = {t.a1.x, t.a2.x, t.p.x, 0}, py = {t.a2.y, t.a1.y, t.p.y, 0};
  unsigned positive, negative;
  sureSidesInLanes(x1, y1, dx, dy, px, py, positive, negative);
  return (positive >> 2 & 1) - static_cast<int>(negative >> 2 & 1);
}

// The sure sign of P's side value against A's line from the four double-precision lanes of a
// pair: P as B's first end point against A's line (lane 0), or as A's second end point
// against B's line, B being A's segment (lane 3).
int sureSideOfPairInLane(const Triple& t, int lane) {
  // The other end point anywhere else.
  const Floats line = {t.a1.x, t.a1.y, t.a2.x, t.a2.y};
  unsigned positive, negative;
  if (lane == 0) {
    sureSidesOfPair(line, Floats{t.p.x, t.p.y, t.a2.y, t.a1.x}, positive, negative);
  } else {
    sureSidesOfPair(Floats{t.a2.y, t.a1.x, t.p.x, t.p.y}, line, positive, negative);
  }
  return static_cast<int>(positive >> lane & 1) - static_cast<int>(negative >> lane & 1);
}

// Where a sure sign is given, in double precision or in single-precision lanes, the side value
// computed in the number model, and the exact one (GMP), have that sign, and the model's is at
// least 2^-61 in magnitude (so a product of two never becomes +0). Each family must give both
// sure and unsure answers each way. The double-precision lanes of a pair give what the
// double precision of one point gives.
TEST(SideSign, SureSignIsTheModelsSignAndTheExactSign) {
  const struct {
    const char* name;
    int (*sign)(const Triple&);
  } ways[] = {{"double",
               [](const Triple& t) {
                 return sureSideOfPoint(t.a1.x, t.a1.y, t.a2.x, t.a2.y, t.p.x, t.p.y);
               }},
              {"lanes", sureSideInLanes},
              {"pair, B against A", [](const Triple& t) { return sureSideOfPairInLane(t, 0); }},
              {"pair, A against B", [](const Triple& t) { return sureSideOfPairInLane(t, 3); }}};
  constexpr int kWays = std::size(ways);
  const struct {
    const char* name;
    Maker make;
  } families[] = {{"whole numbers", wholeNumbers},
                  {"nearly on the line", nearlyOnTheLine},
                  {"near the bound", nearTheBound},
                  {"tiny", tiny},
                  {"mixed scales", mixedScales}};
  for (const auto& f : families) {
    std::mt19937 rng(55);
    int sure[kWays] = {}, unsure[kWays] = {};
    testing::FakeRun run;  // none of the cases stops
    for (int n = 0; n < 20000; ++n) {
      const Triple t = f.make(rng);
      int signs[kWays];
      for (int w = 0; w < kWays; ++w) {
        signs[w] = ways[w].sign(t);
        ++(signs[w] == 0 ? unsure : sure)[w];
      }
      ASSERT_EQ(signs[2], signs[0]) << f.name << " case " << n;
      ASSERT_EQ(signs[3], signs[0]) << f.name << " case " << n;
      if (signs[0] == 0 && signs[1] == 0) continue;
      Single c;
      const auto status = run.exitStatusOf([&] {
        const Single ax1 = Single::fromFloat(t.a1.x), ay1 = Single::fromFloat(t.a1.y);
        const Single ax2 = Single::fromFloat(t.a2.x), ay2 = Single::fromFloat(t.a2.y);
        const Single px = Single::fromFloat(t.p.x), py = Single::fromFloat(t.p.y);
        c = (ax1 - ax2) * (py - ay1) + (ay1 - ay2) * (ax1 - px);
      });
      ASSERT_EQ(status, std::nullopt) << f.name << " case " << n;
      const mpq_class exact =
          (mpq_class(t.a1.x) - mpq_class(t.a2.x)) * (mpq_class(t.p.y) - mpq_class(t.a1.y)) +
          (mpq_class(t.a1.y) - mpq_class(t.a2.y)) * (mpq_class(t.a1.x) - mpq_class(t.p.x));
      for (int w = 0; w < kWays; ++w) {
        const int s = signs[w];
        if (s == 0) continue;
        ASSERT_EQ(signOf(exact), s) << ways[w].name << ", " << f.name << " case " << n;
        ASSERT_EQ(c.isZero() ? 0 : (c.signBit() ? -1 : 1), s)
            << ways[w].name << ", " << f.name << " case " << n;
        ASSERT_GE(c.exponentField(), 127u - 61u) << ways[w].name << ", " << f.name << " case " << n;
      }
    }
    for (int w = 0; w < kWays; ++w) {
      EXPECT_GT(sure[w], 100) << ways[w].name << ", " << f.name;
      EXPECT_GT(unsure[w], 10) << ways[w].name << ", " << f.name;
    }
  }
}

// A pair whose B end points lie surely on one side of A's line: the crossing test rejects it
// at the side test of B's end points, without a stop, and that test's product is the last
// call point it sets.
TEST(SideSign, OneSideMeansTheCrossingTestRejectsThere) {
  std::mt19937 rng(56);
  std::uniform_real_distribution<float> u(-8, 8);
  int oneSide = 0;
  for (int n = 0; n < 5000; ++n) {
    const float scale = std::ldexp(1.0f, static_cast<int>(rng() % 50) - 25);
    const auto c = [&] { return std::round(u(rng)) * scale; };
    const float ax1 = c(), ay1 = c(), ax2 = c(), ay2 = c(), bx1 = c(), by1 = c(), bx2 = c(),
                by2 = c();
    if (!surelyOnOneSide(ax1, ay1, ax2, ay2, bx1, by1, bx2, by2)) continue;
    ++oneSide;
    testing::FakeRun run;
    WorkValues& work = run.program.work;
    work.segA = {Single::fromFloat(ax1), Single::fromFloat(ay1), Single::fromFloat(ax2),
                 Single::fromFloat(ay2)};
    work.segB = {Single::fromFloat(bx1), Single::fromFloat(by1), Single::fromFloat(bx2),
                 Single::fromFloat(by2)};
    work.meetFlag = 1;
    setArithmeticCallPoint(CodeLocation{});
    ASSERT_EQ(run.exitStatusOf([&] { segmentsMeet(work); }), std::nullopt) << n;
    EXPECT_EQ(work.meetFlag, 0) << n;
    // With extents that meet, the test reaches the product c1 * c2 and stops there.
    const bool extentsMeet =
        !(std::min(bx1, bx2) > std::max(ax1, ax2) || std::max(bx1, bx2) < std::min(ax1, ax2) ||
          std::min(by1, by2) > std::max(ay1, ay2) || std::max(by1, by2) < std::min(ay1, ay2));
    if (extentsMeet) {
      const CodeLocation at = arithmeticCallPoint();
      EXPECT_EQ(at.segment, code_segment::kSegmentsMeet) << n;
      EXPECT_EQ(at.offset, 7) << n;
    }
  }
  EXPECT_GT(oneSide, 500);
}

// A pair that SurePairSides finds surely apart: the crossing test rejects it at one of its
// side tests, without a stop, and that test's product is the last call point it sets. Both
// tests must be seen to reject.
TEST(SideSign, PairSurelyApartMeansTheCrossingTestRejects) {
  std::mt19937 rng(57);
  std::uniform_real_distribution<float> u(-8, 8);
  int atFirst = 0, atSecond = 0;
  testing::FakeRun run;  // none of the cases stops
  for (int n = 0; n < 20000; ++n) {
    const float scale = std::ldexp(1.0f, static_cast<int>(rng() % 50) - 25);
    const auto c = [&] { return std::round(u(rng)) * scale; };
    const Floats a = {c(), c(), c(), c()}, b = {c(), c(), c(), c()};
    if (!SurePairSides(a).surelyApart(b)) continue;
    WorkValues& work = run.program.work;
    work.segA = {Single::fromFloat(a[0]), Single::fromFloat(a[1]), Single::fromFloat(a[2]),
                 Single::fromFloat(a[3])};
    work.segB = {Single::fromFloat(b[0]), Single::fromFloat(b[1]), Single::fromFloat(b[2]),
                 Single::fromFloat(b[3])};
    work.meetFlag = 1;
    setArithmeticCallPoint(CodeLocation{});
    ASSERT_EQ(run.exitStatusOf([&] { segmentsMeet(work); }), std::nullopt) << n;
    EXPECT_EQ(work.meetFlag, 0) << n;
    const CodeLocation at = arithmeticCallPoint();
    if (at == CodeLocation{code_segment::kSegmentsMeet, 7}) ++atFirst;
    if (at == CodeLocation{code_segment::kSegmentsMeet, 14}) ++atSecond;
  }
  EXPECT_GT(atFirst, 500);
  EXPECT_GT(atSecond, 100);
}

}  // namespace
}  // namespace meridot
