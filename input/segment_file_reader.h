// The segment file reader: the first phase of the run.
//
// Reads the segment input file line by line. A line whose first byte is a blank is a segment:
// a blank, x1, a blank, y1, a blank, x2, a blank, y2 and whatever follows to the end of the
// line. The separators are single blanks, found one after the other (runs of blanks are not
// skipped); each field is converted together with the blank in front of it, the last one
// running to the end of the line. Every other line, an empty one included, is passed over.
#ifndef MERIDOT_INPUT_SEGMENT_FILE_READER_H_
#define MERIDOT_INPUT_SEGMENT_FILE_READER_H_

#include <cstdint>
#include <string_view>

#include "frame/code_location.h"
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

// The same from the segment file `name` (meridot-svg's path argument).
void readSegmentFile(Program& program, std::string_view name);

// --- The parts of the reading that every way of reading a line shares ---------------------

// The reader's own call points: the one named before every call on the segment file, where
// the file number is handed over, and the append of a segment.
inline constexpr CodeLocation kSegmentFileCall{code_segment::kSegmentReader, 1};
inline constexpr CodeLocation kSegmentAppend{code_segment::kSegmentReader, 2};

// The four fields of a segment line into `a`, the general way, one text operation after the
// other: the second, third and fourth blank found by findText, each field cut by substring
// with the blank in front of it (the last one to the end of the line), converted by
// parseNumber and stored in single precision. Each step names its call point first. Errors:
// 5 for fewer than four blanks; those of converting a field (2, 6, 13); 6 for a value beyond
// the single-precision range.
void convertSegmentFields(std::string_view line, WorkSegment& a);

// Segment k of the table set to `a`.
inline void storeSegment(SegmentTable& table, std::int16_t k, const WorkSegment& a) {
  table.x1[k] = a.x1;
  table.y1[k] = a.y1;
  table.x2[k] = a.x2;
  table.y2[k] = a.y2;
}

}  // namespace meridot

#endif  // MERIDOT_INPUT_SEGMENT_FILE_READER_H_
