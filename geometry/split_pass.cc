#include "geometry/split_pass.h"

#include "frame/code_location.h"
#include "geometry/classify_pair.h"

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

void splitAll(SegmentTable& table, WorkValues& work) {
  if (table.segmentCount < 2) return;
  std::int16_t i = 0;
  do {
    ++i;
    std::int16_t j = i;
    do {
      ++j;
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
    } while (j != table.segmentCount);
  } while (i != table.segmentCount - 1);
}

}  // namespace meridot
