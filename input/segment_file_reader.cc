#include "input/segment_file_reader.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "frame/code_location.h"
#include "input/input_file.h"
#include "input/parse_number.h"
#include "input/text_operations.h"
#include "number/single.h"

namespace meridot {
namespace {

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

// --- Segment lines of plain fields, converted in one pass --------------------------------

// The most digits a plain field has before its point, and after it: its digits as an integer
// stay below 10^14 < 2^53.
constexpr int kPlainRunDigits = 7;

constexpr std::array<double, 2 * kPlainRunDigits + 1> kExactPowersOfTen = {
    1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14};
constexpr std::array<std::uint64_t, kPlainRunDigits + 1> kIntegerPowersOfTen = {
    1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};

// Within this many units of its last place from a value halfway between two singles, a
// quotient is left to parseNumber.
constexpr std::uint64_t kHalfwayMargin = 16;

// The stored value of a plain field: its digits read as the integer a, n of them after the
// point, and its sign. False where the shortcut cannot tell it; parseNumber decides then.
//
// Why this is what parseNumber and the store into single precision give. A whole number
// (n = 0) has at most seven digits: parseNumber gives it exactly and the store keeps it. For
// n > 0, parseNumber takes every digit into its accumulator (a is far below 1999000000000000
// hex), so its result is the sign with a double d near v = a x 10^-n: exactly v when v is a
// double (5^n divides a), else the extended value, which starts exact (a scaled up to 19 or
// 20 digits) and takes at most four table products (the decimal exponent lies within -26 to
// -1), each product and entry within 2^-64 relatively, rounded once to 53 bits; so
// |d - v| <= 1.01 x 2^-53 v. Here q = a / 10^n of two exact doubles, so |q - v| is at most
// half a unit u of q's last place (a hair more if the division went through a wider format),
// and |d - v| < 1.02 u, |d - q| < 2 u. The values halfway between singles in q's binade are
// the doubles whose 29 low significand bits are 10000000 hex; those of other binades lie more
// than 2^27 u from q. So where q's low bits are more than 16 from that, q and d lie between
// the same two halfway values and round to the same single, the one the conversion of q to
// float gives. v lies far inside the range of normal singles; a zero is +0 whatever the sign,
// and the rounding is symmetric in the sign.
bool plainFieldValue(bool negative, std::uint64_t a, int n, Single& value) {
  if (a == 0) {
    value = Single();
    return true;
  }
  float magnitude;
  if (n == 0) {
    magnitude = static_cast<float>(static_cast<std::uint32_t>(a));  // below 10^7: exact
  } else {
    // q as a double, whatever format held the quotient.
    const auto q = std::bit_cast<std::uint64_t>(static_cast<double>(a) /
                                                kExactPowersOfTen[static_cast<std::size_t>(n)]);
    constexpr std::uint64_t kHalfway = std::uint64_t{1} << 28;
    const std::uint64_t low = q & ((std::uint64_t{1} << 29) - 1);
    if (low - (kHalfway - kHalfwayMargin) <= 2 * kHalfwayMargin) return false;
    magnitude = static_cast<float>(std::bit_cast<double>(q));
  }
  value = Single::fromFloat(negative ? -magnitude : magnitude);
  return true;
}

constexpr std::uint64_t kEachByte = 0x0101010101010101;
constexpr std::uint64_t kHighBits = 0x8080808080808080;

// The 8 bytes from p, the first in the lowest byte; where fewer than 8 are left before end,
// those that are, and zeros after them. REQUIRES: the 8 bytes before end are readable.
std::uint64_t eightBytes(const char* p, const char* end) {
  std::uint64_t word;
  const auto left = end - p;
  if (left >= 8) {
    std::memcpy(&word, p, sizeof word);
    return word;
  }
  if (left <= 0) return 0;
  std::memcpy(&word, end - 8, sizeof word);
  return word >> (8 * (8 - left));
}

// How many of the word's bytes, from the lowest, are digits before the first that is not (8
// when all are). A byte b is a digit when neither b - '0' borrows nor b + ('\x7f' - '9')
// reaches the top bit, nor is the top bit of b set; the first byte that is not sets its top bit
// here, and the borrows and carries of the bytes before it are none.
int digitRun(std::uint64_t word) {
  const std::uint64_t notDigit =
      ((word - kEachByte * '0') | (word + kEachByte * (0x7F - '9')) | word) & kHighBits;
  return notDigit == 0 ? 8 : std::countr_zero(notDigit) / 8;
}

// The first `count` bytes of the word (1 to 8) read as decimal digits, the first the highest.
std::uint64_t digitsValue(std::uint64_t word, int count) {
  // The digits' values moved to the top, zeros below them standing for leading zeros.
  std::uint64_t v = (word - kEachByte * '0') << (8 * (8 - count));
  v = v * 10 + (v >> 8);  // pairs of digits, in every other byte
  constexpr std::uint64_t kPairs = 0x000000FF000000FF;
  v = (((v & kPairs) * (100 + (1000000ULL << 32))) +
       (((v >> 16) & kPairs) * (1 + (10000ULL << 32)))) >>
      32;
  return v;
}

// One plain field from p, just past the blank in front of it: an optional sign, at most seven
// digits, and after a point at most seven more; at least one digit. The first byte of any
// other kind ends it. The end of the field, or nullptr where the field is not plain or
// plainFieldValue cannot tell its value. REQUIRES: the 8 bytes before end are readable.
[[gnu::always_inline]] inline const char* scanPlainField(const char* p, const char* end,
                                                         Single& value) {
  bool negative = false;
  if (p != end && (*p == '-' || *p == '+')) {
    negative = *p == '-';
    ++p;
  }
  const std::uint64_t whole = eightBytes(p, end);
  const int wholeDigits = digitRun(whole);
  if (wholeDigits > kPlainRunDigits) return nullptr;
  std::uint64_t a = wholeDigits == 0 ? 0 : digitsValue(whole, wholeDigits);
  p += wholeDigits;
  int n = 0;
  if (p != end && *p == '.') {
    ++p;
    const std::uint64_t fraction = eightBytes(p, end);
    n = digitRun(fraction);
    if (n > kPlainRunDigits) return nullptr;
    if (n > 0) a = a * kIntegerPowersOfTen[static_cast<std::size_t>(n)] + digitsValue(fraction, n);
    p += n;
  }
  if (wholeDigits + n == 0) return nullptr;
  return plainFieldValue(negative, a, n, value) ? p : nullptr;
}

// The four plain fields from `line` (a blank) on, each but the last ended by a blank, into
// `fields`: the end of the fourth, or nullptr where there are no such fields. REQUIRES: the 8
// bytes before end are readable.
const char* scanPlainFields(const char* line, const char* end, WorkSegment& fields) {
  Single x1, y1, x2, y2;
  const char* p = scanPlainField(line + 1, end, x1);  // past the leading blank
  if (p == nullptr || p == end || *p != ' ') return nullptr;
  p = scanPlainField(p + 1, end, y1);
  if (p == nullptr || p == end || *p != ' ') return nullptr;
  p = scanPlainField(p + 1, end, x2);
  if (p == nullptr || p == end || *p != ' ') return nullptr;
  p = scanPlainField(p + 1, end, y2);
  if (p != nullptr) fields = {x1, y1, x2, y2};
  return p;
}

// The four fields of a segment line as convertSegmentFields gives them, where the line is a blank
// and four plain fields with one blank between each two and nothing after the last. False for
// every other line.
//
// Such a line holds no blanks but those four, so findText finds the second, third and fourth
// at the starts of the second, third and fourth field; every length is positive and every
// position and sum in the 16-bit range, so no hand-over and no substring stops; each field
// is cut as the blank in front of it and the plain field, which parseNumber reads as its sign,
// digits and point and nothing else; and the store gives plainFieldValue's result. Nothing on
// the way fails, so the call points named on the way are never reported, and the reader names
// its own again before the next call that can fail.
bool convertPlainFields(std::string_view line, WorkSegment& fields) {
  if (line.size() < 8) return false;  // shorter than the shortest such line; eightBytes needs 8
  const char* const end = line.data() + line.size();
  WorkSegment f;
  if (scanPlainFields(line.data(), end, f) != end) return false;
  fields = f;
  return true;
}

// A segment line of plain fields (as convertPlainFields takes) at the start of the bytes ahead
// in the input file, followed there by a carriage return and one more byte: its length and its
// fields as convertSegmentFields gives them. False otherwise. The line holds only blanks, digits,
// signs and points, none of which ends a line or is dropped from one, so it is the line that
// takeLineAhead takes.
bool plainSegmentAhead(std::string_view ahead, WorkSegment& fields, std::size_t& length) {
  if (ahead.size() < 10 || ahead[0] != ' ') return false;
  const char* const end = ahead.data() + ahead.size();
  WorkSegment f;
  const char* const lineEnd = scanPlainFields(ahead.data(), end, f);
  if (lineEnd == nullptr || end - lineEnd < 2 || *lineEnd != '\r') return false;
  length = static_cast<std::size_t>(lineEnd - ahead.data());
  fields = f;
  return true;
}

// The two exchanges of the end points, the first where x1 > x2 and then the second where
// x1 = x2, in one: after the first x1 < x2 holds, so the second never follows it; together
// they exchange exactly where x1 >= x2 (the values are never NaN). Without a branch, since
// which lines need it is anybody's guess.
void turnRound(WorkSegment& a) {
  const std::uint32_t mask = a.x1 >= a.x2 ? ~std::uint32_t{0} : 0;
  const std::uint32_t x = (a.x1.bits() ^ a.x2.bits()) & mask;
  const std::uint32_t y = (a.y1.bits() ^ a.y2.bits()) & mask;
  a = {Single::fromBits(a.x1.bits() ^ x), Single::fromBits(a.y1.bits() ^ y),
       Single::fromBits(a.x2.bits() ^ x), Single::fromBits(a.y2.bits() ^ y)};
}

}  // namespace

void convertSegmentFields(std::string_view line, WorkSegment& a) {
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
}

// Line by line: the end test and readLine, each after naming the file call point; a line
// whose first byte is a blank appended to the table, its fields converted by
// convertSegmentFields, its end points exchanged where x1 > x2 and then again where x1 = x2,
// and stored. Three shortcuts, each giving what that gives: a segment line of plain fields
// lying whole in the block at hand is taken from there and converted in one pass
// (plainSegmentAhead); another line lying whole there is not copied (nextLineView); and a line
// of plain fields read otherwise is converted in one pass (convertPlainFields). The call point
// named before the end test is the one named before readLine, and the end test before a line
// taken ahead gives 0 and changes nothing.
void readSegmentFile(Program& program) { readSegmentFile(program, kSegmentFileName); }

void readSegmentFile(Program& program, std::string_view name) {
  OpenFileTable& files = program.files;
  SegmentTable& table = program.table;
  WorkSegment& a = program.work.segA;

  setArithmeticCallPoint(kSegmentFileCall);
  const Single fileNumber = singleFromInteger(lowestFreeFileNumber(files));
  const std::int16_t number = handOver(fileNumber);  // the same integer at every hand-over
  openInputFile(files, name, number);
  table.segmentCount = 0;

  std::string storage;  // one string for every line copied: its storage is kept
  for (;;) {
    setArithmeticCallPoint(kSegmentFileCall);
    WorkSegment fields;
    std::size_t length;
    if (InputFile* file = files.input(number);
        file != nullptr && plainSegmentAhead(bytesAhead(*file), fields, length)) {
      takeLineAhead(*file, length);
      const std::int16_t k = table.append(kSegmentAppend);
      a = fields;
      turnRound(a);
      storeSegment(table, k, a);
      continue;
    }
    std::string_view line;
    if (!nextLineView(files, number, storage, line)) break;
    if (line.empty() || line[0] != ' ') continue;  // what textEquals(leftPart(line, 1), " ") is
    const std::int16_t k = table.append(kSegmentAppend);
    if (convertPlainFields(line, fields)) {
      a = fields;
    } else {
      convertSegmentFields(line, a);
    }
    turnRound(a);
    storeSegment(table, k, a);
  }

  setArithmeticCallPoint(kSegmentFileCall);
  closeInputFile(files, number);
}

}  // namespace meridot
