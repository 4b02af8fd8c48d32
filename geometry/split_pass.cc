#include "geometry/split_pass.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstring>
#include <span>
#include <type_traits>
#include <vector>

#include "frame/code_location.h"
#include "geometry/classify_pair.h"
#include "geometry/extent_index.h"
#include "geometry/float_lanes.h"
#include "geometry/processor_clones.h"
#include "geometry/side_sign.h"

namespace meridot {
namespace {

constexpr CodeLocation kAppendPieceOfA{code_segment::kSplitPass, 1};
constexpr CodeLocation kAppendPieceOfB{code_segment::kSplitPass, 2};

// Written at once: the crossing test reads the four values at once (endLanes), and a read
// of them all from four separate writes just before would wait for the writes to reach memory.
void load(const SegmentTable& table, std::int16_t k, WorkSegment& into) {
  static_assert(sizeof(WorkSegment) == sizeof(Ints) && std::is_trivially_copyable_v<WorkSegment>);
  const Ints values = {
      static_cast<std::int32_t>(table.x1[k].bits()), static_cast<std::int32_t>(table.y1[k].bits()),
      static_cast<std::int32_t>(table.x2[k].bits()), static_cast<std::int32_t>(table.y2[k].bits())};
  std::memcpy(static_cast<void*>(&into), &values, sizeof into);
}

// Whether no coordinate of the table has exponent field 255: the index cannot place one.
[[maybe_unused]] bool allFinite(const SegmentTable& table) {
  for (int k = 1; k <= table.segmentCount; ++k) {
    for (const Single v : {table.x1[k], table.y1[k], table.x2[k], table.y2[k]}) {
      if (v.exponentField() == 0xFF) return false;
    }
  }
  return true;
}

// --- The test of one pair --------------------------------------------------------------------
//
// The pass examines a pair (examinePair) unless it can tell from the index, cheaply, that
// examining it would cut nothing and could not stop the run: then the pair leaves no trace
// that the pass promises, and is passed over. TurnSegment::passesOver makes those rejects.

// Segment i as its turn reads it, read again whenever i is cut, and the rejects of its pairs.
class TurnSegment {
 public:
  TurnSegment(const ExtentIndex& index, int i) { read(index, i); }

  // Segment i as the index holds it, which is as the table holds it: the index learns of
  // every change before the turn reads i again. Its end points and extent are the exact
  // values (endsOf, extentOfEnds), and it lies within a bound when all four magnitudes do.
  void read(const ExtentIndex& index, int i) {
    const Floats ends = index.endLanes(i);  // x1, y1, x2, y2
    meets_ = ExtentsMeeting(index.extent(i));
    withinSharedEndBound_ = index.withinSharedEndBoundAt(i);
    withinSureBound_ = index.withinSureBoundAt(i);
    sides_ = SurePairSides(ends);
    firstEnd_ = __builtin_shufflevector(ends, ends, 0, 1, 0, 1);
    secondEnd_ = __builtin_shufflevector(ends, ends, 2, 3, 2, 3);
    // Bit 0: x1 equals x2; bit 1: y1 equals y2.
    const unsigned equal = laneBits(ends == __builtin_shufflevector(ends, ends, 2, 3, 0, 1));
    horizontal_ = (equal & 2) != 0;
    vertical_ = (equal & 1) != 0;
    level_ = (equal & 3) != 0;
  }

  // Whether the pair of this segment with segment j, as the index holds j, surely cuts
  // nothing and cannot fail, by the first of these that holds: the extents do not meet (the
  // crossing test rejects the pair before it computes anything); the two share an end point
  // within kSharedEndBound; both lie within kSureBound and are both horizontal or both
  // vertical, or their side values keep them apart.
  [[gnu::always_inline]] bool passesOver(const ExtentIndex& index, int j) const {
    const Extent& e = index.extent(j);
    if (!meets_(e)) return true;
    const Floats b = index.endLanes(j);
    if (withinSharedEndBound_ && sharesEnd(b) && index.withinSharedEndBoundAt(j)) return true;
    if (withinSureBound_ && index.withinSureBoundAt(j)) {
      return (level_ && bothLevel(e)) || sides_.surelyApart(b);
    }
    return false;
  }

  // Whether this segment, i, and segment j, which passesOver did not pass over, are a horizontal
  // and a vertical one that cross inside both, as classifySquareCrossing requires: both within
  // kSureBound, each one's line strictly between the other's end points (so neither is a
  // point), the horizontal one's x 2^-126 or more apart. The grid's pairs that cut are mostly
  // such pairs, and their classification is then known without its arithmetic.
  [[gnu::always_inline]] bool crossesSquarely(const ExtentIndex& index, int i, int j) const {
    if (horizontal_ == vertical_ || !withinSureBound_ || !index.withinSureBoundAt(j)) {
      return false;
    }
    const Extent& e = index.extent(j);
    const Extent& a = index.extent(i);
    if (horizontal_) {
      return e.minX == e.maxX && a.minX < e.minX && e.minX < a.maxX && e.minY < a.minY &&
             a.minY < e.maxY && xApart(a.minX, a.maxX);
    }
    return e.minY == e.maxY && a.minY < e.minY && e.minY < a.maxY && e.minX < a.minX &&
           a.minX < e.maxX && xApart(e.minX, e.maxX);
  }

 private:
  // Whether two x coordinates lie 2^-126 or more apart (in double, their difference is exact
  // below that).
  static bool xApart(float low, float high) {
    return static_cast<double>(high) - static_cast<double>(low) >= 0x1p-126;
  }

  // Whether this segment and b share an end point (equal values, as the classification
  // compares them), b's end points as (x1, y1, x2, y2). While no coordinate of either exceeds
  // 2^62 in magnitude, such a pair cannot be cut and cannot fail: with a shared end point one
  // of the crossing test's side values c1, c2 is exactly +0 (both its products have a zero
  // factor, or they are the same rounded product with opposite signs, since rounding, the
  // exponent rule and the zero rules are symmetric under negation), likewise one of d1, d2,
  // so neither test rejects and their products are +0; below 2^62 no difference, product or
  // sum of the side values can overflow. The pair then ends in class 0 (both horizontal or
  // both vertical) or class 1, and cuts nothing.
  [[gnu::always_inline]] bool sharesEnd(Floats b) const {
    // Bits 0 and 1: b's first end point is i's first; 2 and 3: b's second is; 4 to 7 the same
    // with i's second end point.
    const unsigned equal = laneBits(b == firstEnd_) | laneBits(b == secondEnd_) << 4;
    return (equal & equal >> 1 & 0x55) != 0;
  }

  // Whether this segment and b, whose extents meet, are both horizontal or both vertical, so
  // that the crossing test rejects them without failing. Two horizontal segments whose
  // extents meet lie on one line y = c, so every y difference of the side tests is +0, every
  // product has a zero factor and is +0, and neither side test rejects; within kSureBound no
  // x difference overflows, so none fails, and the test rejects the pair as both horizontal.
  // Likewise with x for two vertical ones. Such a pair ends in class 0 and cuts nothing, as
  // one whose side values keep it apart does (SurePairSides: the crossing test rejects it at
  // a side test, without failing). Their side values being zero, no side test tells them,
  // and many pieces of one line all meet by their extents. REQUIRES: both within kSureBound.
  [[gnu::always_inline]] bool bothLevel(const Extent& b) const {
    return (horizontal_ && b.minY == b.maxY) || (vertical_ && b.minX == b.maxX);
  }

  ExtentsMeeting meets_{Extent{}};
  SurePairSides sides_{Floats{}};
  Floats firstEnd_, secondEnd_;  // each end point twice
  bool withinSharedEndBound_;
  bool withinSureBound_;
  bool horizontal_, vertical_, level_;
};

// --- The collection of candidates ------------------------------------------------------------
//
// Within the turn of segment i only i, the current j and the pieces appended in the turn
// change. So the segments that existed when the turn's candidates were collected, and come
// after the current j, still have the extents they were collected with; as long as i's
// extent stays within the extent they were collected for (the reach), those left out cannot
// meet i. When a cut takes i outside the reach (the cut point is rounded, and can lie outside
// i's old extent), the rest are collected again. Pieces appended after the collection are
// taken one by one, in index order.
//
// The collection also passes over the segments ending in a hub that i ends in: each shares an
// end point with i within kSharedEndBound, so its pair cuts nothing and cannot fail
// (TurnSegment::sharesEnd). A cut of i moves its second end point, so when some were passed
// over for sharing that one alone, the rest are collected again; i's first end point never
// moves.

// Fewer segments than this after j are looked at one by one rather than searched for: the
// first test of a pair, of the extents, costs less than a twentieth of a search (at 256, every
// family's whole run took 0.5 to 3 million instructions more; 16 and 32 were no better).
constexpr int kWalkRather = 64;

// Consecutive turns whose segments lie close together share one search: for the union of
// their extents, after the first of them. Near a hub, searches walk its lists, which are long,
// and one search walks them for several turns (star's fast pass took 7% less time). Elsewhere
// the turns of the pieces cut at one point follow one another and lie side by side, and a
// search for them all costs less than one each (long's and grid's fast pass 8% less time at
// 30,000, short's 5%, long and grid 6% fewer instructions; the clusters' within 2% at 30,000
// and 4% more at 10,000).
// While the tree holds long segments, turns share only near a hub: a shared search passes
// over none of the tree's groups by side (hatching, fans, bundles and stacked rows took 2 to
// 4% more instructions when shared everywhere).
//
// A find holds while no segment after the last one retired has changed to an extent not
// within its extent before (ExtentIndex::grownCount; cuts mostly shorten segments, but a
// rounded cut point can lie outside). At the turn of a later one, every segment after it
// that was indexed at the search then holds an extent within the one it had, and so does
// the turn's segment, which lay within the union: every such segment whose extent meets the
// turn's own now met the union then, and was found. The turn takes those whose extents meet
// its own now (as a collection for its own extent would find them), then every segment
// appended since the search, one by one, and follows its cuts as after such a collection.
// The shared search passes over nothing for ending in a hub or lying on one side of a line:
// those rules hold for the searching segment only. Segments kept in a hub search alone,
// passing over their hub's lists.
//
// At most kShareMost turns share a search, their union spanning at most kShareSpan finest
// columns and rows (star's whole run took 3% more instructions at a span of 1, 1% more at 3;
// 16 turns did no better than 8; away from hubs, a span of 1 cost long and grid 6 to 8% more
// instructions, and one of 3 the clusters 17% more). A span of 3 saves the grid of lines 6%
// of its time at 10,000 and costs the clusters 32%, whose shared searches then found 13.5
// segments a turn to the grid's 2.8: taken only where the cells are even, short random segments
// took 4 to 8% more time, the fans 3 to 4% and the hatching 4%; only while the turns' segments are
// horizontal or vertical, the grid 3% more at 30,000; only for unions of eight turns, or while
// the last shared search found at most 3 to 6 segments a turn, the clusters 5 to 12% more.
constexpr int kShareMost = 8;
constexpr int kShareSpan = 2;

class SharedSearch {
 public:
  // Whether the last shared search holds the candidates of segment i's turn.
  bool holds(const ExtentIndex& index, int i) const {
    return first_ <= i && i <= last_ && index.grownCount() == grown_;
  }
  // The count at the search: the segments after it were appended since.
  int countAtSearch() const { return count_; }

  // A shared search for the turns of i and of the segments after it that lie close to it;
  // false, and no search, if no segment after i lies close, or the tree holds long segments
  // and the union of their extents meets no hub's reach.
  [[gnu::always_inline]] bool search(const ExtentIndex& index, int i, int count) {
    const bool nearHubsOnly = index.longCount() != 0;
    if (index.inHub(i) || (nearHubsOnly && index.hubCount() == 0)) return false;
    Extent reach = index.extent(i);
    ExtentIndex::FinestCells cells = index.finestCells(i);
    int last = i;
    for (int k = i + 1; k < i + kShareMost && k < count; ++k) {
      if (index.inHub(k)) break;
      const ExtentIndex::FinestCells joined = cells.joined(index.finestCells(k));
      if (joined.span() > kShareSpan) break;
      const Extent& e = index.extent(k);
      reach = {std::min(reach.minX, e.minX), std::max(reach.maxX, e.maxX),
               std::min(reach.minY, e.minY), std::max(reach.maxY, e.maxY)};
      cells = joined;
      last = k;
    }
    if (last == i || (nearHubsOnly && !index.meetsHubs(reach))) return false;
    PassedOver passed;
    const std::span<const std::int16_t> found = index.search(reach, cells, i, 0, passed);
    found_.assign(found.begin(), found.end());
    first_ = i, last_ = last, count_ = count, grown_ = index.grownCount();
    at_ = 0;
    return true;
  }

  // The segments after i that the shared search found and whose extent meets i's now, in
  // increasing order. REQUIRES: holds(index, i).
  std::span<const std::int16_t> candidatesOf(const ExtentIndex& index, int i) {
    while (at_ < found_.size() && found_[at_] <= i) ++at_;
    if (turn_.size() < found_.size()) turn_.resize(found_.size());
    const ExtentsMeeting meets(index.extent(i));
    std::int16_t* end = turn_.data();
    for (std::size_t n = at_; n < found_.size(); ++n) {
      *end = found_[n];
      end += meets.countOf(index.extent(found_[n]));
    }
    return {turn_.data(), static_cast<std::size_t>(end - turn_.data())};
  }

 private:
  std::vector<std::int16_t> found_, turn_;
  std::size_t at_ = 0;
  int first_ = 0, last_ = -1, count_ = 0, grown_ = 0;
};

// The segments after i that the turn of segment i looks at, in increasing order: those the
// last collection found, then every segment after the last one it saw.
class TurnCandidates {
 public:
  // The candidates after segment i, for i's extent as the index holds it.
  [[gnu::always_inline]] TurnCandidates(const ExtentIndex& index, SharedSearch& shared, int i,
                                        int count) {
    if (count - i >= kWalkRather && (shared.holds(index, i) || shared.search(index, i, count))) {
      reach_ = index.extent(i);
      const std::span<const std::int16_t> found = shared.candidatesOf(index, i);
      at_ = found.data();
      end_ = at_ + found.size();
      collected_ = shared.countAtSearch();
      return;
    }
    collect(index, i, i, count, true);
  }

  // The candidate after j (the last one looked at), 0 when none is left up to `count`.
  [[gnu::always_inline]] int next(int j, int count) {
    if (at_ != end_) return *at_++;
    const int k = std::max(j + 1, collected_ + 1);
    return k <= count ? k : 0;
  }

  // Segment i was cut in its pair with j, and the index holds its new extent: the segments
  // after j are collected again when that extent leaves the reach, when some were passed
  // over for ending in the hub of i's second end point alone, or for lying surely on one side
  // of i's line (which the cut moved), but for hub lists and cells that still lie surely on
  // one side of the new line (ExtentIndex::stillAside). Within the turn no segment the search
  // left out of those lists changes: only i, the candidates looked at, and the pieces
  // appended, which are taken one by one.
  void followCutOf(const ExtentIndex& index, int i, int j, int count) {
    if (!extentContains(reach_, index.extent(i)) || passed_.onSecondEnd || passed_.bySide ||
        !index.stillAside(passed_, i)) {
      collect(index, i, j, count, false);
    }
  }

 private:
  // The candidates of segment i after `after`: all of them when there are few, else those
  // whose extent meets i's, but for those passed over in a hub. `unchanged` when i has not
  // changed since its turn began: the index then still holds its finest cells.
  void collect(const ExtentIndex& index, int i, int after, int count, bool unchanged) {
    reach_ = index.extent(i);
    if (count - after < kWalkRather) {
      at_ = end_ = nullptr;
      passed_ = PassedOver{};
      collected_ = after;
      return;
    }
    const ExtentIndex::FinestCells cells =
        unchanged && !index.inHub(i) ? index.finestCells(i) : index.finestCellsOf(reach_);
    const std::span<const std::int16_t> found = index.search(reach_, cells, after, i, passed_);
    at_ = found.data();
    end_ = at_ + found.size();
    collected_ = count;
  }

  Extent reach_;
  // The candidates not yet looked at, in a view of the index's buffer: the search that
  // replaces it is the next collection.
  const std::int16_t* at_ = nullptr;
  const std::int16_t* end_ = nullptr;
  int collected_ = 0;  // the last segment the collection saw
  PassedOver passed_;
};

// The cuts of a crossing: i, then j, at the same crossPoint, each piece appended first.
inline void cutBoth(SegmentTable& table, const WorkValues& work, std::int16_t i, std::int16_t j) {
  table.append(kAppendPieceOfA);
  splitAt(table, work, i);
  table.append(kAppendPieceOfB);
  splitAt(table, work, j);
}

// examinePair for a pair that TurnSegment::crossesSquarely: the same work values, call point
// and cuts (classifySquareCrossing).
PairClass examineSquareCrossing(SegmentTable& table, WorkValues& work, std::int16_t i,
                                std::int16_t j) {
  load(table, i, work.segA);
  load(table, j, work.segB);
  classifySquareCrossing(work);
  cutBoth(table, work, i, j);
  return PairClass::kCrossing;
}

// The pair of segment i, whose turn it is, with j, which it did not pass over: examined, as a
// square crossing where it is one. Out of the turn's loop, which holds fewer values so.
[[gnu::noinline]] PairClass examineFound(SegmentTable& table, WorkValues& work,
                                         const ExtentIndex& index, const TurnSegment& segment,
                                         int i, int j) {
  const auto a = static_cast<std::int16_t>(i), b = static_cast<std::int16_t>(j);
  return segment.crossesSquarely(index, i, j) ? examineSquareCrossing(table, work, a, b)
                                              : examinePair(table, work, a, b);
}

// --- The walk over the pairs -----------------------------------------------------------------

// The index learns of the cuts of the pair (i, j) of class `pairClass`, which appended the
// segments after `countBefore`; i's turn reads i again and its candidates follow the cut.
[[gnu::always_inline]] inline void followCuts(const SegmentTable& table, ExtentIndex& index,
                                              TurnSegment& segment, TurnCandidates& candidates,
                                              int i, int j, PairClass pairClass, int countBefore) {
  for (int n = countBefore + 1; n <= table.segmentCount; ++n) index.insert(n);
  if (pairClass != PairClass::kEndsOnA) index.update(j);
  if (pairClass != PairClass::kEndsOnB) {
    index.update(i);
    segment.read(index, i);
    candidates.followCutOf(index, i, j, table.segmentCount);
  }
}

// The turn of segment i: its pairs with j = i + 1, ... up to the count as it grows, in that
// order, each passed over or examined with the table as the plain pass finds it.
[[gnu::always_inline]] inline void walkTurn(SegmentTable& table, WorkValues& work,
                                            ExtentIndex& index, SharedSearch& shared, int i) {
  // From this turn on, only segments after i are looked for and change.
  index.retire(i);
  TurnSegment segment(index, i);
  TurnCandidates candidates(index, shared, i, table.segmentCount);
  for (int j = candidates.next(i, table.segmentCount); j != 0;
       j = candidates.next(j, table.segmentCount)) {
    if (segment.passesOver(index, j)) continue;
    const int countBefore = table.segmentCount;
    const PairClass pairClass = examineFound(table, work, index, segment, i, j);
    if (table.segmentCount != countBefore) {
      followCuts(table, index, segment, candidates, i, j, pairClass, countBefore);
    }
  }
}

}  // namespace

PairClass examinePair(SegmentTable& table, WorkValues& work, std::int16_t i, std::int16_t j) {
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
      cutBoth(table, work, i, j);
      break;
    case PairClass::kApart:
    case PairClass::kSharedEnd:
      break;
  }
  return work.pairClass;
}

void splitAt(SegmentTable& table, const WorkValues& work, std::int16_t k) {
  const std::int16_t n = table.segmentCount;
  table.x2[n] = table.x2[k];
  table.y2[n] = table.y2[k];
  table.x1[n] = work.crossPoint.xi;
  table.y1[n] = work.crossPoint.yi;
  table.x2[k] = work.crossPoint.xi;
  table.y2[k] = work.crossPoint.yi;
}

// The outer loop of the plain pass, i from 1 until it equals the count minus 1; each turn
// passes over the pairs that cannot change the table or stop the run (the rejects of
// TurnSegment and the collection of TurnCandidates) and examines the others in order.
// Compiled for two processor levels (MERIDOT_PROCESSOR_CLONES), each with the whole turn in
// it: walkTurn, TurnCandidates' constructor, the shared search and followCuts are always
// inlined, which the compiler otherwise leaves out of the clones (a call for each turn, and
// the segments apart's whole run took 2.5% more instructions).
MERIDOT_PROCESSOR_CLONES void splitAll(SegmentTable& table, WorkValues& work) {
  if (table.segmentCount < 2) return;
  assert(allFinite(table));
  ExtentIndex index(table);
  SharedSearch shared;
  int i = 0;
  do {
    ++i;
    walkTurn(table, work, index, shared, i);
  } while (i != table.segmentCount - 1);
}

}  // namespace meridot
