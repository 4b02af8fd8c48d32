/*
 * Checks segmentsMeet in two ways: against hand-picked pairs with known answers, and against
 * meetInModel, which works out the same crossing test step by step in Single arithmetic. The
 * random test sends each generated pair through the model first and then through segmentsMeet, and
 * requires the same flag, the same stop status and the same arithmetic call point. The call point
 * is shared state that both sides write, so it is reset before each of them and the model's value
 * is saved before segmentsMeet runs.
 */
#include "geometry/segments_meet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "frame/code_location.h"
#include "program_fixture.h"
#include "segment_list.h"

namespace meridot {
namespace {

using testing::Seg;
using testing::workSegment;

struct MeetCase {
  std::string name;
  Seg a, b;
  // 1 when the segments meet, 0 when not; two horizontals or two verticals give 0 even where they
  // overlap.
  int flag;
};

constexpr float kTiny = 0x1p-34f;  // side products of about 2^-67, their product below 2^-126

TEST(SegmentsMeet, DecidesEachPairInEitherOrder) {
  // In the underflow case, with t = kTiny, both side values of B against A are -2t², about -2^-67.
  // Their product, 2^-134, becomes zero, which is not positive, so the pair is not ruled out; the
  // same happens for A against B, and the answer is 1. With t = 1/16 the products stay positive
  // and the answer is 0.
  const std::vector<MeetCase> cases = {
      {"crossing diagonals", {0, 0, 2, 2}, {0, 2, 2, 0}, 1},
      {"B ends on A", {0, 0, 2, 0}, {1, 0, 1, 5}, 1},
      {"shared end point, touching extents", {0, 0, 1, 1}, {1, 1, 2, 0}, 1},
      {"both horizontal, overlapping", {0, 0, 2, 0}, {1, 0, 3, 0}, 0},
      {"both horizontal, sharing an end point", {0, 0, 2, 0}, {2, 0, 3, 0}, 0},
      {"both vertical, sharing an end point", {0, 0, 0, 2}, {0, 2, 0, 4}, 0},
      {"one diagonal line, overlapping", {0, 0, 2, 2}, {1, 1, 3, 3}, 1},
      {"one diagonal line, apart", {0, 0, 1, 1}, {2, 2, 3, 3}, 0},
      {"apart in x", {0, 0, 1, 0}, {5, 5, 6, 6}, 0},
      {"apart in y", {0, 0, 4, 1}, {0, 2, 4, 3}, 0},
      {"B's ends on one side of A's line", {0, 0, 4, 4}, {3, 1, 5, 0}, 0},
      {"A's ends on one side of B's line", {0, 0, 1, 1}, {3, 0, 0, 3}, 0},
      {"parallel diagonals", {0, 0, 2, 2}, {0, 1, 2, 3}, 0},
      {"point on a diagonal", {1, 1, 1, 1}, {0, 0, 2, 2}, 1},
      {"point on a horizontal", {1, 0, 1, 0}, {0, 0, 2, 0}, 0},
      {"point on a vertical", {0, 1, 0, 1}, {0, 0, 0, 2}, 0},
      {"point on a point", {1, 1, 1, 1}, {1, 1, 1, 1}, 0},
      // Parallel, on different lines, but every side product underflows to +0.
      {"side products underflow", {0, 0, 2 * kTiny, 2 * kTiny}, {0, kTiny, kTiny, 2 * kTiny}, 1},
      {"the same shape, larger", {0, 0, 0.125f, 0.125f}, {0, 0.0625f, 0.0625f, 0.125f}, 0},
  };
  for (const MeetCase& c : cases) {
    // The answer must not depend on which segment is A.
    for (const bool swapped : {false, true}) {
      WorkValues work;
      work.segA = workSegment(swapped ? c.b : c.a);
      work.segB = workSegment(swapped ? c.a : c.b);
      // Starts as the wrong answer, so a call that never writes the flag fails.
      work.meetFlag = static_cast<std::int16_t>(1 - c.flag);
      work.crossPoint = {Single::fromFloat(7), Single::fromFloat(9)};
      work.pairClass = PairClass::kCrossing;
      segmentsMeet(work);
      EXPECT_EQ(work.meetFlag, c.flag) << c.name << (swapped ? " (swapped)" : "");
      // Nothing else changes.
      EXPECT_EQ(work.crossPoint.xi.bits(), Single::fromFloat(7).bits()) << c.name;
      EXPECT_EQ(work.crossPoint.yi.bits(), Single::fromFloat(9).bits()) << c.name;
      EXPECT_EQ(work.pairClass, PairClass::kCrossing) << c.name;
    }
  }
}

// The crossing test written out in the number model, every side value computed: what
// segmentsMeet must do, whatever it settles in double precision.
Single sideValueInModel(Single u1, Single u2, Single v, Single vRef, Single w1, Single w2,
                        Single wRef, Single w, std::uint16_t firstCallPoint) {
  // The sign of the result tells on which side of a line a point lies. For the line (0,0)-(2,2)
  // the point (0,2) gives (0-2)*(2-0) + (0-2)*(0-0) = -4 and (2,0) gives 4. The call point moves
  // on before each product and before the sum: a firstCallPoint of 4 uses 4, 5 and 6. An overflow
  // is thereby tied to its own step.
  setArithmeticCallPoint({code_segment::kSegmentsMeet, firstCallPoint});
  const Single first = (u1 - u2) * (v - vRef);
  setArithmeticCallPoint(
      {code_segment::kSegmentsMeet, static_cast<std::uint16_t>(firstCallPoint + 1)});
  const Single second = (w1 - w2) * (wRef - w);
  setArithmeticCallPoint(
      {code_segment::kSegmentsMeet, static_cast<std::uint16_t>(firstCallPoint + 2)});
  return first + second;
}

// Compares one axis at a time. The end points are sorted first because either may be the larger,
// and the comparisons are strict so that extents which only touch, such as 0..1 and 1..2, go on to
// the side tests.
bool outside(Single a1, Single a2, Single b1, Single b2) {
  const Single lo = a1 < a2 ? a1 : a2, hi = a1 < a2 ? a2 : a1;
  return (b1 > hi && b2 > hi) || (b1 < lo && b2 < lo);
}

// The order of the steps is part of what is checked, because each exit leaves its own call point:
// none set after the extents, 7 after the first pair of side values, 14 from there on. That is why
// the tests for two horizontals and two verticals come last.
int meetInModel(const WorkSegment& a, const WorkSegment& b) {
  if (outside(a.x1, a.x2, b.x1, b.x2) || outside(a.y1, a.y2, b.y1, b.y2)) return 0;
  const Single c1 = sideValueInModel(a.x1, a.x2, b.y1, a.y1, a.y1, a.y2, a.x1, b.x1, 1);
  const Single c2 = sideValueInModel(a.x1, a.x2, b.y2, a.y1, a.y1, a.y2, a.x1, b.x2, 4);
  setArithmeticCallPoint({code_segment::kSegmentsMeet, 7});
  // Only a strictly positive product puts both end points on one side. Zero, from an end point on
  // the line or from underflow, lets the test go on.
  if ((c1 * c2).isPositive()) return 0;
  const Single d1 = sideValueInModel(b.x1, b.x2, a.y1, b.y1, b.y1, b.y2, b.x1, a.x1, 8);
  const Single d2 = sideValueInModel(b.x1, b.x2, a.y2, b.y1, b.y1, b.y2, b.x1, a.x2, 11);
  setArithmeticCallPoint({code_segment::kSegmentsMeet, 14});
  if ((d1 * d2).isPositive()) return 0;
  if (a.y1 == a.y2 && b.y1 == b.y2) return 0;
  if (a.x1 == a.x2 && b.x1 == b.x2) return 0;
  return 1;
}

struct Pair {
  Seg a, b;
};

using PairMaker = Pair (*)(std::mt19937&);

// Whole numbers below 2^20; now and then B's end points on or one unit off A's line, or an
// end point shared.
Pair wholeNumbers(std::mt19937& rng) {
  const auto c = [&](unsigned range) { return static_cast<float>(rng() % range); };
  Seg a{c(1u << 20), c(1u << 20), c(1u << 20), c(1u << 20)};
  Seg b{c(1u << 20), c(1u << 20), c(1u << 20), c(1u << 20)};
  switch (rng() % 4) {
    case 0: {
      // Points are taken along a line through (x, y) in steps of (dx, dy). The largest coordinate
      // is 524287 + 999 * 63 + 1 = 587225, still below 2^20, so each is an exact float and the
      // points lie truly on the line or one unit off it in y.
      const float x = c(1u << 19), y = c(1u << 19), dx = c(64), dy = c(64);
      const auto on = [&](float t, float off) { return std::pair{x + t * dx, y + t * dy + off}; };
      std::tie(a.x1, a.y1) = on(0, 0);
      std::tie(a.x2, a.y2) = on(c(1000), 0);
      std::tie(b.x1, b.y1) = on(c(1000), c(3) - 1);
      std::tie(b.x2, b.y2) = on(c(1000), c(3) - 1);
      break;
    }
    case 1:
      b.x1 = a.x2, b.y1 = a.y2;
      break;
    default:
      break;
  }
  return {a, b};
}

// Coordinates at and around the bound within which the side values are judged in double.
Pair nearTheBound(std::mt19937& rng) {
  std::uniform_real_distribution<float> u(-1, 1);
  const auto c = [&] {
    // The exponent is 28, 29 or 30, drawn anew for each coordinate, so one pair can mix values on
    // both sides of 2^29. A quarter of the draws are exactly the power of two or the float just
    // below it.
    const float edge = std::ldexp(1.0f, 29 + static_cast<int>(rng() % 3) - 1);
    return rng() % 4 == 0 ? (rng() % 2 ? edge : std::nextafter(edge, 0.0f)) : u(rng) * edge;
  };
  return {{c(), c(), c(), c()}, {c(), c(), c(), c()}};
}

// Small magnitudes, where side products come near 2^-126 and their sums near 2^-40.
Pair tiny(std::mt19937& rng) {
  const float scale = std::ldexp(1.0f, -20 - static_cast<int>(rng() % 30));
  std::uniform_real_distribution<float> u(-1, 1);
  // The zeros make horizontal, vertical and single-point segments turn up among the small values.
  const auto c = [&] { return rng() % 8 == 0 ? 0.0f : u(rng) * scale; };
  return {{c(), c(), c(), c()}, {c(), c(), c(), c()}};
}

// Any magnitude up to 2^100: differences that drop an operand by the exponent rule, and
// products that overflow (error 6).
Pair mixedScales(std::mt19937& rng) {
  std::uniform_real_distribution<float> u(-1, 1);
  // The exponent runs from -30 to 99, so a product of two differences can pass the single range,
  // which ends just below 2^128.
  const auto c = [&] { return u(rng) * std::ldexp(1.0f, static_cast<int>(rng() % 130) - 30); };
  return {{c(), c(), c(), c()}, {c(), c(), c(), c()}};
}

// For pairs of every kind, the same answer, the same call point and the same stop as the
// crossing test computed in the number model.
TEST(SegmentsMeet, SettlesSideTestsAsTheNumberModelDoes) {
  const struct {
    const char* name;
    PairMaker make;
  } families[] = {{"whole numbers", wholeNumbers},
                  {"near the bound", nearTheBound},
                  {"tiny", tiny},
                  {"mixed scales", mixedScales}};
  for (const auto& f : families) {
    // Each family restarts from the same seed, so a reported case number can be reproduced without
    // running the other families.
    std::mt19937 rng(71);
    int met = 0, apart = 0, stopped = 0;
    // One run for all cases but after a stop, which ends it.
    auto run = std::make_unique<testing::FakeRun>();
    for (int n = 0; n < 20000; ++n) {
      const Pair p = f.make(rng);
      const WorkSegment a = workSegment(p.a), b = workSegment(p.b);
      // Keeps -1 only if the model stops, and such a case leaves the loop before the flags are
      // compared.
      int expected = -1;
      const std::optional<int> expectedStatus = testing::exitStatusOf([&] {
        // Without this reset, a pair settled by its extents would show the call point left over
        // from the previous case.
        setArithmeticCallPoint(CodeLocation{});
        expected = meetInModel(a, b);
      });
      const CodeLocation expectedAt = arithmeticCallPoint();
      if (expectedStatus) {
        // The old run is destroyed before the next is built, so two never exist at once.
        run.reset();
        run = std::make_unique<testing::FakeRun>();
      }
      WorkValues& work = run->program.work;
      // 7 is neither answer, so it shows whether a stopped call had already written the flag.
      work.segA = a, work.segB = b, work.meetFlag = 7;
      const std::optional<int> status = testing::exitStatusOf([&] {
        setArithmeticCallPoint(CodeLocation{});
        segmentsMeet(work);
      });
      if (status) {
        EXPECT_EQ(work.meetFlag, 7) << f.name << " case " << n;
        run.reset();
        run = std::make_unique<testing::FakeRun>();
      }
      ASSERT_EQ(status, expectedStatus) << f.name << " case " << n;
      // Compared even when nothing stopped: a result settled in double precision must still leave
      // the call point where the full Single computation would.
      ASSERT_EQ(arithmeticCallPoint(), expectedAt) << f.name << " case " << n;
      if (status) {
        ++stopped;
        continue;
      }
      ASSERT_EQ(work.meetFlag, expected) << f.name << " case " << n;
      ++(expected ? met : apart);
    }
    // These floors keep the comparison from passing on pairs that nearly all end the same way;
    // only the mixed scales must also produce stops.
    EXPECT_GT(met, 100) << f.name;
    EXPECT_GT(apart, 100) << f.name;
    if (f.make == mixedScales) {
      EXPECT_GT(stopped, 100) << f.name;
    }
  }
}

}  // namespace
}  // namespace meridot
