// An SVG picture of one run's cutting: the segments as read, the pieces after the split pass,
// and the points where the pass cut. Used by meridot-svg; writes nothing itself.
#ifndef MERIDOT_OUTPUT_SVG_PICTURE_H_
#define MERIDOT_OUTPUT_SVG_PICTURE_H_

#include <string>
#include <string_view>

#include "frame/segment_table.h"

namespace meridot {

// Palette of the plot file's cycle numbers: entry k of TEMP.TXT is drawn in kCycleColours[k % 6].
inline constexpr std::string_view kCycleColours[6] = {"#CC79A7", "#E69F00", "#56B4E9",
                                                      "#009E73", "#D55E00", "#0072B2"};

// The picture, as a complete SVG document (UTF-8, LF line ends).
//
// `asRead` is the table right after reading: its segmentCount is the count read. `afterSplit`
// is the same table after splitAll: entries 1 to asRead.segmentCount are the segments read,
// shortened in place; the entries above are the pieces the pass appended, each starting at
// the point where it was cut off.
//
// Two panels side by side, on the same scale (equal in x and y, y pointing up, axes ticked at
// round data values). The left one shows the segments read; the right one the pieces and the
// cut points. Each drawn thing is an element of its own in a group with a fixed id, so the
// picture can be read back:
//   g#segments-read   one <line> per segment read, k = 1 .. count read
//   g#other-pieces    one <line> per piece not in the plot file, k = 21 .. segmentCount
//   g#plotted-pieces  one <line> per piece in the plot file, k = 1 .. min(20, segmentCount),
//                     stroked in its cycle colour kCycleColours[k % 6]
//   g#cut-points      one <circle> per appended piece, at its first end point
// The <rect> of g#read-axes and of g#split-axes frames its panel's plot area; everything
// of the panel's groups above lies inside it. Every one of these elements carries data-k="k", its
// table index. Coordinates are user units of the root's viewBox and lie inside it.
std::string svgPicture(const SegmentTable& asRead, const SegmentTable& afterSplit);

}  // namespace meridot

#endif  // MERIDOT_OUTPUT_SVG_PICTURE_H_
