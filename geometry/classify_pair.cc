#include "geometry/classify_pair.h"

#include "geometry/cross_point.h"
#include "geometry/segments_meet.h"
#include "geometry/work_segment_lanes.h"

namespace meridot {

void classifyPair(WorkValues& work) {
  segmentsMeet(work);
  if (work.meetFlag == 0) {
    work.pairClass = PairClass::kApart;
    return;
  }
  const Floats a = endLanes(work.segA), b = endLanes(work.segB);
  if (isEndPoint(__builtin_shufflevector(a, a, 0, 1, 0, 1), b) ||
      isEndPoint(__builtin_shufflevector(a, a, 2, 3, 2, 3), b)) {
    work.pairClass = PairClass::kSharedEnd;
    return;
  }
  computeCrossPoint(work);
  const CrossPoint& p = work.crossPoint;
  const Floats point = floatLanes(p.xi, p.yi, p.xi, p.yi);
  if (isEndPoint(point, b)) {
    work.pairClass = PairClass::kEndsOnA;
  } else if (isEndPoint(point, a)) {
    work.pairClass = PairClass::kEndsOnB;
  } else {
    work.pairClass = PairClass::kCrossing;
  }
}

}  // namespace meridot
