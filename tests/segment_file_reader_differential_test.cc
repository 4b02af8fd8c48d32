// readSegmentFile against readSegmentFilePlain on generated segment files: the same table bit
// for bit, the same work segment, call point and open files, the same host calls in the same
// order, and the same stop (exit status and console report) wherever the plain reader stops.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "frame/code_location.h"
#include "host/fake_host.h"
#include "input/segment_file_reader.h"
#include "program_fixture.h"
#include "sanitized_build.h"
#include "tests/reference/segment_file_reader_plain.h"
#include "tests/support/recording_host.h"

namespace meridot {
namespace {

using testing::RecordingHost;

// What a file and the faults played on it are.
struct Case {
  std::string content;
  int refusedRead = 0;
  HostStatus refusal;
  bool refuseClose = false;
};

// Everything a reader leaves behind that a later phase, the report or the host can see.
struct Outcome {
  std::optional<int> status;
  std::string console;
  std::vector<std::string> calls;
  std::vector<std::string> events;
  int segmentCount = 0;
  std::array<std::vector<std::uint32_t>, 4> table;  // every slot of x1, y1, x2, y2
  std::array<std::uint32_t, 4> segA{};
  CodeLocation callPoint;
  std::vector<int> openFiles;

  bool operator==(const Outcome&) const = default;
};

// The bits of every slot, in one copy (a Single is its 32 bits).
std::vector<std::uint32_t> bitsOf(const GrowingArray<Single>& v) {
  static_assert(sizeof(Single) == sizeof(std::uint32_t) && std::is_trivially_copyable_v<Single>);
  std::vector<std::uint32_t> bits(v.size());
  std::memcpy(bits.data(), v.data(), v.size() * sizeof(Single));
  return bits;
}

Outcome readWith(void (*reader)(Program&), const Case& c) {
  RecordingHost host;
  host.fake.files["KVN_TEMP.TXT"] = c.content;
  host.refusedRead = c.refusedRead;
  host.refusal = c.refusal;
  if (c.refuseClose) host.fake.refuseNextClose = HostStatus{HostFailure::kAccessDenied};
  Program program(host);
  ActiveProgram active(program);
  setArithmeticCallPoint(CodeLocation{0x7777, 0x7777});

  Outcome o;
  o.status = testing::exitStatusOf([&] { reader(program); });
  o.console = host.fake.console;
  o.calls = host.calls;
  o.events = host.fake.events;
  const SegmentTable& t = program.table;
  o.segmentCount = t.segmentCount;
  o.table = {bitsOf(t.x1), bitsOf(t.y1), bitsOf(t.x2), bitsOf(t.y2)};
  const WorkSegment& a = program.work.segA;
  o.segA = {a.x1.bits(), a.y1.bits(), a.x2.bits(), a.y2.bits()};
  o.callPoint = arithmeticCallPoint();
  o.openFiles = program.files.openNumbers();
  return o;
}

// Where two outcomes part, for the failure message.
std::string firstDifference(const Outcome& a, const Outcome& b) {
  std::ostringstream s;
  if (a.status != b.status) {
    s << "status " << a.status.value_or(-1) << " vs " << b.status.value_or(-1);
  } else if (a.segmentCount != b.segmentCount) {
    s << "count " << a.segmentCount << " vs " << b.segmentCount;
  } else if (a.table != b.table) {
    for (std::size_t k = 0; k < a.table[0].size() && k < b.table[0].size(); ++k) {
      for (int c = 0; c < 4; ++c) {
        if (a.table[c][k] != b.table[c][k]) {
          s << std::hex << "segment " << std::dec << k << " coordinate " << c << std::hex << ": "
            << a.table[c][k] << " vs " << b.table[c][k];
          return s.str();
        }
      }
    }
    s << "table sizes";
  } else if (a.segA != b.segA) {
    s << "segA";
  } else if (a.callPoint != b.callPoint) {
    s << std::hex << "call point " << a.callPoint.segment << ":" << a.callPoint.offset << " vs "
      << b.callPoint.segment << ":" << b.callPoint.offset;
  } else if (a.calls != b.calls) {
    s << "host calls (" << a.calls.size() << " vs " << b.calls.size() << ")";
  } else {
    s << "console, events or open files";
  }
  return s.str();
}

// A line as C-escaped text, for the failure message.
std::string shown(std::string_view text) {
  std::ostringstream s;
  for (const char c : text.substr(0, 400)) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 32 && b < 127 && b != '\\') {
      s << c;
    } else {
      s << "\\x" << std::hex << static_cast<int>(b) << std::dec;
    }
  }
  return s.str();
}

// Segment files: mostly fields of the plain shape (whole and decimal numbers of every length
// around the shortcut's limits, values at and near the halfway points between singles), and
// among them fields, lines, line ends and faults of every other kind.
class SegmentFileGenerator {
 public:
  Case next() {
    Case c;
    const int lines = pick(0, 3) == 0 ? pick(0, 6) : pick(10, 80);
    for (int i = 0; i < lines; ++i) {
      c.content += line(c.content.size());
      c.content += lineEnd();
    }
    if (pick(0, 3) == 0 && !c.content.empty()) {  // the last line without its end
      c.content.resize(c.content.size() - 1);
    }
    if (pick(0, 7) == 0) {
      c.refusedRead = pick(1, static_cast<int>(c.content.size() / 512) + 2);
      static const HostStatus kRefusals[] = {
          {HostFailure::kAccessDenied},
          {HostFailure::kSharingViolation},
          {HostFailure::kCritical, CriticalCode::kDriveNotReady},
          {HostFailure::kCritical, CriticalCode::kWriteProtected},
          {HostFailure::kOther},
      };
      c.refusal = kRefusals[pick(0, 4)];
    }
    c.refuseClose = pick(0, 19) == 0;
    return c;
  }

  // A segment line of plain fields only.
  std::string plainLine() {
    return " " + plainField() + " " + plainField() + " " + plainField() + " " + plainField();
  }

  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

 private:
  std::string digits(int n) {
    std::string s;
    for (int k = 0; k < n; ++k) s += static_cast<char>('0' + pick(0, 9));
    return s;
  }

  std::string sign() {
    switch (pick(0, 5)) {
      case 0:
        return "-";
      case 1:
        return "+";
      default:
        return "";
    }
  }

  // A value halfway between two singles with at most seven digits after the point, or one
  // unit of the seventh digit on either side of it.
  std::string nearHalfway() {
    const int e = pick(17, 23);         // the value lies in [2^e, 2^(e+1))
    const int fractionDigits = 24 - e;  // halfway values are odd multiples of 2^(e - 24)
    const std::uint64_t odd =
        (std::uint64_t{1} << 24) + 2 * static_cast<std::uint64_t>(pick(0, (1 << 23) - 1)) + 1;
    std::uint64_t scaled = odd;  // the value times 10^fractionDigits
    for (int k = 0; k < fractionDigits; ++k) scaled *= 5;
    int shownDigits = fractionDigits;
    if (const int step = pick(-1, 1); step != 0) {
      for (; shownDigits < 7; ++shownDigits) scaled *= 10;
      scaled += static_cast<std::uint64_t>(step);
    }
    std::string s = std::to_string(scaled);
    s.insert(s.size() - static_cast<std::size_t>(shownDigits), ".");
    return sign() + s;
  }

  std::string plainField() {
    switch (pick(0, 9)) {
      case 0:
      case 1:
      case 2:
        return sign() + digits(pick(1, 7));
      case 3:
        return sign() + digits(pick(0, 9)) + "." + digits(pick(0, 9));
      case 4:
        return sign() + digits(pick(1, 6)) + "." + digits(pick(1, 3));
      case 5:
        return sign() + "0." + std::string(static_cast<std::size_t>(pick(0, 6)), '0') +
               digits(pick(1, 3));
      case 6:
        return nearHalfway();
      case 7:  // whole numbers around 2^24 and beyond, where the store rounds
        return sign() + std::to_string((1 << 24) + pick(-3, 3) * pick(1, 9)) +
               (pick(0, 1) ? "" : ".");
      case 8:
        return sign() + std::string(static_cast<std::size_t>(pick(1, 9)), '0') +
               (pick(0, 1) ? "." + std::string(static_cast<std::size_t>(pick(0, 9)), '0') : "");
      default:
        return sign() + digits(pick(7, 9)) + (pick(0, 1) ? "" : "." + digits(pick(6, 8)));
    }
  }

  std::string otherField() {
    static const char* const kFields[] = {
        "1.5E+03",
        "2.5D-1",
        "1e2",
        "-3e-5",
        "12E",
        "1.5E+",
        "0E999",
        "1E-600",
        "&H1F",
        "&h1f",
        "&HFFFF",
        "&HFFFF&",
        "&H-1",
        "&O17",
        "&17",
        "&",
        "&H",
        "&K0101",
        "&J2422",
        "12%",
        "-32768%",
        "2147483647&",
        "12#",
        "12!",
        "--5",
        "+-5",
        "-",
        ".",
        "+",
        "",
        "1.2.3",
        "1,5",
        "..5",
        "-.",
        "abc",
        "\x82\x50\x82\x51",
        "\x81\x7C\x82\x54",
        "\x81\x43",
        "1\t2",
        "\t3",
        "4\n5",
        "5\r6",
        "0.1",
        "-0",
        "-0.0",
        "16777217",
        "123.456",
        "1.1754943157898259e-38",
        "1e-39",
        "3.4028234e38",
        "1.7976931348623157E308",
        "5.96487E-10",
        ".475074973062",
        "123456789012345678901234567890",
        "0000000000000000001",
        "12345678.5",
        "1.23456789",
    };
    if (pick(0, 19) == 0) return digits(pick(20, 300));
    return kFields[pick(0, static_cast<int>(std::size(kFields)) - 1)];
  }

  std::string field() { return pick(0, 5) == 0 ? otherField() : plainField(); }

  std::string separator() {
    switch (pick(0, 40)) {
      case 0:
        return "  ";
      case 1:
        return "\t";
      case 2:
        return " \t";
      default:
        return " ";
    }
  }

  // A line, the file holding sizeSoFar bytes before it.
  std::string line(std::size_t sizeSoFar) {
    switch (pick(0, 29)) {
      case 0:
        return "";
      case 1:
        return "header " + digits(pick(0, 5));
      case 2:
        return "x 1 2 3 4";
      case 3:
        return "\t1 2 3 4";
      case 4:  // a segment line too short: error 5
        return pick(0, 5) == 0 ? " " + field() + " " + field() + (pick(0, 1) ? " " + field() : "")
                               : " 1 2 3 4";
      case 5:  // a field that stops the run
        if (pick(0, 3) == 0) {
          static const char* const kStops[] = {" 1.5% 2 3 4", " &K9501 2 3 4",  " 1 2 3 1E400",
                                               " 1e39 2 3 4", " 1 2 3 -3.5e38", " 1 2 12.%"};
          return kStops[pick(0, 5)];
        }
        return plainLine();
      case 6: {  // a long line, across blocks
        std::string s = plainLine();
        s.append(static_cast<std::size_t>(pick(300, 1500)), pick(0, 1) ? ' ' : '7');
        return s;
      }
      case 7:
        if (pick(0, 49) == 0) return " 1 2 3 " + std::string(32767, '4');  // error 5
        return plainLine();
      case 8: {  // a line that ends just before, at or after a block's end
        const int room = 512 - static_cast<int>(sizeSoFar % 512);
        return "p" + std::string(static_cast<std::size_t>(std::max(room + pick(-4, 1), 0)), 'p');
      }
      case 9:
      case 10:
      case 11: {
        std::string s = " " + field();
        for (int k = 0; k < 3; ++k) s += separator() + field();
        static const char* const kTails[] = {"", " 5", " xyz", " end", "  ", "\t", " 1 2"};
        return s + kTails[pick(0, 6)];
      }
      default:
        return plainLine();
    }
  }

  std::string lineEnd() {
    std::string end;
    switch (pick(0, 39)) {
      case 0:
        end = "\r";
        break;
      case 1:
        end = "\n";
        break;
      case 2:
        end = "\n\r";
        break;
      case 3:
        end = "\r\r\n";
        break;
      case 4:
        end = std::string("\0\r\n", 3);
        break;
      case 5:
        end = pick(0, 3) == 0 ? "\r\n\x1a" : "\r\n";
        break;
      case 6:
        end = "\r\x1a";
        break;
      default:
        end = "\r\n";
    }
    return end;
  }

  std::mt19937 random_{2026};
};

constexpr int kFiles = testing::kSanitizedBuild ? 1500 : 12000;

TEST(ReadSegmentFileShortcuts, GiveWhatThePlainReaderGives) {
  SegmentFileGenerator generator;
  std::set<int> statuses;
  int differences = 0;
  for (int i = 0; i < kFiles && differences < 10; ++i) {
    const Case c = generator.next();
    const Outcome plain = readWith(readSegmentFilePlain, c);
    const Outcome fast = readWith(readSegmentFile, c);
    statuses.insert(plain.status.value_or(0));
    if (fast != plain) {
      ++differences;
      ADD_FAILURE() << "file " << i << " (" << c.content.size()
                    << " bytes): " << firstDifference(fast, plain) << "\n"
                    << shown(c.content);
    }
  }
  // The files reach the end of the data and every kind of stop the reader has.
  for (const int status : {0, 2, 5, 6, 13, 70, 71, 75}) {
    EXPECT_TRUE(statuses.contains(status)) << "no file gave " << status;
  }
}

// Large files of plain fields only, many of them decimals, and the table's capacity.
TEST(ReadSegmentFileShortcuts, LargeFilesOfPlainFields) {
  SegmentFileGenerator generator;
  std::vector<Case> cases;
  for (int f = 0; f < (testing::kSanitizedBuild ? 2 : 8); ++f) {
    Case c;
    for (int i = 0; i < 3000; ++i) c.content += generator.plainLine() + "\r\n";
    cases.push_back(c);
  }
  Case full;
  for (int i = 0; i <= SegmentTable::kCapacity; ++i) full.content += generator.plainLine() + "\r\n";
  cases.push_back(full);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Outcome plain = readWith(readSegmentFilePlain, cases[i]);
    const Outcome fast = readWith(readSegmentFile, cases[i]);
    EXPECT_TRUE(fast == plain) << "file " << i << ": " << firstDifference(fast, plain);
    EXPECT_EQ(plain.status, i + 1 == cases.size() ? std::optional<int>(6) : std::nullopt);
  }
}

}  // namespace
}  // namespace meridot
