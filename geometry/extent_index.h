// ExtentIndex: the coordinate extents of the segments of a SegmentTable, indexed so that the
// split pass finds the segments whose extent meets a given one without looking at the others.
//
// A multi-level grid over the area the table covered when the index was built: level L has
// (side >> L)^2 cells, the last level one cell. The finest level's columns and rows are as
// wide as the segments then held make them (each takes about as many of the extents' middles,
// so dense areas get narrow cells); level L joins 2^L of them each way. Each segment sits in
// exactly one cell: that of its extent's lower corner, on the finest level where the extent
// spans at most two cells in each direction; each cell's list runs from the highest index
// down. Coordinates outside the area go to the border cells. The cell of a coordinate is found
// by comparisons that never give a lower cell when the coordinate grows, which is all the
// search relies on; so the search is complete for any coordinates, however far outside, only
// slower.
//
// Long segments (those the grid would put on one of its kLongLevels coarsest levels but the
// last, where a level has at most 2^kLongLevels cells a side) that do not end in
// a hub are kept out of the grid when the index is built, in a LongSegmentTree,
// so that a search from a segment within kSureBound passes over the groups of them that lie
// surely on one side of its line; one that changes moves to the grid, and all of them do
// once few are left or the tree does not earn its searches (LongSegmentTree).
//
// Segments that end in a hub (a point in which many segments within kSharedEndBound ended
// when the index was built) are kept out of the grid, in kSectors lists per hub by direction,
// so that a search for a segment ending in that hub can pass over all of them at once, and a
// search from another segment within kSureBound over each list whose reach lies surely on
// one side of its line.
//
// While the tree holds no segment, each grid cell keeps a bound on the extents of its
// segments that a search may still look for (those after the last one retired): a search
// passes over a cell whose bound misses its reach without walking the list, and, where the
// index has hubs, a search from a long slanting segment one whose bound lies surely on one
// side of its line, as it passes over such hub lists.
//
// Memory: about 44 bytes per segment, the cells and their bounds included, and about 60 more
// for each segment the tree holds, when the cells keep no bound (index_bytes_per_segment in
// the benchmarks: 96 with all of them in it); once searches have run, their buffer of 4 bytes
// and a bit per segment.
#ifndef MERIDOT_GEOMETRY_EXTENT_INDEX_H_
#define MERIDOT_GEOMETRY_EXTENT_INDEX_H_

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "frame/growing_array.h"
#include "frame/segment_table.h"
#include "geometry/extent.h"
#include "geometry/float_lanes.h"
#include "geometry/grid_axis.h"
#include "geometry/long_segment_tree.h"

namespace meridot {

// Coordinates up to this magnitude are within reach of the shared-end rule of the split pass.
inline constexpr float kSharedEndBound = 0x1p62f;

// The segments a search passed over for ending in a hub of the searching segment, or for
// lying surely on one side of its line.
struct PassedOver {
  bool onSecondEnd = false;  // some of them for ending in the hub of its second end alone
  // Some long segments passed over for lying surely on one side of the searching segment's
  // line (LongSegmentTree): a change of that line voids the search.
  bool bySide = false;
  // The lists of other hubs and the cells passed over for lying surely on one side of that
  // line, the first kMostAside of them by their place among the lists, and how many
  // (ExtentIndex::stillAside tells whether a change of the line leaves them there).
  static constexpr int kMostAside = 64;
  int asideCount = 0;
  std::array<std::int16_t, kMostAside> aside;
  int builtAt = 0;  // how many times the index was built, at the search (a build makes new lists)
};

class ExtentIndex {
 public:
  // Hubs are looked for among the end points of every kHubSample-th segment: a point in which
  // kHubSampled of those end becomes one (one in which about kHubSample * kHubSampled or more
  // segments end is almost sure to). At most kMostHubs hubs.
  static constexpr int kHubSample = 8;
  static constexpr int kHubSampled = 4;
  static constexpr int kMostHubs = 64;
  // A point in which fewer segments end is no hub: as one it would cost every segment placed a
  // look-up and every search near it a list, for the few pairs it spares.
  static constexpr int kHubLeast = kHubSample * kHubSampled / 2;

  // Indexes segments 1 to table.segmentCount. The table must outlive the index; the index
  // reads its coordinates again whenever it is told a segment changed.
  // REQUIRES: no coordinate has exponent field 255.
  explicit ExtentIndex(const SegmentTable& table);

  // Segment k was appended (k is one more than the highest segment indexed so far).
  void insert(int k);
  // Segment k's coordinates changed.
  void update(int k);
  // How many times a segment after the last one retired changed to an extent not within its
  // extent before, and how many times the index was built. While it stays as it was at some
  // time, every segment indexed then and after the last one retired now holds an extent
  // within the one it had then.
  int grownCount() const { return grown_; }
  // No later search looks for segments up to k: every later search's `after` is k or more.
  // The split pass retires each segment at its turn, where it may still be cut: a retired
  // segment that changes stays in its list, and the index reads only its extent and end
  // points again; a build leaves the retired segments out of every list. A search exactly after the
  // last one retired leaves each cell it walks bounded by the segments it walked there. REQUIRES: k
  // not below the last segment retired.
  void retire(int k) { retired_ = k; }

  // The extent of segment k as last inserted or updated.
  const Extent& extent(int k) const { return extents_[k]; }
  // The end points of segment k as last inserted or updated, (x1, y1, x2, y2) in four lanes,
  // read from its extent: the split pass reads a candidate from the one place in memory that
  // the search read it from.
  Floats endLanes(int k) const {
    Floats e;  // minX, maxX, minY, maxY
    std::memcpy(&e, &extents_[k], sizeof e);
    const Floats low = __builtin_shufflevector(e, e, 0, 2, 1, 3);
    const Floats high = __builtin_shufflevector(e, e, 1, 3, 0, 2);
    // The lanes that take the maximum, by kFirstOnRight and kFirstOnTop.
    static constexpr Ints kHigh[4] = {
        {0, 0, 0, 0}, {-1, 0, -1, 0}, {0, -1, 0, -1}, {-1, -1, -1, -1}};
    const Ints takesHigh = kHigh[shapes_[k] & (kFirstOnRight | kFirstOnTop)];
    return reinterpret_cast<Floats>((takesHigh & reinterpret_cast<Ints>(high)) |
                                    (~takesHigh & reinterpret_cast<Ints>(low)));
  }

  // Whether segment k, as last inserted or updated, lies within kSharedEndBound, and within
  // kSureBound.
  bool withinSharedEndBoundAt(int k) const { return (shapes_[k] & kInSharedEndBound) != 0; }
  bool withinSureBoundAt(int k) const { return (shapes_[k] & kInSureBound) != 0; }

  // Long segments go to the tree when the grid would put them on a level of at most
  // 2^kLongLevels cells a side, and there are at least kLongFrom of them; once fewer are
  // left in it, the rest go to the grid.
  static constexpr int kLongLevels = 3;
  static constexpr int kLongFrom = 256;

  // The first and last of the finest level's columns and rows that an extent spans. Those of
  // a union of extents are the least and greatest of theirs, since a coordinate's column or
  // row never decreases when the coordinate grows.
  struct FinestCells {
    std::uint8_t minX, maxX, minY, maxY;
    FinestCells joined(const FinestCells& o) const {
      return {std::min(minX, o.minX), std::max(maxX, o.maxX), std::min(minY, o.minY),
              std::max(maxY, o.maxY)};
    }
    // How many columns or rows they span, whichever is more.
    int span() const { return std::max(maxX - minX, maxY - minY) + 1; }
  };

  // Replaces `out` with every indexed segment k > after whose extent meets `reach`, in
  // increasing order of k.
  void query(const Extent& reach, int after, std::vector<std::int16_t>& out) const;
  // The same, except that when segment `from` lies within kSharedEndBound, the segments of
  // the hubs it ends in are left out of `out` and told of in `passed` instead: each shares
  // an end point with `from` (equal values) and lies within kSharedEndBound; and when it lies
  // within kSureBound, so are the long segments of the tree whose end points lie surely on
  // one side of its line (passed.bySide): the crossing test would reject each against it at
  // its first side test, without failing.
  void query(const Extent& reach, int after, int from, std::vector<std::int16_t>& out,
             PassedOver& passed) const;
  // The same as a view of the index's own buffer, which the next search writes over.
  std::span<const std::int16_t> search(const Extent& reach, int after, int from,
                                       PassedOver& passed) const;
  // The same for a reach whose finest cells are known (finestCells, or those joined).
  std::span<const std::int16_t> search(const Extent& reach, FinestCells cells, int after, int from,
                                       PassedOver& passed) const;

  // Whether the lists a search passed over for their side (passed.aside) all still lie
  // surely on one side of segment k's line, k being the segment it searched from, since
  // changed: then each segment of them the search left out is still one that the crossing
  // test rejects against k. REQUIRES: the search's `after` not below the last one retired,
  // and no segment of those lists changed since, but for some retired.
  bool stillAside(const PassedOver& passed, int k) const {
    return passed.asideCount == 0 || listsStillAside(passed, k);
  }

  int hubCount() const { return static_cast<int>(hubs_.size()); }
  // Whether an extent meets the reach of some hub.
  bool meetsHubs(const Extent& reach) const;
  // Whether segment k is kept in a hub's lists.
  bool inHub(int k) const { return level_[k] == kInHub; }
  // Those of segment k's extent, as the grid last placed k. REQUIRES: k not in a hub, and not
  // changed since it was retired.
  FinestCells finestCells(int k) const { return finest_[k]; }
  // Those of an extent.
  [[gnu::always_inline]] FinestCells finestCellsOf(const Extent& e) const {
    int minX, maxX, minY, maxY;
    columns_.cells(e.minX, e.maxX, minX, maxX);
    rows_.cells(e.minY, e.maxY, minY, maxY);
    return {static_cast<std::uint8_t>(minX), static_cast<std::uint8_t>(maxX),
            static_cast<std::uint8_t>(minY), static_cast<std::uint8_t>(maxY)};
  }
  // The segments held in the tree of long segments.
  int longCount() const { return long_.size(); }

  // The bytes the index holds, its vectors' whole capacity counted.
  std::size_t memoryUsed() const {
    return sizeof(*this) + levels_.capacity() * sizeof(Level) +
           heads_.capacity() * sizeof(std::int16_t) + cellReach_.capacity() * sizeof(Floats) +
           extents_.capacity() * sizeof(Extent) + shapes_.capacity() + columns_.memoryUsed() +
           rows_.memoryUsed() + (next_.capacity() + prev_.capacity()) * sizeof(std::int16_t) +
           cell_.capacity() * sizeof(std::int16_t) + level_.capacity() * sizeof(std::int16_t) +
           finest_.capacity() * sizeof(FinestCells) + hubs_.capacity() * sizeof(Hub) +
           found_.capacity() * sizeof(std::int16_t) + readSample_.capacity() * sizeof(Extent) +
           (marks_.capacity() + markedWords_.capacity()) * sizeof(std::uint64_t) +
           long_.memoryUsed();
  }

 private:
  struct Level {
    int side;       // cells per row and per column
    int firstCell;  // the level's first cell in heads_
    int population = 0;
  };

  void build(int firstUnread);  // segments from firstUnread on not yet read
  // A build judges the cells on sample m = 0, 1, ... of `count` segments: segment
  // sampled(m, count), spread over them by steps of the golden ratio (a sample at even steps
  // can miss a pattern of the same period), 8 for each finest column.
  // Of the segments as read, at most the 512 that a grid of 64 columns takes, 8 KB: the
  // hatching's index of 3,000 segments took 100 bytes a segment with 1,024.
  static constexpr std::size_t kReadSamples = 512;
  static int sampled(std::size_t m, int count) {
    return static_cast<int>(
        1 + (((m * 0x9E3779B97F4A7C15ull) >> 32) * static_cast<std::uint64_t>(count) >> 32));
  }
  // The middle of two values, rounded: never beyond them, so never infinite.
  static float middleOf(float low, float high) {
    return static_cast<float>((double{low} + high) / 2);
  }
  void findHubs();
  void clearHubs();
  void addHub(float x, float y);
  int hubAt(float x, float y) const;  // -1 for none
  int hubOf(int k) const;             // the hub segment k is kept in, -1 for none
  int sectorOf(int h, int k) const;   // the list of hub h that segment k goes to
  // A search from a segment's line judges the sides of the cells it walks when the index has
  // hubs and its reach spans at least kAsideLength finest columns or rows and kAsideWidth of
  // the other: along a long slanting segment most cells of its extent lie away from its
  // line, and the pieces cut from rays out of hubs crowd such cells (the star's fast pass
  // took 12% less time at 30,000 and 4% at 3,000). Shorter or level segments meet few such
  // cells, and the judging and the searches again after a cut cost them more (long random
  // segments' whole run took 4% more instructions when every search of at least 3 by 2 cells
  // judged them, the grid's 2.5% more without the width); without hubs, where long random
  // segments cross in no such crowd, judging them cost long's fast pass 2 to 5% more time.
  static constexpr int kAsideLength = 5;
  static constexpr int kAsideWidth = 2;
  // Whether the segments of list `list` (a cell or a hub's, by its place in heads_) lie
  // surely on one side of the line through a segment's end points (x1, y1, x2, y2), and the
  // note of one that does.
  bool listAside(int list, const Floats& line) const;
  static void noteAside(int list, PassedOver& passed);
  // The heads a search reads at once along a row of a wide window of cells.
  static constexpr int kHeadsRead = 4;
  bool listsStillAside(const PassedOver& passed, int k) const;  // stillAside with some aside
  // The list segment k goes to, counted in its level's population or its hub's reaches.
  int cellFor(int k);
  // The level of an extent from its finest cells.
  static int levelOf(int minX, int maxX, int minY, int maxY);
  void place(int k);
  void link(int k, int c);       // k into list c, in order of index
  void unlink(int k);            // k out of its list
  void widenCell(int k, int c);  // cell c's reach to hold k's extent
  void keepCellReaches();        // the cells' reaches from the segments they hold

  const SegmentTable& table_;
  int indexed_ = 0;  // segments 1 to indexed_ are in the index
  // The segments after the last one retired that the grid was sized for; rebuilt when
  // outgrown.
  int builtFor_ = 0;
  // The extents of the first samples of the segments as read (sampled, of the count read).
  std::vector<Extent> readSample_;
  GridAxis columns_{1, {0.0f}, 0, 0}, rows_{1, {0.0f}, 0, 0};  // the finest level's
  std::vector<Level> levels_;
  std::vector<std::int16_t> heads_;  // first segment of each cell, 0 when empty
  // Of each grid cell, a bound on the extents of its segments after retired_, in negated
  // lanes (ExtentsMeeting::negatedLanes): widened as segments join the cell or change in it,
  // and made the union of those a search walked there when it walked all of them.
  mutable std::vector<Floats> cellReach_;
  int retired_ = 0;  // no search looks for segments up to this one
  int grown_ = 0;
  int builds_ = 0;  // how many times the index was built (PassedOver::builtAt)
  // Counts a change of segment k after the last one retired to an extent not within
  // `before`.
  void noteGrowth(int k, const Extent& before) {
    if (k > retired_ && !extentContains(before, extents_[k])) ++grown_;
  }
  // By segment index: the extent, and apart from it its shape and the links of the cell's
  // list, so that a search follows the links through a small array while it reads the extents
  // beside, 16 bytes each, none across two lines of memory (with the shape beside each extent,
  // long's and grid's fast pass took 2 to 4% more time). The shape tells which corners of the
  // extent the end points are, and the bounds the segment lies within: the bits below.
  static constexpr std::uint8_t kFirstOnRight = 1;      // x1 is maxX (else minX), x2 the other
  static constexpr std::uint8_t kFirstOnTop = 2;        // y1 is maxY (else minY), y2 the other
  static constexpr std::uint8_t kInSharedEndBound = 4;  // the segment within kSharedEndBound
  static constexpr std::uint8_t kInSureBound = 8;       // and within kSureBound
  void read(int k);  // the extent and shape of segment k from the table
  GrowingArray<Extent> extents_;
  GrowingArray<std::uint8_t> shapes_;
  GrowingArray<std::int16_t> next_;  // 0 ends a list
  GrowingArray<std::int16_t> prev_;
  GrowingArray<std::int16_t> cell_;   // cell of each segment
  GrowingArray<std::int16_t> level_;  // level of each segment, kInHub, kInTree or kNotPlaced
  GrowingArray<FinestCells> finest_;  // the finest cells of each segment's extent, by cellFor
  // kNotPlaced: retired when the index was built, so in no list (build).
  static constexpr std::int16_t kInHub = -1, kInTree = -2, kNotPlaced = -3;
  LongSegmentTree long_;
  // Hub h keeps its segments in kSectors lists by the direction of their other end point
  // from it, list s starting at heads_[hubFirst_ + h * kSectors + s]. Its reach, and that of
  // each list, holds the extents of all that were ever in the hub or the list since the index
  // was built. Sixteen sectors of about 22.5 degrees: the narrower a list's reach, the more
  // often a search passes over it for its side (the star's fast pass took 2% less time than
  // with eight).
  static constexpr int kSectors = 16;
  struct Hub {
    float x, y;
  };
  std::vector<Hub> hubs_;
  // Extents by columns, with the maxima negated, so that a search compares four of them with
  // its own at once; those of no hub meet nothing.
  template <std::size_t n>
  struct Reaches {
    alignas(16) std::array<float, n> minX, negatedMaxX, minY, negatedMaxY;
    void clear() {
      for (auto* column : {&minX, &negatedMaxX, &minY, &negatedMaxY}) column->fill(INFINITY);
    }
    void widen(std::size_t at, const Extent& e) {
      minX[at] = std::min(minX[at], e.minX);
      negatedMaxX[at] = std::min(negatedMaxX[at], -e.maxX);
      minY[at] = std::min(minY[at], e.minY);
      negatedMaxY[at] = std::min(negatedMaxY[at], -e.maxY);
    }
  };
  Reaches<kMostHubs> hubReach_;
  Reaches<kMostHubs * kSectors> sectorReach_;
  mutable GrowingArray<std::int16_t> found_;        // the search's buffer
  mutable std::vector<std::uint64_t> marks_;        // a bit per segment, all clear between searches
  mutable std::vector<std::uint64_t> markedWords_;  // a bit per word of marks_ with marks
  // Puts a search's `count` segments in order of index: sorted by insertion when fewer than
  // kNetworkFrom, by a sorting network (sortInLanes) when fewer than kRankFrom, ranked when
  // fewer than kMarkFrom, else by marking them in marks_ (ranked from 0, the hatching's pass
  // took 4% more time, from 8 the star's 1% more; ranked up to 64, no faster).
  static constexpr int kNetworkFrom = 4;
  static constexpr int kRankFrom = 16;
  static constexpr int kMarkFrom = 48;
  static constexpr int kRankLanes = 8;  // segments ranked at once
  // The buffer holds this many entries past the segments found, so that the network and the
  // ranking read their last lanes whole.
  static constexpr int kSortSlack = 16;
  void sortFound(std::int16_t* found, int count) const;
  void markFound(std::int16_t* found, int count) const;  // sortFound from kMarkFrom on
  // The hubs by the hash of their point, open addressing, -1 for a free slot: at most a
  // quarter of the slots are taken, so a look-up ends after a probe or two.
  static constexpr int kHubSlotBits = 8;
  static constexpr std::size_t kHubSlots = std::size_t{1} << kHubSlotBits;
  static_assert(kHubSlots >= 4 * kMostHubs);
  std::array<std::int8_t, kHubSlots> hubSlots_{};
  // A bit for each hub's x and one for its y, by coordinateBit: a point whose x or y finds no
  // bit set is no hub, told without hashing the point.
  std::uint64_t hubXBits_ = 0, hubYBits_ = 0;
  int hubFirst_ = 0;
};

}  // namespace meridot

#endif  // MERIDOT_GEOMETRY_EXTENT_INDEX_H_
