// The segment file reader: the first phase of the run.
//
// Reads the segment input file line by line. A line whose first byte is a blank is a segment:
// a blank, x1, a blank, y1, a blank, x2, a blank, y2 and whatever follows to the end of the
// line. The separators are single blanks, found one after the other (runs of blanks are not
// skipped); each field is converted together with the blank in front of it, the last one
// running to the end of the line. Every other line, an empty one included, is passed over.
#ifndef MERIDOT_INPUT_SEGMENT_FILE_READER_H_
#define MERIDOT_INPUT_SEGMENT_FILE_READER_H_

#include "frame/program.h"

namespace meridot {

// The segment file the reader opens, in the current directory.
inline constexpr char kSegmentFileName[] = "KVN_TEMP.TXT";

// Reads kSegmentFileName into program.table (segments 1 to segmentCount, in file order) and
// closes it; segA holds the last segment read. Each segment is stored with x1 < x2 when it is
// not vertical; a vertical one with its end points in the reverse of their order in the line.
// Errors: those of opening and reading the file (53 when it is absent); 5 for a segment line
// with fewer than four blanks; those of converting a field (2, 6, 13); 6 for a field value
// beyond the single-precision range, and for one segment past the table's capacity.
void readSegmentFile(Program& program);

// The same reading without the shortcuts that readSegmentFile takes for lines lying whole in
// the block at hand and for segment lines of plain fields: every line copied, every field cut
// and converted by the text operations and parseNumber. Every file gives the same table, work
// values, call point, host calls and stop under both. For tests.
void readSegmentFilePlain(Program& program);

}  // namespace meridot

#endif  // MERIDOT_INPUT_SEGMENT_FILE_READER_H_
