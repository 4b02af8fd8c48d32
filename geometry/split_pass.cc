#include "geometry/split_pass.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>

#include "frame/code_location.h"
#include "geometry/classify_pair.h"
#include "geometry/extent_index.h"
#include "geometry/side_sign.h"

namespace meridot {
namespace {

constexpr CodeLocation kAppendPieceOfA{code_segment::kSplitPass, 1};
constexpr CodeLocation kAppendPieceOfB{code_segment::kSplitPass, 2};

void load(const SegmentTable& table, std::int16_t k, WorkSegment& into) {
  into.x1 = table.x1[k];
  into.y1 = table.y1[k];
  into.x2 = table.x2[k];
  into.y2 = table.y2[k];
}

// Loads segments i and j, classifies them and makes the cuts their class asks for.
void examinePair(SegmentTable& table, WorkValues& work, std::int16_t i, std::int16_t j) {
  load(table, i, work.segA);
  load(table, j, work.segB);
  classifyPair(work);
  switch (work.pairClass) {
    case PairClass::kEndsOnA:
      table.append(kAppendPieceOfA);
      splitAt(table, work, i);
      break;
    case PairClass::kEndsOnB:
      table.append(kAppendPieceOfB);
      splitAt(table, work, j);
      break;
    case PairClass::kCrossing:
      table.append(kAppendPieceOfA);
      splitAt(table, work, i);
      table.append(kAppendPieceOfB);
      splitAt(table, work, j);
      break;
    case PairClass::kApart:
    case PairClass::kSharedEnd:
      break;
  }
}

// The grid cannot place a coordinate that is not a number; the arithmetic never makes one,
// so only a table handed in with one takes the plain pass.
bool allFinite(const SegmentTable& table) {
  for (int k = 1; k <= table.segmentCount; ++k) {
    for (const Single v : {table.x1[k], table.y1[k], table.x2[k], table.y2[k]}) {
      if (v.exponentField() == 0xFF) return false;
    }
  }
  return true;
}

[[gnu::always_inline]] inline bool withinBound(const Ends& e, float bound) {
  return std::fabs(e.x1) <= bound && std::fabs(e.y1) <= bound && std::fabs(e.x2) <= bound &&
         std::fabs(e.y2) <= bound;
}

// Whether two segments share an end point (equal values, as the classification compares
// them) while no coordinate of either exceeds 2^62 in magnitude. Such a pair cannot be cut
// and cannot fail: with a shared end point one of the crossing test's side values c1, c2 is
// exactly +0 (both its products have a zero factor, or they are the same rounded product
// with opposite signs, since rounding, the exponent rule and the zero rules are symmetric
// under negation), likewise one of d1, d2, so neither test rejects and their products are
// +0; below 2^62 no difference, product or sum of the side values can overflow. The pair
// then ends in class 0 (both horizontal or both vertical) or class 1, with
// sharedEndClass telling which, and its only trace is the arithmetic call point.
[[gnu::always_inline]] inline bool sharesEnd(const Ends& a, const Ends& b) {
  return (a.x1 == b.x1 && a.y1 == b.y1) || (a.x1 == b.x2 && a.y1 == b.y2) ||
         (a.x2 == b.x1 && a.y2 == b.y1) || (a.x2 == b.x2 && a.y2 == b.y2);
}

inline bool sharesEndSafely(const SegmentTable& table, int i, int j) {
  const Ends a = endsOf(table, i), b = endsOf(table, j);
  return sharesEnd(a, b) && withinBound(a, kSharedEndBound) && withinBound(b, kSharedEndBound);
}

[[gnu::always_inline]] inline PairClass sharedEndClass(const Ends& a, const Ends& b) {
  const bool bothHorizontal = a.y1 == a.y2 && b.y1 == b.y2;
  const bool bothVertical = a.x1 == a.x2 && b.x1 == b.x2;
  return bothHorizontal || bothVertical ? PairClass::kApart : PairClass::kSharedEnd;
}

inline PairClass sharedEndClass(const SegmentTable& table, int i, int j) {
  return sharedEndClass(endsOf(table, i), endsOf(table, j));
}

// Segment i as its turn reads it, read again whenever i is cut.
struct TurnSegment {
  Ends ends;
  SurePairSides sides{Floats{}};
  Floats firstEnd, secondEnd;  // each end point twice
  ExtentsMeeting meets{Extent{}};
  Extent extent;
  bool withinSharedEndBound;
  bool withinSureBound;
  bool horizontal, vertical, level;

  void read(const SegmentTable& table, int i) {
    ends = endsOf(table, i);
    extent = extentOfEnds(ends);
    meets = ExtentsMeeting(extent);
    withinSharedEndBound = withinBound(ends, kSharedEndBound);
    withinSureBound = withinBound(ends, kSureBound);
    sides = SurePairSides(Floats{ends.x1, ends.y1, ends.x2, ends.y2});
    firstEnd = Floats{ends.x1, ends.y1, ends.x1, ends.y1};
    secondEnd = Floats{ends.x2, ends.y2, ends.x2, ends.y2};
    horizontal = ends.y1 == ends.y2;
    vertical = ends.x1 == ends.x2;
    level = horizontal || vertical;
  }

  // sharesEnd(ends, b) for b's end points as (x1, y1, x2, y2).
  bool sharesEnd(Floats b) const {
    // Bits 0 and 1: b's first end point is i's first; 2 and 3: b's second is; 4 to 7 the same
    // with i's second end point.
    const unsigned equal = laneBits(b == firstEnd) | laneBits(b == secondEnd) << 4;
    return (equal & equal >> 1 & 0x55) != 0;
  }
};

// Whether the crossing test rejects segments a and b, whose extents meet, as both horizontal
// or both vertical, without failing. Two horizontal segments whose extents meet lie on one
// line y = c, so every y difference of the side tests is +0, every product has a zero factor
// and is +0, and neither side test rejects; within kSureBound no x difference overflows, so
// none fails, and the test rejects the pair as both horizontal. Likewise with x for two
// vertical ones. Such a pair ends in class 0 with meetFlag 0, as those surely apart do. Their side
// values being zero, no side test tells them, and many pieces of one line all meet by their
// extents. REQUIRES: both within kSureBound.
[[gnu::always_inline]] inline bool bothLevel(const TurnSegment& a, const Extent& b) {
  return (a.horizontal && b.minY == b.maxY) || (a.vertical && b.minX == b.maxX);
}

// Fewer segments than this after j are looked at one by one rather than searched for.
constexpr int kWalkRather = 256;

// The candidates of segment i after `after` for `reach`, but for those passed over for
// ending in a hub of i (told of in `passed`), and the last segment they were collected from
// (`after` itself when the few there are will be looked at one by one).
int collect(const ExtentIndex& index, int i, const Extent& reach, int after, int count,
            std::span<const std::int16_t>& candidates, PassedOver& passed) {
  if (count - after < kWalkRather) {
    candidates = {};
    passed = PassedOver{};
    return after;
  }
  candidates = index.search(reach, after, i, passed);
  return count;
}

}  // namespace

void splitAt(SegmentTable& table, const WorkValues& work, std::int16_t k) {
  const std::int16_t n = table.segmentCount;
  table.x2[n] = table.x2[k];
  table.y2[n] = table.y2[k];
  table.x1[n] = work.crossPoint.xi;
  table.y1[n] = work.crossPoint.yi;
  table.x2[k] = work.crossPoint.xi;
  table.y2[k] = work.crossPoint.yi;
}

void splitAllPlain(SegmentTable& table, WorkValues& work) {
  if (table.segmentCount < 2) return;
  std::int16_t i = 0;
  do {
    ++i;
    std::int16_t j = i;
    do {
      ++j;
      examinePair(table, work, i, j);
    } while (j != table.segmentCount);
  } while (i != table.segmentCount - 1);
}

// Within the turn of segment i only i, the current j and the pieces appended in the turn
// change. So the segments that existed when the turn's candidates were collected, and come
// after the current j, still have the extents they were collected with; as long as i's
// extent stays within the extent they were collected for (`reach`), those left out cannot
// meet i. When a cut takes i outside `reach` (the cut point is rounded, and can lie outside
// i's old extent), the rest are collected again. Pieces appended after the collection
// (`collected` marks the last segment it saw) are taken one by one, in index order.
//
// The collection also passes over the segments ending in a hub that i ends in: each shares an
// end point with i safely (as sharesEndSafely). A cut of i moves its second end point, so
// when some were passed over for sharing that one alone, the rest are collected again; i's
// first end point never moves.
//
// Pairs passed over leave no trace in the table. What they would leave in the work values
// and the call point is put back where it can be seen: pairClass before a pair that may stop
// (the stop keeps it), and the last pair's work values and the last call point at the end.
void splitAll(SegmentTable& table, WorkValues& work) {
  if (table.segmentCount < 2) return;
  if (!allFinite(table)) return splitAllPlain(table, work);

  ExtentIndex index(table);
  // A view of the index's buffer: the search that replaces it is the next collection.
  std::span<const std::int16_t> candidates;
  // The last pair classified or passed over as sharing an end point, and its class.
  int lastI = 0, lastJ = 0;
  PairClass lastClass = PairClass::kApart;
  // A pair passed over as sharing an end point after the last pair classified: the last to
  // set the call point, unless a classified pair follows.
  int pendingI = 0, pendingJ = 0;
  TurnSegment turn;
  // Whether a search has passed over pairs in a hub yet: until then, a pair not classified
  // that shares an end point was passed over one by one, and is the last pair seen.
  bool passedInHubs = false;
  int i = 0;
  do {
    ++i;
    const int turnStart = table.segmentCount;
    Extent reach = index.extent(i);
    turn.read(table, i);
    std::size_t nextCandidate = 0;
    PassedOver passed;
    int collected = collect(index, i, reach, i, table.segmentCount, candidates, passed);
    passedInHubs = passedInHubs || passed.highest != 0;
    int j = i;
    for (;;) {
      if (nextCandidate < candidates.size()) {
        j = candidates[nextCandidate++];
      } else {
        j = std::max(j + 1, collected + 1);
        if (j > table.segmentCount) break;
      }
      if (!turn.meets(index.extent(j))) continue;
      const Floats b = index.endLanes(j);
      if (turn.withinSharedEndBound && turn.sharesEnd(b) && index.withinSharedEndBoundAt(j)) {
        lastI = i, lastJ = j, lastClass = sharedEndClass(turn.ends, Ends{b[0], b[1], b[2], b[3]});
        pendingI = i, pendingJ = j;
        continue;
      }
      if (turn.withinSureBound && index.withinSureBoundAt(j)) {
        // A pair whose side values tell it apart (SurePairSides) ends in class 0 with
        // meetFlag 0 and cuts nothing, as one both level does; its only other trace is the
        // arithmetic call point.
        if ((turn.level && bothLevel(turn, index.extent(j))) || turn.sides.surelyApart(b)) {
          pendingI = i, pendingJ = j;
          continue;
        }
      }

      // The pair the plain pass reaches just before this one left pairClass and meetFlag (0
      // exactly for kApart); a stop in this pair's classification keeps them. Unless it was
      // classified, it cut nothing, so its two segments are as it found them: passed over in
      // a hub or one by one, it shares an end point safely, else its extents or its side
      // values kept it apart.
      const int beforeI = j > i + 1 ? i : i - 1;
      const int beforeJ = j > i + 1 ? j - 1 : turnStart;
      if (!(i == 1 && j == 2)) {
        if (lastI == beforeI && lastJ == beforeJ) {
          work.pairClass = lastClass;
        } else if (passedInHubs && sharesEndSafely(table, beforeI, beforeJ)) {
          work.pairClass = sharedEndClass(table, beforeI, beforeJ);
        } else {
          work.pairClass = PairClass::kApart;
        }
        work.meetFlag = work.pairClass == PairClass::kApart ? 0 : 1;
      }
      const int countBefore = table.segmentCount;
      examinePair(table, work, static_cast<std::int16_t>(i), static_cast<std::int16_t>(j));
      lastI = i, lastJ = j, lastClass = work.pairClass;
      pendingI = 0;
      if (table.segmentCount == countBefore) continue;

      const bool cutA = work.pairClass != PairClass::kEndsOnB;
      const bool cutB = work.pairClass != PairClass::kEndsOnA;
      for (int n = countBefore + 1; n <= table.segmentCount; ++n) index.insert(n);
      if (cutB) index.update(j);
      if (cutA) {
        index.update(i);
        turn.read(table, i);
        if (!extentContains(reach, index.extent(i)) || passed.onSecondEnd) {
          reach = index.extent(i);
          nextCandidate = 0;
          collected = collect(index, i, reach, j, table.segmentCount, candidates, passed);
          passedInHubs = passedInHubs || passed.highest != 0;
        }
      }
    }
    // The pairs passed over in hubs by the collection in force come after the last cut of i;
    // the last of them may be the last pair of the turn past the extent steps.
    if (passed.highest > (lastI == i ? lastJ : 0) &&
        passed.highest > (pendingI == i ? pendingJ : 0)) {
      pendingI = i, pendingJ = passed.highest;
    }
  } while (i != table.segmentCount - 1);

  // Nothing was cut since the pending pair, so classifying it again sets the call point it
  // set in the plain pass, and cuts nothing.
  if (pendingI != 0) {
    examinePair(table, work, static_cast<std::int16_t>(pendingI),
                static_cast<std::int16_t>(pendingJ));
  }
  // The plain pass's last pair is (count - 1, count), and the work values keep it. Passed
  // over for its extents, classifying it now computes nothing; sharing an end point, it
  // cuts nothing and cannot fail.
  const int n = table.segmentCount;
  if (pendingI != n - 1 || pendingJ != n) {
    examinePair(table, work, static_cast<std::int16_t>(n - 1), static_cast<std::int16_t>(n));
  }
}

}  // namespace meridot
