// An SVG picture of one run's cutting: the segments as read, the pieces after the split pass,
// the points where the pass cut, and the entries of the plot file enlarged. Used by
// meridot-svg; writes nothing itself.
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
// the point where it was cut off. `inputName` names the segment file in the first title.
//
// Three panels side by side. The first shows the segments read, the second every piece and
// the cut points, both over the box around all segments; the third the box around entries 1
// to 20 with a margin, enlarged, with the pieces and cut points inside it. y points up and
// the axes are ticked at round data values. A panel's scale is equal in x and y unless one
// side of its box is more than five times the other; then each axis fills the panel and the
// panel's title says how much one is stretched against the other.
//
// Drawn from six segments to a full table: the pieces above entry 20 as thin, light lines,
// the line widths shrinking as the ink of a panel grows; the cut points under the pieces,
// once per point, their size shrinking as their number grows, and left out (with a note in
// the legend) where they would cover the panel; the entry numbers of the plot file beside
// their pieces, placed clear of one another where there is room, with a white halo. The
// second panel shows them only when all have room there; the third always does.
//
// Each drawn thing is an element of its own in a group with a fixed id, so the picture can be
// read back:
//   g#segments-read         one <line> per segment read, k = 1 .. count read
//   g#cut-points            one <circle> per distinct point where a piece was cut off, at
//                           the first end point of the first appended piece k that starts
//                           there (none when left out)
//   g#other-pieces          one <line> per piece not in the plot file, k = 21 .. segmentCount
//   g#plotted-pieces        one <line> per piece in the plot file, k = 1 .. min(20, count),
//                           stroked in its cycle colour kCycleColours[k % 6]
//   g#piece-numbers         one <text> per piece in the plot file, its body k, or none
//   g#zoom-box              the <rect> of the third panel's box, in the second panel
//   g#zoom-cut-points, g#zoom-other-pieces, g#zoom-plotted-pieces, g#zoom-piece-numbers
//                           the same for the third panel: the cut points inside its box, the
//                           pieces above 20 clipped to it (those outside left out), entries
//                           1 to 20 whole
// The <rect> of g#read-axes, g#split-axes and g#zoom-axes frames its panel's plot area;
// everything of the panel's groups above lies inside it. Every line and circle of these
// groups carries data-k="k", its table index. Coordinates are user units of the root's
// viewBox and lie inside it.
std::string svgPicture(const SegmentTable& asRead, const SegmentTable& afterSplit,
                       std::string_view inputName = "KVN_TEMP.TXT");

}  // namespace meridot

#endif  // MERIDOT_OUTPUT_SVG_PICTURE_H_
