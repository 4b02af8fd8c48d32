#include "input/segment_file_reader.h"

#include <string>
#include <string_view>
#include <utility>

#include "frame/code_location.h"
#include "frame/driver.h"
#include "geometry/single.h"
#include "input/input_file.h"
#include "input/parse_number.h"
#include "input/text_operations.h"

namespace meridot {
namespace {

constexpr CodeLocation kFileNumber{code_segment::kSegmentReader, 1};
constexpr CodeLocation kAppend{code_segment::kSegmentReader, 2};
constexpr CodeLocation kSecondBlank{code_segment::kSegmentReader, 3};
constexpr CodeLocation kThirdBlank{code_segment::kSegmentReader, 4};
constexpr CodeLocation kFourthBlank{code_segment::kSegmentReader, 5};
constexpr CodeLocation kFieldX1{code_segment::kSegmentReader, 6};
constexpr CodeLocation kFieldY1{code_segment::kSegmentReader, 7};
constexpr CodeLocation kFieldX2{code_segment::kSegmentReader, 8};
constexpr CodeLocation kFieldY2{code_segment::kSegmentReader, 9};

constexpr Single kOne = Single::fromFloat(1.0f);
constexpr Single kMinusOne = Single::fromFloat(-1.0f);

// Positions are kept in single precision and handed to the text operations as integers.
std::int16_t handOver(Single x) { return integerFromSingle(x); }

// A field's value, stored in single precision. The point is named again for the store, since
// the conversion may have named points of its own.
Single fieldValue(std::string_view text, CodeLocation where) {
  const double value = parseNumber(text);
  setArithmeticCallPoint(where);
  return singleFromDouble(value);
}

}  // namespace

void readSegmentFile(Program& program) {
  OpenFileTable& files = program.files;
  SegmentTable& table = program.table;
  WorkSegment& a = program.work.segA;

  setArithmeticCallPoint(kFileNumber);
  const Single fileNumber = singleFromInteger(lowestFreeFileNumber(files));
  openInputFile(files, kSegmentFileName, handOver(fileNumber));
  table.segmentCount = 0;

  std::string line;  // one string for every line: its storage is kept from line to line
  for (;;) {
    setArithmeticCallPoint(kFileNumber);
    if (atEndOfFile(files, handOver(fileNumber)) != 0) break;
    setArithmeticCallPoint(kFileNumber);
    readLine(files, handOver(fileNumber), line);
    if (!textEquals(leftPartView(line, 1), " ")) continue;
    const std::int16_t k = table.append(kAppend);

    // The second, third and fourth blank; each search starts one past the blank before.
    setArithmeticCallPoint(kSecondBlank);
    const Single p1 = singleFromInteger(findText(2, line, " "));
    setArithmeticCallPoint(kThirdBlank);
    const Single p2 = singleFromInteger(findText(handOver(p1 + kOne), line, " "));
    setArithmeticCallPoint(kFourthBlank);
    const Single p3 = singleFromInteger(findText(handOver(p2 + kOne), line, " "));

    // Each field with the blank in front of it, the first one from the line's leading blank.
    // A line with fewer than four blanks gives a negative length here, and substring stops.
    setArithmeticCallPoint(kFieldX1);
    a.x1 = fieldValue(substringView(line, 1, handOver(p1 + kMinusOne)), kFieldX1);
    setArithmeticCallPoint(kFieldY1);
    a.y1 = fieldValue(substringView(line, handOver(p1), handOver(p2 - p1)), kFieldY1);
    setArithmeticCallPoint(kFieldX2);
    a.x2 = fieldValue(substringView(line, handOver(p2), handOver(p3 - p2)), kFieldX2);
    setArithmeticCallPoint(kFieldY2);
    a.y2 = fieldValue(substringView(line, handOver(p3), 32767), kFieldY2);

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
    table.x1[k] = a.x1;
    table.y1[k] = a.y1;
    table.x2[k] = a.x2;
    table.y2[k] = a.y2;
  }

  setArithmeticCallPoint(kFileNumber);
  closeFile(files, handOver(fileNumber));
}

}  // namespace meridot
