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

// Say A is the horizontal one, at y = c, and B the vertical one, at x = d (swapped, the same
// holds with the roles swapped). Neither of B's x lies beyond A's x range and B's y lie on
// both sides of c, so the crossing test goes on to its side tests. Of B's end points against
// A's line, each side value is ((ax1 - ax2) * (by - c)) + (+0 * (ax1 - d)): the second
// product is +0, and the first has the sign of the exact (ax1 - ax2)(by - c) or is +0, since
// rounding, the sum rule and the rule of results below 2^-126 never turn a sign; by1 - c and
// by2 - c have opposite signs, so the product of the two side values is not positive, and
// the test does not reject. Likewise for A's end points against B's line, whose side values
// are +0 + ((by1 - by2) * (d - ax)). Within kSureBound no difference, product or sum on the
// way comes near 2^128, and the sure signs are those of the values computed, so nothing
// fails whichever way the side tests are taken. The two are not both horizontal nor both
// vertical, so they meet. No end point of A equals one of B (their y differ), and the
// crossing point (d, c) is no end point of B (its y is c) nor of A (its x is d): kCrossing.
void classifySquareCrossing(WorkValues& work) {
  work.meetFlag = 1;
  crossSquarely(work);
  work.pairClass = PairClass::kCrossing;
}

}  // namespace meridot
