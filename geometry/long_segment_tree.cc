/*
 * Keeps segments in a binary tree of bounding boxes laid out in one array, and gathers those whose
 * extents meet a search's. build lets buildNode reorder the segments while it lays out the nodes,
 * then copies them into slots in that final order, so a node's begin and end select a run of
 * slots. remove blanks a slot and leaves the boxes as they were, still large enough for what
 * remains, until it calls build again. search walks down from node 0 and keeps counts that build
 * resets.
 */
#include "geometry/long_segment_tree.h"

#include <algorithm>
#include <cstring>

#include "geometry/side_sign.h"

namespace meridot {
namespace {

// Boxes (minX, maxX, minY, maxY) are united while the tree is built in the form (minX, -maxX,
// minY, -maxY), where the union of two is their lane-wise minimum. Negation is exact.
constexpr Ints kNegateMax = {0, INT32_MIN, 0, INT32_MIN};

// Flipping a sign bit twice restores it, so the same call converts to the united form and back:
// (1, 5, 2, 7) becomes (1, -5, 2, -7).
Floats flipMax(Floats box) {
  return reinterpret_cast<Floats>(reinterpret_cast<Ints>(box) ^ kNegateMax);
}

Floats lanesMin(Floats a, Floats b) { return a < b ? a : b; }

// The union of two boxes (minX, maxX, minY, maxY), every zero +0.
Floats unite(Floats a, Floats b) { return flipMax(lanesMin(flipMax(a), flipMax(b))) + 0.0f; }

}  // namespace

void LongSegmentTree::build(std::vector<std::pair<std::int16_t, Ends>> segments, int count) {
  nodes_.clear();
  members_.clear();
  ends_.clear();
  slot_.assign(static_cast<std::size_t>(count) + 1, -1);
  held_ = static_cast<int>(segments.size());
  searches_ = 0;
  found_ = passed_ = 0;
  if (segments.empty()) return;
  nodes_.reserve(segments.size() / (kLeafSize / 2) + 1);
  buildNode(segments, 0, static_cast<int>(segments.size()));
  // This must follow buildNode, which permutes the segments: slot s has to match the ranges stored
  // in the nodes.
  for (std::size_t s = 0; s < segments.size(); ++s) {
    members_.push_back(segments[s].first);
    ends_.push_back(segments[s].second);
    slot_[static_cast<std::size_t>(segments[s].first)] = static_cast<std::int16_t>(s);
  }
}

int LongSegmentTree::buildNode(std::vector<std::pair<std::int16_t, Ends>>& segments, int begin,
                               int end) {
  // The node is claimed before its children, so the first child lands at index at + 1. It is kept
  // as an index because the recursion can reallocate nodes_, which would invalidate a reference.
  const int at = static_cast<int>(nodes_.size());
  nodes_.emplace_back();
  // Both boxes in the united form: each end point (x, y) as (x, -x, y, -y).
  Floats first = Floats{} + INFINITY, second = first;
  int highest = 0;
  for (int s = begin; s < end; ++s) {
    const auto& [k, e] = segments[static_cast<std::size_t>(s)];
    Floats ends;
    std::memcpy(&ends, &e, sizeof ends);
    first = lanesMin(first, flipMax(__builtin_shufflevector(ends, ends, 0, 0, 1, 1)));
    second = lanesMin(second, flipMax(__builtin_shufflevector(ends, ends, 2, 2, 3, 3)));
    highest = std::max<int>(highest, k);
  }
  first = flipMax(first) + 0.0f;
  second = flipMax(second) + 0.0f;
  int right = 0;
  if (end - begin > kLeafSize) {
    // Split at the middle of the end-point coordinate that varies most.
    const float spreads[4] = {first[1] - first[0], first[3] - first[2], second[1] - second[0],
                              second[3] - second[2]};
    const int axis = static_cast<int>(std::max_element(spreads, spreads + 4) - spreads);
    // The split is by count, so equal coordinates cannot stall it: 20 segments become 10 and 10,
    // then leaves of 5.
    const int middle = begin + (end - begin) / 2;
    const auto split = [&](float Ends::*key) {
      std::nth_element(
          segments.begin() + begin, segments.begin() + middle, segments.begin() + end,
          [key](const auto& a, const auto& b) { return a.second.*key < b.second.*key; });
    };
    static constexpr float Ends::*kKeys[4] = {&Ends::x1, &Ends::y1, &Ends::x2, &Ends::y2};
    split(kKeys[axis]);
    buildNode(segments, begin, middle);
    right = buildNode(segments, middle, end);
  }
  Node& node = nodes_[static_cast<std::size_t>(at)];
  node.first = first;
  node.second = second;
  node.all = unite(first, second);
  node.begin = begin;
  node.end = end;
  node.right = right;
  node.highest = static_cast<std::int16_t>(highest);
  const Floats& all = node.all;
  node.withinSure = withinSureBound(all[0], all[1], all[2], all[3]) ? 1 : 0;
  return at;
}

void LongSegmentTree::remove(int k) {
  std::int16_t& s = slot_[static_cast<std::size_t>(k)];
  // With after at least 0, the mark 0 fails the k > after test in search.
  members_[static_cast<std::size_t>(s)] = 0;
  s = -1;
  // Of 9 segments built, the fifth removal leaves 4, and 4 * 2 < 9 starts the rebuild.
  --held_;
  // The groups' boxes still hold the removed segments: once half are gone, the rest are
  // grouped again.
  if (held_ * 2 < static_cast<int>(members_.size())) {
    std::vector<std::pair<std::int16_t, Ends>> rest;
    rest.reserve(static_cast<std::size_t>(held_));
    for (std::size_t t = 0; t < members_.size(); ++t) {
      if (members_[t] != 0) rest.emplace_back(members_[t], ends_[t]);
    }
    build(std::move(rest), static_cast<int>(slot_.size()) - 1);
  }
}

std::vector<std::int16_t> LongSegmentTree::release() {
  std::vector<std::int16_t> held;
  for (const std::int16_t k : members_) {
    if (k != 0) held.push_back(k);
  }
  build({}, static_cast<int>(slot_.size()) - 1);
  return held;
}

int LongSegmentTree::search(const Extent& reach, int after, const Floats* line, std::int16_t* found,
                            int count, bool& passedBySide) const {
  // An empty tree has no root node to read.
  if (held_ == 0) return count;
  const int countBefore = count;
  const ExtentsMeeting meetsReach(reach);
  const SureSideOfBoxes sideOf(line != nullptr ? *line : Floats{});
  int stack[64];
  int depth = 0;
  stack[depth++] = 0;
  while (depth > 0) {
    const Node& node = nodes_[static_cast<std::size_t>(stack[--depth])];
    if (node.highest <= after) continue;
    Extent box;
    std::memcpy(&box, &node.all, sizeof box);
    if (!meetsReach(box)) continue;
    if (line != nullptr && node.withinSure && sideOf(node.first, node.second) != 0) {
      passed_ += node.end - node.begin;
      passedBySide = true;
      continue;
    }
    if (node.right == 0) {
      for (int s = node.begin; s < node.end; ++s) {
        const std::int16_t k = members_[static_cast<std::size_t>(s)];
        // Written for every slot but kept only when count advances, so found needs room for one
        // entry beyond the result. With after 5 and slots 7, 3, 9 all meeting reach, 3 goes to
        // found[1] and 9 overwrites it.
        found[count] = k;
        count += (k > after) & meetsReach(extentOfEnds(ends_[static_cast<std::size_t>(s)]));
      }
      continue;
    }
    // Pushed first, so the first child is popped first; halving by count keeps the depth far below
    // the 64 entries.
    stack[depth++] = node.right;
    stack[depth++] = static_cast<int>(&node - nodes_.data()) + 1;
  }
  if (line != nullptr) {
    ++searches_;
    found_ += count - countBefore;
  }
  return count;
}

}  // namespace meridot
