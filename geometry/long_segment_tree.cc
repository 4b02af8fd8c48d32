#include "geometry/long_segment_tree.h"

#include <algorithm>
#include <cstring>

#include "geometry/side_sign.h"

namespace meridot {
namespace {

// The box (minX, maxX, minY, maxY) of one end point, and two boxes' union.
Floats pointBox(float x, float y) { return Floats{x, x, y, y}; }

Floats unite(Floats a, Floats b) {
  return Floats{std::min(a[0], b[0]), std::max(a[1], b[1]), std::min(a[2], b[2]),
                std::max(a[3], b[3])};
}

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
  for (std::size_t s = 0; s < segments.size(); ++s) {
    members_.push_back(segments[s].first);
    ends_.push_back(segments[s].second);
    slot_[static_cast<std::size_t>(segments[s].first)] = static_cast<std::int16_t>(s);
  }
}

int LongSegmentTree::buildNode(std::vector<std::pair<std::int16_t, Ends>>& segments, int begin,
                               int end) {
  const int at = static_cast<int>(nodes_.size());
  nodes_.emplace_back();
  const Ends& e0 = segments[static_cast<std::size_t>(begin)].second;
  Floats first = pointBox(e0.x1, e0.y1), second = pointBox(e0.x2, e0.y2);
  int highest = 0;
  for (int s = begin; s < end; ++s) {
    const auto& [k, e] = segments[static_cast<std::size_t>(s)];
    first = unite(first, pointBox(e.x1, e.y1));
    second = unite(second, pointBox(e.x2, e.y2));
    highest = std::max<int>(highest, k);
  }
  int right = 0;
  if (end - begin > kLeafSize) {
    // Split at the middle of the end-point coordinate that varies most.
    const float spreads[4] = {first[1] - first[0], first[3] - first[2], second[1] - second[0],
                              second[3] - second[2]};
    const int axis = static_cast<int>(std::max_element(spreads, spreads + 4) - spreads);
    const auto key = [axis](const Ends& e) {
      const float keys[4] = {e.x1, e.y1, e.x2, e.y2};
      return keys[axis];
    };
    const int middle = begin + (end - begin) / 2;
    std::nth_element(segments.begin() + begin, segments.begin() + middle, segments.begin() + end,
                     [&](const auto& a, const auto& b) { return key(a.second) < key(b.second); });
    buildNode(segments, begin, middle);
    right = buildNode(segments, middle, end);
  }
  Node& node = nodes_[static_cast<std::size_t>(at)];
  node.first = first;
  node.second = second;
  node.begin = begin;
  node.end = end;
  node.right = right;
  node.highest = static_cast<std::int16_t>(highest);
  const Floats all = unite(first, second);
  node.withinSure = withinSureBound(all[0], all[1], all[2], all[3]) ? 1 : 0;
  return at;
}

void LongSegmentTree::remove(int k) {
  std::int16_t& s = slot_[static_cast<std::size_t>(k)];
  members_[static_cast<std::size_t>(s)] = 0;
  s = -1;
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
    const Floats all = unite(node.first, node.second);
    Extent box;
    std::memcpy(&box, &all, sizeof box);
    if (!meetsReach(box)) continue;
    if (line != nullptr && node.withinSure && sideOf(node.first, node.second) != 0) {
      passed_ += node.end - node.begin;
      passedBySide = true;
      continue;
    }
    if (node.right == 0) {
      for (int s = node.begin; s < node.end; ++s) {
        const std::int16_t k = members_[static_cast<std::size_t>(s)];
        found[count] = k;
        count += (k > after) & meetsReach(extentOfEnds(ends_[static_cast<std::size_t>(s)]));
      }
      continue;
    }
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
