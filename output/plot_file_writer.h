// The plot file writer: the run's last phase, writing the plot file from the segment table.
#ifndef MERIDOT_OUTPUT_PLOT_FILE_WRITER_H_
#define MERIDOT_OUTPUT_PLOT_FILE_WRITER_H_

#include "frame/program.h"

namespace meridot {

// The plot file the writer writes, in the current directory.
inline constexpr char kPlotFileName[] = "TEMP.TXT";

// Replaces the plot file kPlotFileName with 42 lines: "hd"; for k = 1 to 20 (always twenty,
// whatever the segment count) the cycle line "lc" + formatNumber(k mod 6) and the coordinate
// line of segment k, its four number texts joined with nothing between them (slots past the
// count read as 0); then "lc2". The file is opened under the lowest free file number and
// closed before returning. Failures are those of the output file.
void writePlotFile(Program& program);

}  // namespace meridot

#endif  // MERIDOT_OUTPUT_PLOT_FILE_WRITER_H_
