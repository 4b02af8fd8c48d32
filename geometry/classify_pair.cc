/*
 * Sorts the pair in work by exact coordinate equality, settling apart and shared-end pairs first
 * so that the crossing point is computed only for the rest.
 */
#include "geometry/classify_pair.h"

#include "geometry/cross_point.h"
#include "geometry/segments_meet.h"

namespace meridot {
namespace {

bool samePoint(Single x1, Single y1, Single x2, Single y2) { return x1 == x2 && y1 == y2; }

}  // namespace

void classifyPair(WorkValues& work) {
  segmentsMeet(work);
  if (work.meetFlag == 0) {
    work.pairClass = PairClass::kApart;
    return;
  }
  const WorkSegment& a = work.segA;
  const WorkSegment& b = work.segB;
  // Returning here keeps sloped collinear segments joined at an end out of computeCrossPoint,
  // which fails when the slopes come out equal.
  if (samePoint(a.x1, a.y1, b.x1, b.y1) || samePoint(a.x1, a.y1, b.x2, b.y2) ||
      samePoint(a.x2, a.y2, b.x1, b.y1) || samePoint(a.x2, a.y2, b.x2, b.y2)) {
    work.pairClass = PairClass::kSharedEnd;
    return;
  }
  computeCrossPoint(work);
  const CrossPoint& p = work.crossPoint;
  // A crossing point equal to end points of both segments cannot occur here, since those ends
  // would have matched above.
  if (samePoint(p.xi, p.yi, b.x1, b.y1) || samePoint(p.xi, p.yi, b.x2, b.y2)) {
    work.pairClass = PairClass::kEndsOnA;
  } else if (samePoint(p.xi, p.yi, a.x1, a.y1) || samePoint(p.xi, p.yi, a.x2, a.y2)) {
    work.pairClass = PairClass::kEndsOnB;
  } else {
    work.pairClass = PairClass::kCrossing;
  }
}

}  // namespace meridot
