/*
 * Builds the one-line report of a failure from its error number and call point. The call point's
 * segment decides whether a file is named and which one, and the number selects the wording from a
 * fixed list. The finished line is returned to the caller; nothing is written here.
 */
#include "driver/error_line.h"

namespace meridot {
namespace {

enum class Concerns { kNoFile, kInput, kOutput };

// The parts of the program whose calls work on one file: the reading ones on the segment
// file, the output files' on the file written.
Concerns fileConcerned(CodeLocation where) {
  // The offset plays no part. A new part that reads or writes files needs a case here, or its
  // failures fall to the default and lose the file name.
  switch (where.segment) {
    case code_segment::kInputFile:
    case code_segment::kTextOperations:
    case code_segment::kNumberParsing:
    case code_segment::kSegmentReader:
      return Concerns::kInput;
    case code_segment::kOutputFile:
      return Concerns::kOutput;
    default:
      return Concerns::kNoFile;
  }
}

}  // namespace

// Each text is a literal, so the returned view stays valid for the whole run.
std::string_view errorMeaning(ErrorNumber n) {
  switch (n) {
    case error::kSyntax:
      return "syntax error: a malformed &J or &K field";
    case error::kOutOfRange:
      return "argument out of range: a segment line with fewer than four fields, or a line of "
             "32767 bytes or more";
    case error::kOverflow:
      return "overflow: a value beyond the single-precision range, or more than 32767 segments";
    case error::kOutOfMemory:
      return "not enough memory";
    case error::kDivisionByZero:
      return "division by zero: overlapping segments on one slanted line";
    case error::kTypeMismatch:
      return "type mismatch: a field whose type suffix its value does not fit";
    case error::kOutOfTextSpace:
      return "space for texts exhausted";
    case error::kDeviceFault:
      return "device fault";
    case error::kOutOfPaper:
      return "out of paper";
    case error::kBadFileNumber:
      return "bad file name or file number";
    case error::kFileNotFound:
      return "file not found";
    case error::kBadFileMode:
      return "bad file mode";
    case error::kDeviceIoError:
      return "device input/output error";
    case error::kDiskFull:
      return "disk full";
    case error::kPastEndOfFile:
      return "read past the end of the file";
    case error::kBadFileName:
      return "bad file name";
    case error::kTooManyFiles:
      return "too many files, or no room in the directory";
    case error::kDeviceUnavailable:
      return "device unavailable, or no current directory";
    case error::kWriteProtected:
      return "write-protected or locked";
    case error::kDiskNotReady:
      return "disk not ready";
    case error::kDiskMediaError:
      return "disk media error";
    case error::kPathAccessError:
      return "access denied";
    case error::kPathNotFound:
      return "path not found";
    default:
      return "undefined error";
  }
}

std::string errorLine(const ErrorLineReport& report, ErrorNumber n, CodeLocation where) {
  // ErrorNumber is an 8-bit integer: std::to_string widens it and gives digits, where appending n
  // itself would add a single character.
  std::string line = report.program + ": error " + std::to_string(n) + ": ";
  const Concerns concerns = fileConcerned(where);
  // With kNoFile this also picks outputName, but both uses below test concerns first.
  const std::string& name = concerns == Concerns::kInput ? report.inputName : report.outputName;
  // With input a.txt, error 53 from the segment reader gives "error 53: a.txt not found"; error 61
  // from an output file b.svg gives "error 61: b.svg: disk full". Error 53 with no file concerned
  // falls to the plain "file not found".
  if (concerns != Concerns::kNoFile && n == error::kFileNotFound) {
    line += name + " not found";
  } else {
    if (concerns != Concerns::kNoFile) line += name + ": ";
    line += errorMeaning(n);
  }
  line += '\n';
  return line;
}

}  // namespace meridot
