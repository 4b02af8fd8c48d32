// Every piece of the table after the split pass, in the formats that GIS tools read: WKT,
// GeoJSON and CSV. Used by meridot-svg; writes nothing itself.
//
// The plot file holds entries 1 to 20; these hold all of them, each with its entry number k,
// its cycle number k mod 6 (the "lc" line before it in the plot file) and whether it reaches
// the plot file (k <= 20). Coordinates are written as the shortest text that reads back as
// the same single-precision value.
#ifndef MERIDOT_OUTPUT_PIECE_EXPORT_H_
#define MERIDOT_OUTPUT_PIECE_EXPORT_H_

#include <string>

#include "frame/segment_table.h"
#include "number/single.h"

namespace meridot {

enum class PieceFormat {
  // One MULTILINESTRING of every piece in entry order, one piece a line: the k-th line string
  // is entry k. "MULTILINESTRING EMPTY" for an empty table.
  kWkt,
  // A FeatureCollection with one LineString Feature a line, in entry order, its properties
  // "entry", "cycle" and "in_plot_file".
  kGeoJson,
  // The header "entry,cycle,in_plot_file,x1,y1,x2,y2", then one row a piece in entry order;
  // in_plot_file is true or false.
  kCsv,
};

// The shortest decimal text that reads back (as a float) as v: "0.1", "3", "-2.5e-07",
// "1e+20". Zero is "0" (the number model has no negative zero to show).
std::string shortestText(Single v);

// Entries 1 to table.segmentCount in the format, as a complete document (ASCII, LF line ends).
std::string pieceExport(const SegmentTable& table, PieceFormat format);

}  // namespace meridot

#endif  // MERIDOT_OUTPUT_PIECE_EXPORT_H_
