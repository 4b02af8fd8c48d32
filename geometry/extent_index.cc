#include "geometry/extent_index.h"

#include <algorithm>
#include <cmath>

namespace meridot {

Extent extentOf(const SegmentTable& table, int k) {
  const float x1 = table.x1[k].toFloat();
  const float x2 = table.x2[k].toFloat();
  const float y1 = table.y1[k].toFloat();
  const float y2 = table.y2[k].toFloat();
  return {std::min(x1, x2), std::max(x1, x2), std::min(y1, y2), std::max(y1, y2)};
}

ExtentIndex::ExtentIndex(const SegmentTable& table) : table_(table) {
  indexed_ = table.segmentCount;
  build();
}

void ExtentIndex::build() {
  builtFor_ = std::max(indexed_, 1);
  const std::size_t slots = static_cast<std::size_t>(indexed_) + 1;
  nodes_.assign(slots, Node{});
  cell_.assign(slots, 0);
  level_.assign(slots, 0);

  // The area: the extents of all segments now held.
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
  for (int k = 1; k <= indexed_; ++k) {
    const Extent e = extentOf(table_, k);
    nodes_[k].extent = e;
    if (k == 1) {
      minX = e.minX, maxX = e.maxX, minY = e.minY, maxY = e.maxY;
    } else {
      minX = std::min<double>(minX, e.minX);
      maxX = std::max<double>(maxX, e.maxX);
      minY = std::min<double>(minY, e.minY);
      maxY = std::max<double>(maxY, e.maxY);
    }
  }
  originX_ = minX;
  originY_ = minY;

  // About two cells per segment on the finest level.
  int side = 1;
  while (side * side * 2 < builtFor_) side *= 2;
  levels_.clear();
  int cells = 0;
  for (int s = side;; s /= 2) {
    const double width = maxX - minX;
    const double height = maxY - minY;
    levels_.push_back({s, cells, width > 0 ? s / width : 0.0, height > 0 ? s / height : 0.0});
    cells += s * s;
    if (s == 1) break;
  }
  heads_.assign(static_cast<std::size_t>(cells), 0);
  for (int k = 1; k <= indexed_; ++k) place(k);
}

int ExtentIndex::column(const Level& level, float x) const {
  const double c = std::floor((static_cast<double>(x) - originX_) * level.scaleX);
  return static_cast<int>(std::clamp(c, 0.0, static_cast<double>(level.side - 1)));
}

int ExtentIndex::row(const Level& level, float y) const {
  const double r = std::floor((static_cast<double>(y) - originY_) * level.scaleY);
  return static_cast<int>(std::clamp(r, 0.0, static_cast<double>(level.side - 1)));
}

void ExtentIndex::place(int k) {
  const Extent& e = nodes_[k].extent;
  int l = 0;
  int cx = 0, cy = 0;
  for (;; ++l) {
    const Level& level = levels_[l];
    cx = column(level, e.minX);
    cy = row(level, e.minY);
    if (column(level, e.maxX) - cx <= 1 && row(level, e.maxY) - cy <= 1) break;
  }
  Level& level = levels_[l];
  ++level.population;
  const int c = level.firstCell + cy * level.side + cx;
  level_[k] = static_cast<std::int16_t>(l);
  cell_[k] = c;
  // Each list runs from the highest index down, so a search for the segments after some
  // index stops at the first one not after it. Appended segments go first.
  int before = 0;
  int at = heads_[c];
  while (at > k) before = at, at = nodes_[at].next;
  nodes_[k].prev = before;
  nodes_[k].next = at;
  if (at != 0) nodes_[at].prev = k;
  if (before != 0) {
    nodes_[before].next = k;
  } else {
    heads_[c] = k;
  }
}

void ExtentIndex::unlink(int k) {
  --levels_[level_[k]].population;
  const Node& node = nodes_[k];
  if (node.prev != 0) {
    nodes_[node.prev].next = node.next;
  } else {
    heads_[cell_[k]] = node.next;
  }
  if (node.next != 0) nodes_[node.next].prev = node.prev;
}

void ExtentIndex::insert(int k) {
  indexed_ = k;
  if (indexed_ > 4 * builtFor_) {
    build();
    return;
  }
  nodes_.push_back({extentOf(table_, k), 0, 0});
  cell_.push_back(0);
  level_.push_back(0);
  place(k);
}

void ExtentIndex::update(int k) {
  unlink(k);
  nodes_[k].extent = extentOf(table_, k);
  place(k);
}

void ExtentIndex::query(const Extent& reach, int after, std::vector<std::int16_t>& out) const {
  out.clear();
  for (const Level& level : levels_) {
    if (level.population == 0) continue;
    // A segment on this level spans at most two cells, so one whose extent meets `reach`
    // starts at most one cell before reach's first cell.
    const int x0 = std::max(column(level, reach.minX) - 1, 0);
    const int x1 = column(level, reach.maxX);
    const int y0 = std::max(row(level, reach.minY) - 1, 0);
    const int y1 = row(level, reach.maxY);
    for (int cy = y0; cy <= y1; ++cy) {
      const int rowStart = level.firstCell + cy * level.side;
      for (int cx = x0; cx <= x1; ++cx) {
        for (int k = heads_[rowStart + cx]; k > after; k = nodes_[k].next) {
          if (extentsMeet(reach, nodes_[k].extent)) {
            out.push_back(static_cast<std::int16_t>(k));
          }
        }
      }
    }
  }
  std::sort(out.begin(), out.end());
}

}  // namespace meridot
