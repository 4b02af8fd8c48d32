// The crossing point: where the lines through segA and segB meet.
#ifndef MERIDOT_GEOMETRY_CROSS_POINT_H_
#define MERIDOT_GEOMETRY_CROSS_POINT_H_

#include "frame/work_values.h"

namespace meridot {

// Writes crossPoint.xi, then crossPoint.yi, from the slope-and-intercept form of each line:
//   A vertical (ax2 = ax1): xi = ax1, m = (by2 - by1) / (bx2 - bx1), yi = m*xi + (by1 - m*bx1);
//   else B vertical:        xi = bx1, m = (ay2 - ay1) / (ax2 - ax1), yi = m*xi + (ay1 - m*ax1);
//   else: mB, bB = by1 - mB*bx1, mA, bA = ay1 - mA*ax1, xi = (bB - bA) / (mA - mB),
//         yi = mA*xi + bA.
// Every operation rounded on its own, in that order.
// REQUIRES: segA and segB are not both vertical (the classification calls it only for pairs
// that meet and share no end point).
// Fails with error 11 when the slopes come out equal (collinear segments that are not
// axis-parallel) or a difference of unequal x coordinates is +0; error 6 on overflow.
void computeCrossPoint(WorkValues& work);

// What computeCrossPoint writes, and the call point it leaves set, for a horizontal segment
// and a vertical one that cross inside both: xi the vertical one's x1 as it stands, yi the
// horizontal one's y1 (+0 when that counts as zero). REQUIRES: one of segA and segB has y1
// equal to y2, the other x1 equal to x2; each one's line lies strictly between the other's
// end points; the horizontal one's x coordinates lie 2^-126 or more apart.
void crossSquarely(WorkValues& work);

}  // namespace meridot

#endif  // MERIDOT_GEOMETRY_CROSS_POINT_H_
