/*
 * Checks how classifyPair sorts two segments into classes and finds their crossing point, against
 * expected values from two sources. A table of small cases states class and point outright. A
 * second implementation written from the formulas on Exact numbers supplies the answers for seeded
 * random pairs, including the failure a pair should end in. Between these, classifySquareCrossing
 * must leave the same work values as classifyPair. Inputs and results pass through WorkValues, so
 * each test fills in the segments and a marker point before the call and reads the fields
 * afterwards, comparing points by bit pattern.
 */
#include "geometry/classify_pair.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "exact_single.h"
#include "program_fixture.h"
#include "sanitized_build.h"
#include "segment_list.h"

namespace meridot {
namespace {

using testing::Exact;
using testing::ModelFailure;
using testing::Seg;
using testing::workSegment;

// One row of the table. The end points are given as x1, y1, x2, y2 and go through workSegment
// unsorted, so a row may hold a segment whose x1 is the larger.
struct ClassCase {
  std::string name;
  Seg a, b;
  PairClass pairClass;
  float xi, yi;  // the crossing point for classes 2 to 4
};

TEST(ClassifyPair, ClassesAndPoints) {
  // Rows of the classes that compute no point list 0, 0 as a filler; the checks below expect the
  // marker 7, 9 for them instead.
  const std::vector<ClassCase> cases = {
      {"crossing", {0, 0, 2, 2}, {0, 2, 2, 0}, PairClass::kCrossing, 1, 1},
      {"B ends on A", {0, 0, 4, 0}, {2, 0, 2, 3}, PairClass::kEndsOnA, 2, 0},
      {"A ends on B", {2, 0, 2, 3}, {0, 0, 4, 0}, PairClass::kEndsOnB, 2, 0},
      {"shared end point", {0, 0, 2, 2}, {2, 2, 4, 0}, PairClass::kSharedEnd, 0, 0},
      {"shared first end points", {0, 0, 2, 2}, {0, 0, 2, 0}, PairClass::kSharedEnd, 0, 0},
      {"shared second end points", {0, 2, 2, 2}, {1, 0, 2, 2}, PairClass::kSharedEnd, 0, 0},
      {"one line, end to end", {0, 0, 1, 1}, {1, 1, 2, 2}, PairClass::kSharedEnd, 0, 0},
      {"apart", {0, 0, 1, 0}, {3, 3, 4, 4}, PairClass::kApart, 0, 0},
      {"both vertical, overlapping", {0, 0, 0, 2}, {0, 1, 0, 5}, PairClass::kApart, 0, 0},
      {"B a point on A", {0, 0, 2, 2}, {1, 1, 1, 1}, PairClass::kEndsOnA, 1, 1},
      {"A a point on B", {1, 1, 1, 1}, {0, 0, 2, 2}, PairClass::kEndsOnB, 1, 1},
      {"B's second end on A", {0, 4, 4, 0}, {-1, -1, 1, 3}, PairClass::kEndsOnA, 1, 3},
      // A value of exponent field 0 is zero, whatever its fraction: the end points are shared.
      {"shared end point, one x of exponent field 0",
       {1e-40f, 0, 2, 2},
       {0, 0, 2, 0},
       PairClass::kSharedEnd,
       0,
       0},
      {"shared end point, one y of -0",
       {0, 0, 2, 2},
       {2, 0, 0, -0.0f},
       PairClass::kSharedEnd,
       0,
       0},
  };
  for (const ClassCase& c : cases) {
    WorkValues work;
    work.segA = workSegment(c.a);
    work.segB = workSegment(c.b);
    // 7, 9 marks a point nobody wrote: apart and shared-end pairs must still hold it after the
    // call.
    work.crossPoint = {Single::fromFloat(7), Single::fromFloat(9)};
    work.pairClass = PairClass::kCrossing;
    // The flag starts at the opposite of the expected value, so a call that does not write it
    // fails the row.
    work.meetFlag = c.pairClass == PairClass::kApart ? 1 : 0;
    classifyPair(work);
    EXPECT_EQ(work.pairClass, c.pairClass) << c.name;
    EXPECT_EQ(work.meetFlag, c.pairClass == PairClass::kApart ? 0 : 1) << c.name;
    // Relies on the order of PairClass: kApart and kSharedEnd come before kEndsOnA, and the three
    // classes with a point from there on.
    const bool computed = c.pairClass >= PairClass::kEndsOnA;
    EXPECT_EQ(work.crossPoint.xi.bits(), Single::fromFloat(computed ? c.xi : 7).bits()) << c.name;
    EXPECT_EQ(work.crossPoint.yi.bits(), Single::fromFloat(computed ? c.yi : 9).bits()) << c.name;
  }
}

// classifySquareCrossing against classifyPair on horizontal and vertical segments that cross
// inside both: every work value bit for bit, and the call point left set. The cases take the
// side tests both ways (sure signs, and values too small beside the coordinates for them),
// products that fall below 2^-126, the bounds of the shortcut, and zeros of every pattern.
TEST(ClassifyPair, SquareCrossingAsClassified) {
  const auto f = [](std::uint32_t bits) { return std::bit_cast<float>(bits); };
  // Two patterns that count as zero here although their bits differ from those of 0: one has just
  // the sign bit set, the other a fraction of 5 under exponent field 0.
  const float kNegativeZero = f(0x80000000u), kFieldZero = f(0x00000005u);
  const struct {
    const char* name;
    Seg a, b;
  } cases[] = {
      {"A horizontal", {0, 1, 4, 1}, {2, 0, 2, 3}},
      {"A vertical", {2, 3, 2, 0}, {4, 1, 0, 1}},
      {"negative coordinates", {-5, -2, -1, -2}, {-3, -1, -3, -7}},
      {"side values too small for sure signs", {0, 1, 4, 1}, {2, 1 - 0x1p-23f, 2, 1 + 0x1p-22f}},
      {"products below 2^-126",
       {0x1p-100f, 0x1p-100f, 0x1.8p-99f, 0x1p-100f},
       {0x1p-99f, 0, 0x1p-99f, 0x1p-99f}},
      {"horizontal x exactly 2^-126 apart",
       {0x1p-125f, 1, 0x1.8p-125f, 1},
       {0x1.4p-125f, 0, 0x1.4p-125f, 2}},
      {"at the sure bound",
       {-0x1p29f, 0x1p29f - 64, 0x1p29f, 0x1p29f - 64},
       {0, -0x1p29f, 0, 0x1p29f}},
      {"horizontal at -0", {-1, kNegativeZero, 1, 0}, {0.5f, -1, 0.5f, 1}},
      {"horizontal at a y of exponent field 0", {-1, kFieldZero, 1, 0}, {0.5f, 1, 0.5f, -1}},
      {"vertical at -0", {kNegativeZero, -1, 0, 1}, {-1, 0.5f, 1, 0.5f}},
      {"vertical at an x of exponent field 0", {-1, 0.25f, 1, 0.25f}, {kFieldZero, 1, 0, -1}},
      {"horizontal reaching x 0", {0, 3, 0x1p-90f, 3}, {0x1p-91f, 2, 0x1p-91f, 4}},
  };
  for (const auto& c : cases) {
    WorkValues classified, square;
    // Both copies get the same segments and marker point, so any later difference comes from the
    // routine called.
    for (WorkValues* w : {&classified, &square}) {
      w->segA = workSegment(c.a);
      w->segB = workSegment(c.b);
      w->crossPoint = {Single::fromFloat(7), Single::fromFloat(9)};
    }
    setArithmeticCallPoint(CodeLocation{});
    classifyPair(classified);
    const CodeLocation classifiedAt = arithmeticCallPoint();
    // Cleared again after the first location was saved; otherwise the location left by
    // classifyPair would pass for one set by classifySquareCrossing.
    setArithmeticCallPoint(CodeLocation{});
    classifySquareCrossing(square);
    // Guards the table itself: a row that classifyPair does not call a crossing has no place in
    // this comparison.
    EXPECT_EQ(classified.pairClass, PairClass::kCrossing) << c.name;
    EXPECT_EQ(square.pairClass, classified.pairClass) << c.name;
    EXPECT_EQ(square.meetFlag, classified.meetFlag) << c.name;
    EXPECT_EQ(square.crossPoint.xi.bits(), classified.crossPoint.xi.bits()) << c.name;
    EXPECT_EQ(square.crossPoint.yi.bits(), classified.crossPoint.yi.bits()) << c.name;
    EXPECT_TRUE(arithmeticCallPoint() == classifiedAt) << c.name;
  }
}

// --- The same routines once more, on the rational model, from their formulas -------------

struct ModelSegment {
  Exact x1, y1, x2, y2;
};

ModelSegment modelOf(const WorkSegment& s) {
  return {Exact::of(s.x1), Exact::of(s.y1), Exact::of(s.x2), Exact::of(s.y2)};
}

// True when b1 and b2 both lie strictly beyond the same end of the range a1 to a2, whose ends may
// come in either order. Touching is not outside: for 0 to 2, the values 3 and 4 give true, but 2
// and 4 give false because 2 < 2 fails.
bool modelOutside(const Exact& a1, const Exact& a2, const Exact& b1, const Exact& b2) {
  if (a1 >= a2) return (a1 < b1 && a1 < b2) || (a2 > b1 && a2 > b2);
  return (a2 < b1 && a2 < b2) || (a1 > b1 && a1 > b2);
}

bool modelMeet(const ModelSegment& a, const ModelSegment& b) {
  // The range tests come before any product, so a pair rejected here cannot fail in the arithmetic
  // below.
  if (modelOutside(a.x1, a.x2, b.x1, b.x2)) return false;
  if (modelOutside(a.y1, a.y2, b.y1, b.y2)) return false;
  const Exact p1 = (a.x1 - a.x2) * (b.y1 - a.y1);
  const Exact p2 = (a.y1 - a.y2) * (a.x1 - b.x1);
  // c1 and c2 tell by their signs on which side of A's line the two ends of B lie. For A
  // (0,0)-(4,0) and B (2,0)-(2,3), c1 is 0 and c2 is -4 * 3 = -12. Their product is 0, not
  // positive, so an end lying on the line still counts as meeting.
  const Exact c1 = p1 + p2;
  const Exact p3 = (a.x1 - a.x2) * (b.y2 - a.y1);
  const Exact p4 = (a.y1 - a.y2) * (a.x1 - b.x2);
  const Exact c2 = p3 + p4;
  if ((c1 * c2).value() > 0) return false;
  const Exact q1 = (b.x1 - b.x2) * (a.y1 - b.y1);
  const Exact q2 = (b.y1 - b.y2) * (b.x1 - a.x1);
  // The same with the roles exchanged: the sides of A's ends about B's line. In the example above
  // d1 = -3 * 2 = -6 and d2 = -3 * -2 = 6, so A's ends lie on opposite sides and the pair meets.
  const Exact d1 = q1 + q2;
  const Exact q3 = (b.x1 - b.x2) * (a.y2 - b.y1);
  const Exact q4 = (b.y1 - b.y2) * (b.x1 - a.x2);
  const Exact d2 = q3 + q4;
  if ((d1 * d2).value() > 0) return false;
  // Two horizontal or two vertical segments count as apart even when they overlap or share an end,
  // and modelCrossPoint would divide by zero on them. Parallel sloping segments on one line do
  // pass.
  if (a.y1 == a.y2 && b.y1 == b.y2) return false;
  if (a.x1 == a.x2 && b.x1 == b.x2) return false;
  return true;
}

// Needs x1 and x2 to differ; modelCrossPoint handles a vertical segment before it asks for a
// slope.
Exact modelSlope(const ModelSegment& s) { return (s.y2 - s.y1) / (s.x2 - s.x1); }

std::pair<Exact, Exact> modelCrossPoint(const ModelSegment& a, const ModelSegment& b) {
  // A vertical segment gives xi directly, and the other line gives yi. B cannot be vertical too,
  // since modelMeet has turned such pairs away.
  if (a.x2 == a.x1) {
    const Exact xi = a.x1;
    const Exact m = modelSlope(b);
    return {xi, (m * xi) + (b.y1 - (m * b.x1))};
  }
  if (b.x2 == b.x1) {
    const Exact xi = b.x1;
    const Exact m = modelSlope(a);
    return {xi, (m * xi) + (a.y1 - (m * a.x1))};
  }
  // Equates the two lines: the difference of the intercepts over the difference of the slopes. For
  // (0,0)-(2,2) and (0,2)-(2,0) that is (2 - 0) / (1 - -1) = 1, and yi = 1 * 1 + 0 = 1. Results
  // are rounded on the way, so regrouping the terms could change the last bits.
  const Exact xi = ((b.y1 - (modelSlope(b) * b.x1)) - (a.y1 - (modelSlope(a) * a.x1))) /
                   (modelSlope(a) - modelSlope(b));
  return {xi, (modelSlope(a) * xi) + (a.y1 - (modelSlope(a) * a.x1))};
}

// The point stays empty for apart and shared-end pairs. When failure is set, the class is no
// result and must not be compared.
struct ModelResult {
  PairClass pairClass = PairClass::kApart;
  std::optional<std::pair<Exact, Exact>> point;
  std::optional<int> failure;
};

ModelResult modelClassify(const WorkSegment& sa, const WorkSegment& sb) {
  const ModelSegment a = modelOf(sa);
  const ModelSegment b = modelOf(sb);
  ModelResult r;
  try {
    if (!modelMeet(a, b)) return r;
    auto same = [](const Exact& x1, const Exact& y1, const Exact& x2, const Exact& y2) {
      return x1 == x2 && y1 == y2;
    };
    // Shared ends are settled before the point is computed. (0,0)-(1,1) and (1,1)-(2,2) share an
    // end but have equal slopes, so the crossing formula would divide by zero.
    if (same(a.x1, a.y1, b.x1, b.y1) || same(a.x1, a.y1, b.x2, b.y2) ||
        same(a.x2, a.y2, b.x1, b.y1) || same(a.x2, a.y2, b.x2, b.y2)) {
      r.pairClass = PairClass::kSharedEnd;
      return r;
    }
    r.point = modelCrossPoint(a, b);
    const auto& [xi, yi] = *r.point;
    // The computed point is compared exactly, with no tolerance. It cannot match an end of both
    // segments, because such a pair returned above as a shared end.
    if (same(xi, yi, b.x1, b.y1) || same(xi, yi, b.x2, b.y2)) {
      r.pairClass = PairClass::kEndsOnA;
    } else if (same(xi, yi, a.x1, a.y1) || same(xi, yi, a.x2, a.y2)) {
      r.pairClass = PairClass::kEndsOnB;
    } else {
      r.pairClass = PairClass::kCrossing;
    }
  } catch (const ModelFailure& f) {
    r.failure = f.error;
  }
  return r;
}

// B's end lies on A exactly, but the slope-and-intercept point misses it by rounding: a
// crossing, and the split pass will cut B there too.
TEST(ClassifyPair, EndPointMissedByRoundingIsACrossing) {
  WorkValues work;
  // Without rounding, A's height at x = 3.5 is 13 + 0.8 * 2.5 = 15, which is B's second end. The
  // slope 0.8 has no finite binary form.
  work.segA = workSegment({1, 13, 6, 17});
  work.segB = workSegment({-20, -10, 3.5f, 15});
  classifyPair(work);
  EXPECT_EQ(work.pairClass, PairClass::kCrossing);
  // The model must miss the end too, which shows that its arithmetic rounds as the routine's does.
  const ModelResult model = modelClassify(work.segA, work.segB);
  ASSERT_TRUE(model.point.has_value());
  EXPECT_EQ(model.pairClass, PairClass::kCrossing);
  EXPECT_EQ(work.crossPoint.xi.bits(), model.point->first.bits());
  EXPECT_EQ(work.crossPoint.yi.bits(), model.point->second.bits());
  EXPECT_NE(work.crossPoint.xi.bits(), Single::fromFloat(3.5f).bits());
}

// Random pairs, stored the way the reader stores them (x1 < x2 unless vertical), drawn to
// reach every class and both failures: decimal fractions, points placed on the other
// segment, shared end points, axis-parallel and collinear segments, and a wide range of
// magnitudes.
class PairSource {
 public:
  // A fixed seed repeats the same pairs, so a failing pair can be met again.
  explicit PairSource(unsigned seed) : rng_(seed) {}

  // Both segments are drawn as decimals first, whatever the kind; the kind then overwrites all or
  // some of the coordinates.
  std::pair<WorkSegment, WorkSegment> next() {
    const int kind = pick(0, 7);
    std::array<float, 4> a = decimalSegment();
    std::array<float, 4> b = decimalSegment();
    switch (kind) {
      case 0:  // two decimal segments
        break;
      case 1:  // one end of B at a point of A given by a binary fraction of its length
        std::tie(b[0], b[1]) = pointOn(a);
        break;
      case 2:  // both ends of B on A's line: collinear
        std::tie(b[0], b[1]) = pointOn(a);
        // Rounding to float can move these points slightly off the line, so the pair is collinear
        // only up to rounding.
        std::tie(b[2], b[3]) = pointOn(a);
        break;
      case 3:  // a shared end point
        // A's second end becomes B's first, but stored() may turn either segment round, so the
        // shared end can turn up in any of the positions.
        b[0] = a[2];
        b[1] = a[3];
        break;
      case 4:  // axis-parallel or zero-length segments
        if (pick(0, 1) == 0) a[2] = a[0];
        if (pick(0, 1) == 0) b[3] = b[1];
        if (pick(0, 3) == 0) b = {b[0], b[1], b[0], b[1]};
        break;
      case 5:  // small integers
        for (float& v : a) v = static_cast<float>(pick(-4, 4));
        for (float& v : b) v = static_cast<float>(pick(-4, 4));
        break;
      case 6:  // magnitudes from very small to very large
        for (float& v : a) v = wide();
        for (float& v : b) v = wide();
        break;
      case 7:  // one end of A on B
        std::tie(a[2], a[3]) = pointOn(b);
        break;
    }
    return {stored(a), stored(b)};
  }

 private:
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

  // A decimal field of up to one fractional digit, as the reader would store it.
  float decimal() { return singleFromDouble(pick(-200, 200) / 10.0).toFloat(); }
  // A braced list is evaluated left to right, so the draws go to x1, y1, x2, y2 in that order.
  std::array<float, 4> decimalSegment() { return {decimal(), decimal(), decimal(), decimal()}; }

  float wide() {
    const int e = pick(-140, 127);
    // A significand from 1 up to just under 2: the smallest draw gives 1.0, the largest 2 - 2^-23.
    // It has at most 24 bits, so the cast to float is exact.
    const float m = static_cast<float>(pick(1 << 23, (1 << 24) - 1)) * 0x1p-23f;
    const double v = (pick(0, 1) == 0 ? 1.0 : -1.0) * std::ldexp(static_cast<double>(m), e);
    return singleFromDouble(v).toFloat();  // 24 bits below 2^128: never too large
  }

  std::pair<float, float> pointOn(const std::array<float, 4>& s) {
    // Steps of a sixteenth, both ends included, so a point placed on a segment may also be one of
    // its ends. For (0,0)-(4,0) a draw of 8 gives (2,0).
    const double t = pick(0, 16) / 16.0;
    const double x = s[0] + (static_cast<double>(s[2]) - s[0]) * t;
    const double y = s[1] + (static_cast<double>(s[3]) - s[1]) * t;
    return {static_cast<float>(x), static_cast<float>(y)};
  }

  static WorkSegment stored(std::array<float, 4> s) {
    // Equal x values are exchanged as well, so a vertical (2,1)-(2,5) becomes (2,5)-(2,1); the y
    // order of a vertical segment therefore follows no rule.
    if (s[0] >= s[2]) {
      std::swap(s[0], s[2]);
      std::swap(s[1], s[3]);
    }
    return workSegment({s[0], s[1], s[2], s[3]});
  }

  std::mt19937 rng_;
};

std::string describe(const WorkSegment& a, const WorkSegment& b) {
  Seg sa{a.x1.toFloat(), a.y1.toFloat(), a.x2.toFloat(), a.y2.toFloat()};
  Seg sb{b.x1.toFloat(), b.y1.toFloat(), b.x2.toFloat(), b.y2.toFloat()};
  return "A " + ::testing::PrintToString(sa) + " B " + ::testing::PrintToString(sb);
}

// The rational model is slow under the sanitizers: a tenth of the pairs there.
constexpr int kRandomPairs = testing::kSanitizedBuild ? 2000 : 20000;

TEST(ClassifyPair, AgreesWithTheRationalModelOnRandomPairs) {
  PairSource source(20240611);
  std::array<int, 5> classesSeen{};
  // Indexed by the failure's number, so the twelve entries hold numbers up to 11.
  std::array<int, 12> failuresSeen{};
  testing::FakeRun shared;
  for (int n = 0; n < kRandomPairs; ++n) {
    const auto [a, b] = source.next();
    // The model runs first because its outcome decides which of the two checks below applies.
    const ModelResult model = modelClassify(a, b);
    if (model.failure) {
      // A pair expected to fail gets a run of its own, so nothing it leaves behind reaches the
      // pairs that follow.
      testing::FakeRun run;
      run.program.work.segA = a;
      run.program.work.segB = b;
      EXPECT_EQ(run.exitStatusOf([&] { classifyPair(run.program.work); }), *model.failure)
          << describe(a, b);
      ++failuresSeen[*model.failure];
      continue;
    }
    // The shared run keeps the class and flag of the pair before; classifyPair has to overwrite
    // both.
    WorkValues& work = shared.program.work;
    work.segA = a;
    work.segB = b;
    work.crossPoint = {Single::fromFloat(7), Single::fromFloat(9)};
    // Stops the whole test, since work values after an unexpected exit are not worth comparing.
    ASSERT_EQ(shared.exitStatusOf([&] { classifyPair(work); }), std::nullopt) << describe(a, b);
    ++classesSeen[static_cast<int>(model.pairClass)];
    EXPECT_EQ(work.pairClass, model.pairClass) << describe(a, b);
    EXPECT_EQ(work.meetFlag, model.pairClass == PairClass::kApart ? 0 : 1) << describe(a, b);
    const std::uint32_t xi = model.point ? model.point->first.bits() : Single::fromFloat(7).bits();
    const std::uint32_t yi = model.point ? model.point->second.bits() : Single::fromFloat(9).bits();
    EXPECT_EQ(work.crossPoint.xi.bits(), xi) << describe(a, b);
    EXPECT_EQ(work.crossPoint.yi.bits(), yi) << describe(a, b);
  }
  // Keeps the comparison from passing on a lopsided sample: each class must turn up more than 20
  // times in 20000 pairs, or more than 2 times in 2000.
  for (int c = 0; c < 5; ++c) EXPECT_GT(classesSeen[c], kRandomPairs / 1000) << "class " << c;
  EXPECT_GT(failuresSeen[6], 0);
  EXPECT_GT(failuresSeen[11], 0);
}

}  // namespace
}  // namespace meridot
