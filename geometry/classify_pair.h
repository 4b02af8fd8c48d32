// The pair classification: what the split pass does with segA and segB.
#ifndef MERIDOT_GEOMETRY_CLASSIFY_PAIR_H_
#define MERIDOT_GEOMETRY_CLASSIFY_PAIR_H_

#include "frame/work_values.h"

namespace meridot {

// Sets pairClass (and meetFlag): kApart when the segments do not meet; kSharedEnd when an end
// point of A equals one of B (crossPoint untouched); otherwise computes crossPoint and gives
// kEndsOnA when it equals an end point of B, else kEndsOnB when it equals one of A, else
// kCrossing. Points are equal when both coordinates are exactly equal: a point that misses an
// end point by rounding is a crossing.
void classifyPair(WorkValues& work);

// What classifyPair sets, and the call point it leaves set, for a horizontal segment and a
// vertical one that cross inside both: meetFlag 1, kCrossing, the crossing point as
// crossSquarely gives it. REQUIRES: what crossSquarely requires, and every coordinate of
// both within kSureBound in magnitude.
void classifySquareCrossing(WorkValues& work);

}  // namespace meridot

#endif  // MERIDOT_GEOMETRY_CLASSIFY_PAIR_H_
