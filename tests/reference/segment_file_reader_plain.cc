#include "tests/reference/segment_file_reader_plain.h"

#include <cstdint>
#include <string>
#include <utility>

#include "frame/code_location.h"
#include "input/input_file.h"
#include "input/segment_file_reader.h"
#include "input/text_operations.h"
#include "number/single.h"

namespace meridot {

void readSegmentFilePlain(Program& program) {
  OpenFileTable& files = program.files;
  SegmentTable& table = program.table;
  WorkSegment& a = program.work.segA;

  setArithmeticCallPoint(kSegmentFileCall);
  const Single fileNumber = singleFromInteger(lowestFreeFileNumber(files));
  openInputFile(files, kSegmentFileName, integerFromSingle(fileNumber));
  table.segmentCount = 0;

  std::string line;  // one string for every line: its storage is kept from line to line
  for (;;) {
    setArithmeticCallPoint(kSegmentFileCall);
    if (atEndOfFile(files, integerFromSingle(fileNumber)) != 0) break;
    setArithmeticCallPoint(kSegmentFileCall);
    readLine(files, integerFromSingle(fileNumber), line);
    if (!textEquals(leftPartView(line, 1), " ")) continue;
    const std::int16_t k = table.append(kSegmentAppend);
    convertSegmentFields(line, a);

    // A segment that is not vertical ends up with x1 < x2; a vertical one is turned round,
    // whatever its y values.
    if (a.x1 > a.x2) {
      std::swap(a.x1, a.x2);
      std::swap(a.y1, a.y2);
    }
    if (a.x1 == a.x2) {
      std::swap(a.x1, a.x2);
      std::swap(a.y1, a.y2);
    }
    storeSegment(table, k, a);
  }

  setArithmeticCallPoint(kSegmentFileCall);
  closeInputFile(files, integerFromSingle(fileNumber));
}

}  // namespace meridot
