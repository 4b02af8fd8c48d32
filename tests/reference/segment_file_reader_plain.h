// The segment file reader as plain as it can be written, for proving readSegmentFile's
// shortcuts against: every line copied, every field cut and converted the general way.
#ifndef MERIDOT_TESTS_REFERENCE_SEGMENT_FILE_READER_PLAIN_H_
#define MERIDOT_TESTS_REFERENCE_SEGMENT_FILE_READER_PLAIN_H_

#include "frame/program.h"

namespace meridot {

// readSegmentFile without the shortcuts it takes for lines lying whole in the block at hand
// and for segment lines of plain fields: the file number kept in single precision and handed
// over at every call, the end test and readLine for every line, textEquals(leftPart(line, 1),
// " ") for a segment line, convertSegmentFields for its fields, and the two exchanges of the
// end points one after the other. Every file gives the same table, work values, call point,
// host calls and stop under both.
void readSegmentFilePlain(Program& program);

}  // namespace meridot

#endif  // MERIDOT_TESTS_REFERENCE_SEGMENT_FILE_READER_PLAIN_H_
