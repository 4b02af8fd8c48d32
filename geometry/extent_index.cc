#include "geometry/extent_index.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "geometry/float_lanes.h"
#include "geometry/processor_clones.h"
#include "geometry/side_sign.h"
#include "geometry/work_segment_lanes.h"

namespace meridot {

ExtentIndex::ExtentIndex(const SegmentTable& table) : table_(table) {
  indexed_ = table.segmentCount;
  build(1);
  // A sample of the segments as read, for the cells of the builds to come: the first of the
  // samples that a build takes, up to kReadSamples.
  const std::size_t samples =
      std::min<std::size_t>(static_cast<std::size_t>(indexed_), kReadSamples);
  readSample_.reserve(samples);
  for (std::size_t m = 0; m < samples; ++m) readSample_.push_back(extents_[sampled(m, indexed_)]);
}

void ExtentIndex::build(int firstUnread) {
  // Hubs may come or go: counted as a change that leaves the extents before.
  ++grown_;
  ++builds_;
  builtFor_ = std::max(indexed_ - retired_, 1);
  const std::size_t slots = static_cast<std::size_t>(indexed_) + 1;
  // Each segment's extent, shape and finest cells are written below before anything reads
  // them; the links and places start cleared.
  extents_.resize(slots);
  shapes_.resize(slots);
  finest_.resize(slots);
  extents_[0] = Extent{}, shapes_[0] = 0, finest_[0] = FinestCells{};
  next_.assign(slots, 0);
  prev_.assign(slots, 0);
  cell_.assign(slots, 0);
  level_.assign(slots, 0);

  // The extents not yet read, and the union of all, as the lane-wise minimum of their negated
  // lanes, taken in two halves so that no minimum waits on the one just before. The index
  // read every segment before firstUnread as it was inserted or last changed.
  for (int k = firstUnread; k <= indexed_; ++k) read(k);
  Floats united[2] = {Floats{} + INFINITY, Floats{} + INFINITY};
  for (int k = 1; k <= indexed_; ++k) {
    Floats& half = united[k & 1];
    const Floats lanes = ExtentsMeeting::negatedLanes(extents_[k]);
    half = half < lanes ? half : lanes;
  }

  // A quarter to one cell per segment that searches still look for (after the last one
  // retired) on the finest level: with twice as many cells, the short, long and grid
  // benchmarks ran slower and the others no faster. The retired ones lie at the ends of the
  // lists, past every search's stop, and cost a search nothing; sized for all segments, the
  // grids of the families that cut much were too fine for the few left to look for (lines
  // and long random segments took 4 to 13% more instructions from 9,000 segments on, the
  // builds included).
  int side = 1;
  while (side * side * 4 < builtFor_) side *= 2;
  // At most 128 for the table's 32,767 segments: a column or row fits a FinestCells byte.
  assert(side <= 256);
  levels_.clear();
  int cells = 0;
  for (int s = side;; s /= 2) {
    levels_.push_back({s, cells});
    cells += s * s;
    if (s == 1) break;
  }
  // The finest level's columns and rows (GridAxis), judged on a sample of about 8 segments a
  // column (sampled).
  const std::size_t samples =
      std::min<std::size_t>(static_cast<std::size_t>(indexed_), 8 * static_cast<std::size_t>(side));
  std::vector<float> middleX, middleY;
  for (std::size_t m = 0; m < samples; ++m) {
    const Extent& e = extents_[sampled(m, indexed_)];
    middleX.push_back(middleOf(e.minX, e.maxX));
    middleY.push_back(middleOf(e.minY, e.maxY));
  }
  const Floats all = united[0] < united[1] ? united[0] : united[1];
  const bool none = indexed_ == 0;
  const double minX = none ? 0 : all[0], maxX = none ? 0 : -all[1];
  const double minY = none ? 0 : all[2], maxY = none ? 0 : -all[3];
  if (middleX.empty()) middleX.push_back(0), middleY.push_back(0);
  columns_ = GridAxis(side, std::move(middleX), minX, maxX);
  rows_ = GridAxis(side, std::move(middleY), minY, maxY);
  // Cells that follow the middles of the table as it stands suit the pieces cut later only if
  // they suit the segments as read: the pieces lie along those, while the table's middles
  // crowd where the first turns cut. The grid of lines had columns that followed the pieces of
  // its first verticals and the middles of the long remainders of its horizontals at its
  // second build; even ones took 6% fewer instructions at 30,000 segments. Judged by the
  // segments as read that are narrow along the axis (at most four even cells wide), which the
  // finest levels hold: a long one's middle tells little of where its pieces go.
  if (columns_.fitted() || rows_.fitted()) {
    const std::size_t readSamples = std::min(readSample_.size(), samples);
    const double narrowWidth = 4 * (maxX - minX) / side, narrowHeight = 4 * (maxY - minY) / side;
    std::vector<float> narrowX, narrowY;
    for (std::size_t m = 0; m < readSamples; ++m) {
      const Extent& e = readSample_[m];
      if (double{e.maxX} - e.minX <= narrowWidth) narrowX.push_back(middleOf(e.minX, e.maxX));
      if (double{e.maxY} - e.minY <= narrowHeight) narrowY.push_back(middleOf(e.minY, e.maxY));
    }
    // Too few to tell: the middles' judgement stands.
    const std::size_t fewest = static_cast<std::size_t>(side);
    if (narrowX.size() >= fewest) columns_.evenUnlessFitsBetter(narrowX);
    if (narrowY.size() >= fewest) rows_.evenUnlessFitsBetter(narrowY);
  }
  findHubs();
  hubFirst_ = cells;
  // For the table's 32,767 segments at most, the grid has 21,845 cells and the hubs 512
  // lists: a list's number fits 16 bits, as a segment's index does.
  // Four heads past the last list, which a search reads with the last cells of a row four at
  // a time and leaves out.
  heads_.assign(static_cast<std::size_t>(cells) + hubs_.size() * kSectors + kHeadsRead, 0);
  assert(heads_.size() <= static_cast<std::size_t>(SegmentTable::kCapacity));
  // The cells' bounds, widened as the segments are placed; dropped below if the tree takes
  // segments.
  cellReach_.assign(static_cast<std::size_t>(hubFirst_), Floats{} + INFINITY);
  // Every segment after the last one retired goes to the grid or a hub; when enough of them
  // lie on the long levels, those move to the tree. The retired ones go to no list: no later
  // search looks for them, and the index keeps only their extents and shapes, which the
  // split pass reads for the segment of the turn.
  const int longLevel = std::max(static_cast<int>(levels_.size()) - 1 - kLongLevels, 1);
  int longOnes = 0;
  for (int k = 1; k <= std::min(retired_, indexed_); ++k) level_[k] = kNotPlaced;
  for (int k = retired_ + 1; k <= indexed_; ++k) {
    place(k);
    longOnes += level_[k] >= longLevel;
  }
  std::vector<std::pair<std::int16_t, Ends>> held;
  if (longOnes >= kLongFrom) {
    held.reserve(static_cast<std::size_t>(longOnes));
    for (int k = 1; k <= indexed_; ++k) {
      if (level_[k] < longLevel) continue;
      unlink(k);
      --levels_[static_cast<std::size_t>(level_[k])].population;
      level_[k] = kInTree;
      held.emplace_back(static_cast<std::int16_t>(k), endsOf(table_, k));
    }
  }
  long_.build(std::move(held), indexed_);
  // The cells' bounds cost 16 bytes a cell, and the tree's groups already bound its segments:
  // the cells keep them only once the tree holds none.
  if (long_.size() != 0) cellReach_ = std::vector<Floats>();  // its memory released
}

// Each cell's reach from the segments it holds, all but the retired ones (no search looks for
// them).
void ExtentIndex::keepCellReaches() {
  cellReach_.assign(static_cast<std::size_t>(hubFirst_), Floats{} + INFINITY);
  for (int k = 1; k <= indexed_; ++k) {
    if (level_[k] >= 0) widenCell(k, cell_[k]);
  }
}

namespace {

// Which of the four extents of `reaches` from `at` on meet the extent whose maxX, -minX,
// maxY and -minY are in `bound`, as bits.
template <typename Reaches>
[[gnu::always_inline]] inline unsigned meetingBits(const Reaches& reaches, std::size_t at,
                                                   const Floats bound[4]) {
  Floats minX, negatedMaxX, minY, negatedMaxY;
  std::memcpy(&minX, &reaches.minX[at], sizeof minX);
  std::memcpy(&negatedMaxX, &reaches.negatedMaxX[at], sizeof negatedMaxX);
  std::memcpy(&minY, &reaches.minY[at], sizeof minY);
  std::memcpy(&negatedMaxY, &reaches.negatedMaxY[at], sizeof negatedMaxY);
  return laneBits((minX <= bound[0]) & (negatedMaxX <= bound[1]) & (minY <= bound[2]) &
                  (negatedMaxY <= bound[3]));
}

// A hash of a point, the same for all points equal in value (+0 for -0); its high bits are
// the slot of the point in a table of a power of two slots (slotOf). Each product carries
// every bit of its factor into its high bits: whole numbers, whose low bits are all zero,
// still spread.
std::uint64_t pointHash(float x, float y) {
  const std::uint64_t h =
      std::uint64_t{std::bit_cast<std::uint32_t>(x + 0.0f)} * 0x9E3779B97F4A7C15ull ^
      std::bit_cast<std::uint32_t>(y + 0.0f);
  return h * 0xC2B2AE3D27D4EB4Full;
}

// A bit of 64 for a coordinate, the same for all values equal to it (+0 for -0).
std::uint64_t coordinateBit(float v) {
  return std::uint64_t{1} << (std::bit_cast<std::uint32_t>(v + 0.0f) * 0x9E3779B1u >> 26);
}

// Which of the four lists from `heads` on hold a segment after `after` (their heads, the
// highest segment of each, are after it), as bits, lane 0 lowest.
[[gnu::always_inline]] inline unsigned laterOfFour(const std::int16_t* heads, int after) {
  using Heads = std::int16_t __attribute__((vector_size(8)));
  Heads four;
  std::memcpy(&four, heads, sizeof four);
  const Heads later = four > (Heads{} + static_cast<std::int16_t>(after));
  std::uint64_t bits;
  std::memcpy(&bits, &later, sizeof bits);
  return static_cast<unsigned>((bits & 1) | (bits >> 15 & 2) | (bits >> 30 & 4) | (bits >> 45 & 8));
}

// The slot of a hash in a table of 2^bits slots.
std::size_t slotOf(std::uint64_t hash, int bits) {
  return static_cast<std::size_t>(hash >> (64 - bits));
}

}  // namespace

void ExtentIndex::findHubs() {
  clearHubs();
  // The sampled end points counted by their hash in a table of about sixteen slots per
  // point. Points of one hash share a count, and now and then all of the few segments that
  // end in a point are sampled: such a point is dropped once the segments ending in each are
  // counted.
  int slotBits = 1;
  while ((std::size_t{1} << slotBits) < 4 * static_cast<std::size_t>(indexed_)) ++slotBits;
  std::vector<std::uint8_t> counts(std::size_t{1} << slotBits, 0);
  for (int k = 1; k <= indexed_; k += kHubSample) {
    if (!withinSharedEndBoundAt(k)) continue;
    const float ends[2][2] = {{table_.x1[k].toFloat(), table_.y1[k].toFloat()},
                              {table_.x2[k].toFloat(), table_.y2[k].toFloat()}};
    for (const auto& p : ends) {
      std::uint8_t& count = counts[slotOf(pointHash(p[0], p[1]), slotBits)];
      if (count < kHubSampled - 1) {
        ++count;
        continue;
      }
      if (static_cast<int>(hubs_.size()) < kMostHubs && hubAt(p[0], p[1]) < 0) {
        addHub(p[0], p[1]);
      }
    }
  }
  if (hubs_.empty()) return;
  // The segments that end in each, as hubOf finds them; those in which fewer than kHubLeast
  // end are no hubs after all.
  std::vector<int> members(hubs_.size(), 0);
  for (int k = 1; k <= indexed_; ++k) {
    if (const int h = hubOf(k); h >= 0) ++members[static_cast<std::size_t>(h)];
  }
  if (std::ranges::all_of(members, [](int m) { return m >= kHubLeast; })) return;
  const std::vector<Hub> found = std::move(hubs_);
  clearHubs();
  for (std::size_t h = 0; h < found.size(); ++h) {
    if (members[h] >= kHubLeast) addHub(found[h].x, found[h].y);
  }
}

void ExtentIndex::clearHubs() {
  hubs_.clear();
  hubReach_.clear();
  sectorReach_.clear();
  hubSlots_.fill(-1);
  hubXBits_ = hubYBits_ = 0;
}

void ExtentIndex::addHub(float x, float y) {
  std::size_t slot = slotOf(pointHash(x, y), kHubSlotBits);
  while (hubSlots_[slot] >= 0) slot = (slot + 1) & (kHubSlots - 1);
  hubSlots_[slot] = static_cast<std::int8_t>(hubs_.size());
  Hub& hub = hubs_.emplace_back();
  hub.x = x, hub.y = y;
  hubXBits_ |= coordinateBit(x);
  hubYBits_ |= coordinateBit(y);
  const Extent point{x, x, y, y};
  const std::size_t h = hubs_.size() - 1;
  hubReach_.widen(h, point);
  for (std::size_t s = 0; s < kSectors; ++s) sectorReach_.widen(h * kSectors + s, point);
}

int ExtentIndex::hubAt(float x, float y) const {
  // A hub equal to (x, y) in value has set the bits of x and of y.
  if ((hubXBits_ & coordinateBit(x)) == 0 || (hubYBits_ & coordinateBit(y)) == 0) return -1;
  for (std::size_t slot = slotOf(pointHash(x, y), kHubSlotBits);;
       slot = (slot + 1) & (kHubSlots - 1)) {
    const int h = hubSlots_[slot];
    if (h < 0 ||
        (hubs_[static_cast<std::size_t>(h)].x == x && hubs_[static_cast<std::size_t>(h)].y == y)) {
      return h;
    }
  }
}

int ExtentIndex::hubOf(int k) const {
  if (hubs_.empty() || !withinSharedEndBoundAt(k)) return -1;
  const Floats ends = endLanes(k);  // the table's values: read(k) came first
  const int first = hubAt(ends[0], ends[1]);
  return first >= 0 ? first : hubAt(ends[2], ends[3]);
}

int ExtentIndex::sectorOf(int h, int k) const {
  const Hub& hub = hubs_[h];
  const bool firstInHub = table_.x1[k].toFloat() == hub.x && table_.y1[k].toFloat() == hub.y;
  const float dx = (firstInHub ? table_.x2[k] : table_.x1[k]).toFloat() - hub.x;
  const float dy = (firstInHub ? table_.y2[k] : table_.y1[k]).toFloat() - hub.y;
  // The octant, then its half nearer an axis (tan 22.5 degrees is 0.41421356).
  const float ax = std::fabs(dx), ay = std::fabs(dy);
  return (dx < 0 ? 4 : 0) + (dy < 0 ? 2 : 0) + (ax < ay ? 1 : 0) +
         (std::min(ax, ay) < 0.41421356f * std::max(ax, ay) ? 8 : 0);
}

// The extent and shape in four lanes, as the end points' exact values give it: (x1, y1, x2, y2)
// with every value of exponent field 0 made +0 (as Single::toFloat makes it); the extent's minima
// as std::min takes them (the second value when it is less, else the first), the maxima
// likewise; x1 > x2 and y1 > y2 as the shape's first two bits; and the bounds as the largest
// magnitude, since -b <= minX and maxX <= b hold exactly when every x lies within b. With no
// -0 and no NaN left, every one of these is the value endsOf and extentOfEnds give.
void ExtentIndex::read(int k) {
  static_assert(kFirstOnRight == 1 && kFirstOnTop == 2);
  const Floats ends = floatLanes(table_.x1[k], table_.y1[k], table_.x2[k], table_.y2[k]);
  const Floats other = __builtin_shufflevector(ends, ends, 2, 3, 0, 1);  // x2, y2, x1, y1
  const Floats low = other < ends ? other : ends;
  const Floats high = ends < other ? other : ends;
  const Floats extent = __builtin_shufflevector(low, high, 0, 4, 1, 5);
  std::memcpy(&extents_[k], &extent, sizeof(Extent));
  const Floats size = magnitudes(ends);
  shapes_[k] = static_cast<std::uint8_t>(
      (laneBits(ends > other) & 3) | (allLanes(size <= kSharedEndBound) ? kInSharedEndBound : 0) |
      (allLanes(size <= kSureBound) ? kInSureBound : 0));
}

[[gnu::always_inline]] inline int ExtentIndex::cellFor(int k) {
  const Extent& e = extents_[k];
  int c = 0;
  if (const int h = hubs_.empty() ? -1 : hubOf(k); h >= 0) {
    const int sector = sectorOf(h, k);
    hubReach_.widen(static_cast<std::size_t>(h), e);
    sectorReach_.widen(static_cast<std::size_t>(h * kSectors + sector), e);
    c = hubFirst_ + h * kSectors + sector;
    level_[k] = kInHub;
  } else {
    const FinestCells cells = finestCellsOf(e);
    finest_[k] = cells;
    const int minX = cells.minX, maxX = cells.maxX, minY = cells.minY, maxY = cells.maxY;
    const int l = levelOf(minX, maxX, minY, maxY);
    const int cx = minX >> l, cy = minY >> l;
    Level& level = levels_[l];
    ++level.population;
    c = level.firstCell + cy * level.side + cx;
    level_[k] = static_cast<std::int16_t>(l);
  }
  return c;
}

int ExtentIndex::levelOf(int minX, int maxX, int minY, int maxY) {
  int l = 0;
  while ((maxX >> l) - (minX >> l) > 1 || (maxY >> l) - (minY >> l) > 1) ++l;
  return l;
}

void ExtentIndex::place(int k) { link(k, cellFor(k)); }

void ExtentIndex::link(int k, int c) {
  cell_[k] = static_cast<std::int16_t>(c);
  widenCell(k, c);
  // Each list runs from the highest index down, so a search for the segments after some
  // index stops at the first one not after it. Appended segments go first.
  int before = 0;
  int at = heads_[c];
  while (at > k) before = at, at = next_[at];
  prev_[k] = static_cast<std::int16_t>(before);
  next_[k] = static_cast<std::int16_t>(at);
  if (at != 0) prev_[at] = static_cast<std::int16_t>(k);
  if (before != 0) {
    next_[before] = static_cast<std::int16_t>(k);
  } else {
    heads_[c] = static_cast<std::int16_t>(k);
  }
}

// A union of extents is the lane-wise minimum of their negated lanes: min of the minima, and
// min of the negated maxima. A retired segment changes no more and no search looks for it.
void ExtentIndex::widenCell(int k, int c) {
  if (cellReach_.empty() || c >= hubFirst_ || k <= retired_) return;
  Floats& reach = cellReach_[static_cast<std::size_t>(c)];
  const Floats lanes = ExtentsMeeting::negatedLanes(extents_[k]);
  reach = reach < lanes ? reach : lanes;
}

void ExtentIndex::unlink(int k) {
  const int prev = prev_[k], next = next_[k];
  if (prev != 0) {
    next_[prev] = static_cast<std::int16_t>(next);
  } else {
    heads_[cell_[k]] = static_cast<std::int16_t>(next);
  }
  if (next != 0) prev_[next] = static_cast<std::int16_t>(prev);
}

void ExtentIndex::insert(int k) {
  indexed_ = k;
  // Built again once the segments that searches still look for are eightfold those it was
  // built for: at fourfold, the rebuilds cost the benchmarks more than the finer grid saved.
  if (indexed_ - retired_ > 8 * builtFor_) {
    build(k);
    return;
  }
  // The arrays by segment grow all at once, to twice the segments or the table's capacity,
  // whichever is less; read and place set each of k's entries before anything reads them.
  if (static_cast<std::size_t>(k) >= extents_.size()) {
    const std::size_t slots =
        std::min(2 * static_cast<std::size_t>(k), std::size_t{SegmentTable::kCapacity} + 1);
    extents_.resize(slots);
    shapes_.resize(slots);
    next_.resize(slots);
    prev_.resize(slots);
    cell_.resize(slots);
    level_.resize(slots);
    finest_.resize(slots);
  }
  read(k);
  place(k);
}

void ExtentIndex::update(int k) {
  const Extent before = extents_[k];
  if (level_[k] == kInTree) {
    long_.remove(k);
    read(k);
    noteGrowth(k, before);
    place(k);
    // A few long segments cost the grid little, and so do long segments that the tree
    // mostly finds: the tree lets them go.
    if (long_.size() < kLongFrom || !long_.earnsItsSearches()) {
      keepCellReaches();
      for (const std::int16_t held : long_.release()) place(held);
    }
    return;
  }
  const int oldCell = cell_[k], oldLevel = level_[k];
  read(k);
  // No search looks for a retired segment again, so it stays in its list, where a search
  // stops before it.
  if (k <= retired_) return;
  noteGrowth(k, before);
  const int c = cellFor(k);
  if (oldLevel >= 0) --levels_[oldLevel].population;
  // Lists run by index, which did not change: in the same list, k keeps its place.
  if (c == oldCell) {
    widenCell(k, c);  // a rounded cut point can lie outside the old extent
    return;
  }
  unlink(k);
  link(k, c);
}

namespace {

using SortLanes8 = std::int16_t __attribute__((vector_size(16)));
using SortLanes16 = std::int16_t __attribute__((vector_size(32)));

// Sorts found[0] to found[count - 1] into increasing order with a bitonic sorting network on
// `lanes` lanes at once, the lanes from `count` on (which may hold anything: the buffer grows
// without writing its new part) made the greatest value before any comparison and written
// back past the segments: each step compares every lane with its partner (the lane whose
// number differs in bit j) and keeps the lesser or the greater, by the lane's place in the
// sequences of 2k lanes being merged. A fixed series of minima and maxima, with no comparison
// the processor must guess. REQUIRES: count <= lanes, and `lanes` entries readable and
// writable from found.
template <int lanes>
[[gnu::always_inline]] inline void sortInLanes(std::int16_t* found, int count) {
  static_assert(lanes == 8 || lanes == 16);
  using Lanes = std::conditional_t<lanes == 8, SortLanes8, SortLanes16>;
  Lanes v;
  std::memcpy(&v, found, sizeof v);
  Lanes lane;
  for (int l = 0; l < lanes; ++l) lane[l] = static_cast<std::int16_t>(l);
  v = lane < static_cast<std::int16_t>(count) ? v : Lanes{} + INT16_MAX;
  const auto step = [&]<int k, int j>() {
    Lanes partner;
    if constexpr (lanes == 8) {
      partner =
          __builtin_shufflevector(v, v, 0 ^ j, 1 ^ j, 2 ^ j, 3 ^ j, 4 ^ j, 5 ^ j, 6 ^ j, 7 ^ j);
    } else {
      partner =
          __builtin_shufflevector(v, v, 0 ^ j, 1 ^ j, 2 ^ j, 3 ^ j, 4 ^ j, 5 ^ j, 6 ^ j, 7 ^ j,
                                  8 ^ j, 9 ^ j, 10 ^ j, 11 ^ j, 12 ^ j, 13 ^ j, 14 ^ j, 15 ^ j);
    }
    // The lesser goes to the lower lane of a pair in an increasing sequence (bit k of the
    // lane clear) and to the higher lane in a decreasing one.
    Lanes takesLesser;
    for (int l = 0; l < lanes; ++l) {
      takesLesser[l] = static_cast<std::int16_t>(((l & j) == 0) == ((l & k) == 0) ? -1 : 0);
    }
    const Lanes lesser = v < partner ? v : partner, greater = v < partner ? partner : v;
    v = takesLesser != 0 ? lesser : greater;
  };
  step.template operator()<2, 1>();
  step.template operator()<4, 2>();
  step.template operator()<4, 1>();
  step.template operator()<8, 4>();
  step.template operator()<8, 2>();
  step.template operator()<8, 1>();
  if constexpr (lanes == 16) {
    step.template operator()<16, 8>();
    step.template operator()<16, 4>();
    step.template operator()<16, 2>();
    step.template operator()<16, 1>();
  }
  std::memcpy(found, &v, sizeof v);
}

}  // namespace

// Few segments are sorted in the search itself: two or three by insertion (each moved down
// past the greater ones before it), up to kRankFrom by a sorting network on 8 or 16 lanes
// (sortInLanes), whose fixed series of minima and maxima costs less than the comparisons of
// an insertion that the processor guesses badly (in alternating runs the grid's fast pass took
// 4 to 5.5% less time at 10,000 and 2 to 4% at 30,000, long and short random segments and the
// star up to 5% less, the clusters 1% more; the segments apart, whose searches find at most
// three and never reach the network, 2 to 5% more, with 0.3% more instructions: the search's
// code moved. With the network from two on, the clusters took 2.5% more; with it out of the
// search, a call, the grid 8% more). A few dozen, as a search near a hub finds, are ranked:
// each one's place is the number of those less than it, counted for eight of them at once by
// comparing them with each segment in turn, and it is written there. The segments are
// distinct (each is in one list or the tree), so the places are too. No comparison is one the
// processor must guess (the star's fast pass took 2% less time than when they were marked,
// and 13% of its time went to marking). More segments are marked in a bit set by index
// (markFound).
[[gnu::always_inline]] inline void ExtentIndex::sortFound(std::int16_t* found, int count) const {
  static_assert(kSortSlack >= 16 && kSortSlack >= kRankLanes && kRankFrom <= 16);
  if (count < kNetworkFrom) {
    for (int n = 1; n < count; ++n) {
      const std::int16_t k = found[n];
      int at = n;
      for (; at > 0 && found[at - 1] > k; --at) found[at] = found[at - 1];
      found[at] = k;
    }
    return;
  }
  if (count < kRankFrom) {
    if (count <= 8) {
      sortInLanes<8>(found, count);
    } else {
      sortInLanes<16>(found, count);
    }
    return;
  }
  if (count >= kMarkFrom) {
    markFound(found, count);
    return;
  }
  constexpr int kLanes = kRankLanes;
  using Lanes = std::int16_t __attribute__((vector_size(2 * kLanes)));
  static_assert(kMarkFrom % kLanes == 0);
  constexpr int kGroups = kMarkFrom / kLanes;
  const int groups = (count + kLanes - 1) / kLanes;
  // The lanes past the last segment found take part in no place that is used; they are
  // cleared so that none is read unwritten (the buffer grows without writing its new part).
  std::memset(found + count, 0, sizeof(std::int16_t) * kLanes);
  Lanes segments[kGroups], places[kGroups];
  for (int g = 0; g < groups; ++g) {
    std::memcpy(&segments[g], found + g * kLanes, sizeof(Lanes));
    places[g] = Lanes{};
  }
  for (int n = 0; n < count; ++n) {
    const Lanes k = Lanes{} + found[n];
    for (int g = 0; g < groups; ++g) places[g] -= segments[g] > k;  // true is -1
  }
  std::int16_t place[kMarkFrom];
  std::int16_t sorted[kMarkFrom];
  std::memcpy(place, places, sizeof(Lanes) * static_cast<std::size_t>(groups));
  for (int m = 0; m < count; ++m) sorted[place[m]] = found[m];
  std::memcpy(found, sorted, sizeof(std::int16_t) * static_cast<std::size_t>(count));
}

// The segments marked in a bit set by index, with a bit for each word of it that holds
// marks, and read back in order of their bits: no comparison whose outcome the processor must
// guess, and no look at the empty words.
void ExtentIndex::markFound(std::int16_t* found, int count) const {
  const std::size_t words = (static_cast<std::size_t>(indexed_) >> 6) + 1;
  if (marks_.size() < words) marks_.resize(words);
  if (markedWords_.size() < (words + 63) / 64) markedWords_.resize((words + 63) / 64);
  std::uint64_t* const marks = marks_.data();
  std::uint64_t* const markedWords = markedWords_.data();
  for (int n = 0; n < count; ++n) {
    const auto k = static_cast<unsigned>(found[n]);
    marks[k >> 6] |= std::uint64_t{1} << (k & 63);
    markedWords[k >> 12] |= std::uint64_t{1} << ((k >> 6) & 63);
  }
  std::int16_t* to = found;
  for (std::size_t s = 0; s < markedWords_.size(); ++s) {
    for (std::uint64_t words = markedWords[s]; words != 0; words &= words - 1) {
      const std::size_t w = s * 64 + static_cast<std::size_t>(std::countr_zero(words));
      for (std::uint64_t bits = marks[w]; bits != 0; bits &= bits - 1) {
        *to++ =
            static_cast<std::int16_t>(w * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
      }
      marks[w] = 0;
    }
    markedWords[s] = 0;
  }
}

// Each list's segments after the last one retired have extents within the list's reach (a
// hub list's holds those of all that were ever in it since the index was built; a cell's
// those after the last one retired, while the cells keep reaches), and an extent is the box
// of its end points: when that whole box lies surely on one side of a line
// (SureSideOfBoxes), so do both end points of each of them, and the crossing test rejects
// each against the line's segment at its first side test, without failing. REQUIRES: the
// line within kSureBound; for a cell, cellReach_ kept.
[[gnu::always_inline]] inline bool ExtentIndex::listAside(int list, const Floats& line) const {
  Floats box;
  if (list >= hubFirst_) {
    const auto at = static_cast<std::size_t>(list - hubFirst_);
    box = Floats{sectorReach_.minX[at], -sectorReach_.negatedMaxX[at], sectorReach_.minY[at],
                 -sectorReach_.negatedMaxY[at]};
  } else {
    const Floats negated = cellReach_[static_cast<std::size_t>(list)];
    box = Floats{negated[0], -negated[1], negated[2], -negated[3]};
  }
  return allLanes(magnitudes(box) <= kSureBound) && SureSideOfBoxes(line)(box) != 0;
}

// A list passed over for its side, in `passed`.
[[gnu::always_inline]] inline void ExtentIndex::noteAside(int list, PassedOver& passed) {
  if (passed.asideCount < PassedOver::kMostAside) {
    passed.aside[static_cast<std::size_t>(passed.asideCount)] = static_cast<std::int16_t>(list);
  }
  ++passed.asideCount;
}

// The lists' reaches only grow between builds, but for a cell's, which a search makes the
// union of the segments after the last one retired; they hold the extents of every segment
// the search left out, which has not changed since. The cells keep reaches from a build on
// while the tree holds no segment, and the tree takes segments only at a build.
bool ExtentIndex::listsStillAside(const PassedOver& passed, int k) const {
  if (passed.asideCount > PassedOver::kMostAside || passed.builtAt != builds_ ||
      !withinSureBoundAt(k)) {
    return false;
  }
  const Floats line = endLanes(k);
  for (int n = 0; n < passed.asideCount; ++n) {
    if (!listAside(passed.aside[static_cast<std::size_t>(n)], line)) return false;
  }
  return true;
}

bool ExtentIndex::meetsHubs(const Extent& reach) const {
  const Floats bounds[4] = {Floats{} + reach.maxX, Floats{} - reach.minX, Floats{} + reach.maxY,
                            Floats{} - reach.minY};
  for (std::size_t h = 0; h < hubs_.size(); h += 4) {
    if (meetingBits(hubReach_, h, bounds) != 0) return true;
  }
  return false;
}

void ExtentIndex::query(const Extent& reach, int after, std::vector<std::int16_t>& out) const {
  PassedOver passed;
  query(reach, after, 0, out, passed);
}

void ExtentIndex::query(const Extent& reach, int after, int from, std::vector<std::int16_t>& out,
                        PassedOver& passed) const {
  const std::span<const std::int16_t> found = search(reach, after, from, passed);
  out.assign(found.begin(), found.end());
}

MERIDOT_PROCESSOR_CLONES std::span<const std::int16_t> ExtentIndex::search(
    const Extent& reach, FinestCells cells, int after, int from, PassedOver& passed) const {
  assert(after >= retired_);
  passed.onSecondEnd = passed.bySide = false;
  passed.asideCount = 0;
  passed.builtAt = builds_;
  // The segments found are written one past another, the end advanced only for those that
  // meet `reach`: whether one meets is a toss-up the processor cannot guess, so the search
  // does not branch on it. The buffer holds every segment indexed, the most there can be, and
  // the kSortSlack entries past them that sortFound reads; it grows to twice that, so not again
  // with each segment appended.
  const std::size_t buffer = static_cast<std::size_t>(indexed_) + 1 + kSortSlack;
  if (found_.size() < buffer) found_.resize(2 * buffer);
  std::int16_t* const found = found_.data();
  std::int16_t* end = found;  // one past the last segment found
  const Extent* const extents = extents_.data();
  const std::int16_t* const next = next_.data();
  const ExtentsMeeting meetsReach(reach);
  // The segments of a list after `after`, from its head `first` on; and the union of their
  // extents, in negated lanes, which bounds a cell's list that a search walked exactly after
  // the last segment retired. (Lists held as arrays of slots, read eight at a time without a
  // branch, so that no load waits on a link: the search took about a tenth less time on the
  // grid of lines at 10,000, but where an appended segment moved the others the fast pass took
  // 2 to 10% more time on the grid, long and short random segments; appended last, with no
  // move, the grid took within 1% of the time, short random segments 2 to 4% more, long ones
  // and the clusters 1 to 4% less.)
  const auto walk = [&](int first) {
    Floats walked = Floats{} + INFINITY;
    for (int k = first; k > after; k = next[k]) {
      *end = static_cast<std::int16_t>(k);
      const Floats lanes = ExtentsMeeting::negatedLanes(extents[k]);
      end += meetsReach.countOfNegated(lanes);
      walked = walked < lanes ? walked : lanes;
    }
    return walked;
  };

  const std::int16_t* const heads = heads_.data();
  Floats* const cellReach = cellReach_.empty() ? nullptr : cellReach_.data();
  const bool byReach = cellReach != nullptr;
  const int minX = cells.minX, maxX = cells.maxX, minY = cells.minY, maxY = cells.maxY;
  // The line of `from`, when within kSureBound: the lists of other hubs whose reach lies
  // surely on one side of it are passed over, and so are such cells, when the cells keep
  // reaches, the index has hubs and `reach` spans at least kAsideLength finest columns or
  // rows and kAsideWidth of the other; so are the tree's groups (LongSegmentTree::search).
  const bool bySide = from != 0 && withinSureBoundAt(from);
  const bool hubsBySide = bySide && !hubs_.empty();
  const bool cellsBySide = hubsBySide && byReach &&
                           std::max(maxX - minX, maxY - minY) + 1 >= kAsideLength &&
                           std::min(maxX - minX, maxY - minY) + 1 >= kAsideWidth;
  Floats line{};
  if (hubsBySide || (bySide && long_.size() != 0)) line = endLanes(from);
  if (!hubs_.empty()) {
    // The hubs that `from` ends in, whose lists are passed over.
    int firstHub = -1, secondHub = -1;
    if (from != 0 && withinSharedEndBoundAt(from)) {
      const Floats ends = endLanes(from);
      firstHub = hubAt(ends[0], ends[1]);
      secondHub = hubAt(ends[2], ends[3]);
    }
    // Whether some segments after `after` are passed over for ending in the second end
    // point's hub alone.
    if (secondHub >= 0 && secondHub != firstHub) {
      const std::int16_t* hubHeads = heads + hubFirst_ + secondHub * kSectors;
      for (int sector = 0; sector < kSectors; ++sector) {
        if (hubHeads[sector] > after) passed.onSecondEnd = true;
      }
    }
    // The other hubs whose reach meets `reach`, four at a time, and their lists that do.
    const Floats bounds[4] = {Floats{} + reach.maxX, Floats{} - reach.minX, Floats{} + reach.maxY,
                              Floats{} - reach.minY};
    std::uint64_t meeting = 0;
    for (std::size_t h = 0; h < hubs_.size(); h += 4) {
      meeting |= std::uint64_t{meetingBits(hubReach_, h, bounds)} << h;
    }
    for (const int h : {firstHub, secondHub}) {
      if (h >= 0) meeting &= ~(std::uint64_t{1} << h);
    }
    for (; meeting != 0; meeting &= meeting - 1) {
      const int h = std::countr_zero(meeting);
      const std::int16_t* hubHeads = heads + hubFirst_ + h * kSectors;
      const std::size_t first = static_cast<std::size_t>(h) * kSectors;
      unsigned sectors = 0;
      for (int s = 0; s < kSectors; s += 4) {
        sectors |= meetingBits(sectorReach_, first + static_cast<std::size_t>(s), bounds) << s;
      }
      for (; sectors != 0; sectors &= sectors - 1) {
        const int s = std::countr_zero(sectors);
        const int head = hubHeads[s];
        if (head <= after) continue;
        const int list = hubFirst_ + static_cast<int>(first) + s;
        if (hubsBySide && listAside(list, line)) {
          noteAside(list, passed);
          continue;
        }
        walk(head);
      }
    }
  }
  // A cell whose reach misses `reach` is passed over. A search exactly after the last segment
  // retired walks every segment of the cell that any later search can look for, so the union
  // of their extents bounds the cell from then on.
  const bool tighten = byReach && after == retired_;
  // The segments of cell c's list after `after`.
  const auto walkList = [&](int c) {
    const Floats walked = walk(heads[c]);
    if (tighten) cellReach[c] = walked;
  };
  // On each level, the window of cells that may hold a segment meeting `reach`: a segment on
  // level l spans at most two cells, so one whose extent meets `reach` starts at most one cell
  // before reach's first cell. Its first cell in heads_, and its columns and rows less one.
  struct Window {
    int first, columns, rows;
  };
  const auto windowOf = [&](std::size_t l) {
    const int x0 = std::max((minX >> l) - 1, 0);
    const int y0 = std::max((minY >> l) - 1, 0);
    const Level& level = levels_[l];
    return Window{level.firstCell + y0 * level.side + x0, (maxX >> l) - x0, (maxY >> l) - y0};
  };
  if (cellsBySide) {
    // Each cell judged in turn: its list, its reach, then its side of the line.
    for (std::size_t l = 0; l < levels_.size(); ++l) {
      if (levels_[l].population == 0) continue;
      const Window w = windowOf(l);
      for (int cy = 0; cy <= w.rows; ++cy) {
        for (int c = w.first + cy * levels_[l].side, last = c + w.columns; c <= last; ++c) {
          if (heads[c] <= after || !meetsReach.meetsNegated(cellReach[c])) continue;
          if (listAside(c, line)) {
            noteAside(c, passed);
            continue;
          }
          walkList(c);
        }
      }
    }
  } else {
    // The cells to walk, gathered before they are walked, each kept or left without a
    // branch: whether a cell's list holds a segment after `after`, and whether its reach meets
    // `reach`, are toss-ups the processor guesses badly, and a search visits some 26 cells.
    // Only the walks of the lists branch. (Long's fast pass took 11 to 13% less time at
    // 30,000, grid's 5.5 to 8% and short's 8 to 10%; across four runs, the segments apart
    // from 1% less to 8% more, the families the tree holds up to 4% more.) A
    // window of at most three cells by three takes each cell's head on its own; a wider one,
    // four of a row at once. Where the cells keep no reaches (the tree holds segments), the
    // cells of a small window are walked as they come, the walk's first step telling whether
    // the list holds a segment after `after`.
    constexpr int kMostGathered = 160;
    std::int32_t gathered[kMostGathered];
    int count = 0;
    const auto walkGathered = [&] {
      for (int n = 0; n < count; ++n) walkList(gathered[n]);
      count = 0;
    };
    // Cell c kept when `later` is 1 and its reach meets `reach`.
    const auto keep = [&](int c, unsigned later) {
      gathered[count] = c;
      count += later & (byReach ? meetsReach.countOfNegated(cellReach[c]) : 1u);
    };
    for (std::size_t l = 0; l < levels_.size(); ++l) {
      if (levels_[l].population == 0) continue;
      const Window w = windowOf(l);
      const int side = levels_[l].side;
      if (w.columns <= 2 && w.rows <= 2) {
        if (!byReach) {
          for (int cy = 0; cy <= w.rows; ++cy) {
            for (int c = w.first + cy * side, last = c + w.columns; c <= last; ++c) walkList(c);
          }
          continue;
        }
        if (count > kMostGathered - 3 * 3) walkGathered();
        for (int cy = 0; cy <= w.rows; ++cy) {
          for (int c = w.first + cy * side, last = c + w.columns; c <= last; ++c) {
            keep(c, heads[c] > after);
          }
        }
        continue;
      }
      for (int cy = 0; cy <= w.rows; ++cy) {
        const int row = w.first + cy * side;
        for (int cx = 0; cx <= w.columns; cx += kHeadsRead) {
          if (count > kMostGathered - kHeadsRead) walkGathered();
          // The lanes past the window's last column are left out.
          const int past = w.columns - cx;
          const unsigned later = laterOfFour(heads + row + cx, after) &
                                 (past >= kHeadsRead - 1 ? 0xFu : (2u << past) - 1);
          for (int n = 0; n < kHeadsRead; ++n) keep(row + cx + n, later >> n & 1);
        }
      }
    }
    walkGathered();
  }
  if (long_.size() != 0) {
    end = found + long_.search(reach, after, bySide ? &line : nullptr, found,
                               static_cast<int>(end - found), passed.bySide);
  }
  const int count = static_cast<int>(end - found);
  sortFound(found, count);
  return {found, static_cast<std::size_t>(count)};
}

std::span<const std::int16_t> ExtentIndex::search(const Extent& reach, int after, int from,
                                                  PassedOver& passed) const {
  return search(reach, finestCellsOf(reach), after, from, passed);
}

}  // namespace meridot
