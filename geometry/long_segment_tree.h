// LongSegmentTree: long segments of the table as they were when the tree was built, grouped
// by their end points, so that a search passes over a whole group whose end points lie surely
// on one side of the searching segment's line, or whose extents miss the search's.
//
// Long segments whose extents overlap (hatching, fans, bundles of nearly parallel lines,
// stacked rows) meet one another by their extents almost everywhere, so an index of extents
// hands every pair of them to the side tests. Grouped in a tree by their first and their
// second end points (each group split in two at the middle of the coordinate that varies most
// among them), a group of neighbouring lines has two small boxes of end points; when both
// boxes lie surely on one side of a segment's line, so does every segment of the group, and
// the crossing test would reject each of them against it at its first side test.
//
// The tree holds the segments as built: a segment that changes is removed (and the tree built
// again over the rest once half of its segments are gone), and segments appended later are
// never in it. Memory: about 60 bytes per segment held, two thirds of them the groups.
#ifndef MERIDOT_GEOMETRY_LONG_SEGMENT_TREE_H_
#define MERIDOT_GEOMETRY_LONG_SEGMENT_TREE_H_

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "geometry/extent.h"
#include "geometry/float_lanes.h"

namespace meridot {

class LongSegmentTree {
 public:
  // Segments in a leaf at most.
  static constexpr int kLeafSize = 8;

  // Holds the given segments, each with its end points, replacing those held; `count` is
  // the highest segment index the tree may be asked about. REQUIRES: no coordinate with
  // exponent field 255.
  void build(std::vector<std::pair<std::int16_t, Ends>> segments, int count);

  // Whether segment k is held; removes it (REQUIRES: held).
  bool holds(int k) const {
    return k < static_cast<int>(slot_.size()) && slot_[static_cast<std::size_t>(k)] >= 0;
  }
  void remove(int k);
  // The segments held, which it no longer holds.
  std::vector<std::int16_t> release();

  int size() const { return held_; }

  // Whether the tree earns its searches from a segment's line: through the first
  // kTrialSearches of them, and after them while the segments they passed over by their side
  // number at least kPassedPerFound times those they found. Long segments that cross one
  // another (long random ones) are mostly found, and the grid finds them for less.
  static constexpr int kTrialSearches = 128;
  static constexpr int kPassedPerFound = 4;
  bool earnsItsSearches() const {
    return searches_ < kTrialSearches || passed_ >= kPassedPerFound * found_;
  }

  // Appends to found[count...] every held segment k > after whose extent meets `reach`,
  // except that when `line` is given (the searching segment's end points, x1, y1, x2, y2,
  // within kSureBound), the groups within kSureBound whose end points lie surely on one side
  // of it are passed over, and `passedBySide` set when any is. Returns the new count; the
  // segments are appended in no particular order.
  int search(const Extent& reach, int after, const Floats* line, std::int16_t* found, int count,
             bool& passedBySide) const;

  std::size_t memoryUsed() const {
    return nodes_.capacity() * sizeof(Node) + members_.capacity() * sizeof(std::int16_t) +
           ends_.capacity() * sizeof(Ends) + slot_.capacity() * sizeof(std::int16_t);
  }

 private:
  struct Node {
    // The boxes of the first and of the second end points, (minX, maxX, minY, maxY) each.
    Floats first, second;
    Floats all;               // the box of both
    std::int32_t begin, end;  // the members' slots
    std::int32_t right;       // the second child (the first follows the node), 0 for a leaf
    std::int16_t highest;     // the highest segment of the group
    std::uint8_t withinSure;  // the group within kSureBound
  };
  int buildNode(std::vector<std::pair<std::int16_t, Ends>>& segments, int begin, int end);

  std::vector<Node> nodes_;
  std::vector<std::int16_t> members_;  // by slot, in the order of the leaves; 0 once removed
  std::vector<Ends> ends_;             // by slot
  std::vector<std::int16_t> slot_;     // by segment, -1 when not held
  int held_ = 0;
  // The searches from a line since the tree was built, the segments they found and those
  // passed over by side (counted by groups, those removed since included).
  mutable int searches_ = 0;
  mutable long found_ = 0, passed_ = 0;
};

}  // namespace meridot

#endif  // MERIDOT_GEOMETRY_LONG_SEGMENT_TREE_H_
