#include "geometry/split_pass.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "frame/code_location.h"
#include "geometry/classify_pair.h"
#include "geometry/extent_index.h"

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
void splitAll(SegmentTable& table, WorkValues& work) {
  if (table.segmentCount < 2) return;
  if (!allFinite(table)) return splitAllPlain(table, work);

  ExtentIndex index(table);
  std::vector<std::int16_t> candidates;
  int lastI = 0, lastJ = 0;
  int i = 0;
  do {
    ++i;
    const int turnStart = table.segmentCount;
    Extent reach = index.extent(i);
    index.query(reach, i, candidates);
    std::size_t nextCandidate = 0;
    int collected = table.segmentCount;
    int j = i;
    for (;;) {
      if (nextCandidate < candidates.size()) {
        j = candidates[nextCandidate++];
      } else {
        j = std::max(j + 1, collected + 1);
        if (j > table.segmentCount) break;
      }
      if (!extentsMeet(index.extent(i), index.extent(j))) continue;

      // A pair the plain pass reaches just before this one, and that was passed over here,
      // leaves pairClass kApart; a stop in this pair's classification keeps it.
      const bool predecessorExamined =
          j > i + 1 ? (lastI == i && lastJ == j - 1) : (lastI == i - 1 && lastJ == turnStart);
      if (!predecessorExamined && !(i == 1 && j == 2)) work.pairClass = PairClass::kApart;
      const int countBefore = table.segmentCount;
      examinePair(table, work, static_cast<std::int16_t>(i), static_cast<std::int16_t>(j));
      lastI = i, lastJ = j;
      if (table.segmentCount == countBefore) continue;

      const bool cutA = work.pairClass != PairClass::kEndsOnB;
      const bool cutB = work.pairClass != PairClass::kEndsOnA;
      for (int n = countBefore + 1; n <= table.segmentCount; ++n) index.insert(n);
      if (cutB) index.update(j);
      if (cutA) {
        index.update(i);
        if (!extentContains(reach, index.extent(i))) {
          reach = index.extent(i);
          index.query(reach, j, candidates);
          nextCandidate = 0;
          collected = table.segmentCount;
        }
      }
    }
  } while (i != table.segmentCount - 1);

  // The plain pass's last pair is (count - 1, count), and the work values keep it. When that
  // pair's extents are apart it was passed over here; classifying it now computes nothing.
  const int n = table.segmentCount;
  if (lastI != n - 1 || lastJ != n) {
    examinePair(table, work, static_cast<std::int16_t>(n - 1), static_cast<std::int16_t>(n));
  }
}

}  // namespace meridot
