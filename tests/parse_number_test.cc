#include "input/parse_number.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "program_fixture.h"

namespace meridot {
namespace {

constexpr std::uint64_t bitsOf(double d) { return std::bit_cast<std::uint64_t>(d); }

std::string hex(std::uint64_t bits) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "%016llX", static_cast<unsigned long long>(bits));
  return buffer;
}

// Shift-JIS full-width forms used below.
const std::string kFwSpace = "\x81\x40";
const std::string kFwComma = "\x81\x43";
const std::string kFwPoint = "\x81\x44";
const std::string kFwPlus = "\x81\x7B";
const std::string kFwMinus = "\x81\x7C";
const std::string kFwQuote = "\x81\x68";
const std::string kFwPercent = "\x81\x93";
const std::string kFwHash = "\x81\x94";
const std::string kFwAmpersand = "\x81\x95";
std::string fwDigit(int d) { return std::string{'\x82', static_cast<char>(0x4F + d)}; }
std::string fwUpper(char c) { return std::string{'\x82', static_cast<char>(0x60 + (c - 'A'))}; }
std::string fwLower(char c) { return std::string{'\x82', static_cast<char>(0x81 + (c - 'a'))}; }

struct ValueCase {
  std::string text;
  std::uint64_t bits;
};

void expectValues(const std::vector<ValueCase>& cases) {
  for (const ValueCase& c : cases) {
    testing::FakeRun run;
    double result = 0;
    const auto status = run.exitStatusOf([&] { result = parseNumber(c.text); });
    ASSERT_FALSE(status.has_value()) << "\"" << c.text << "\" stopped with " << *status;
    EXPECT_EQ(hex(bitsOf(result)), hex(c.bits)) << "\"" << c.text << "\"";
  }
}

TEST(ParseNumber, WorkedValues) {
  expectValues({
      {" 12.5", bitsOf(12.5)},
      {"-3", bitsOf(-3)},
      {" 1.5E+03", bitsOf(1500)},
      {" 2.5D-1", bitsOf(0.25)},
      {" 1e2", bitsOf(100)},
      {" .5", bitsOf(0.5)},
      {" 5.", bitsOf(5)},
      {" 4 5", bitsOf(45)},
      {" 1 2 3 4", bitsOf(1234)},
      {"  -  1 . 5 E - 1", 0xBFC3333333333333},
      {" 4 xyz", bitsOf(4)},
      {" 4 END", 0},
      {" 12E", 0},
      {" 1.5E+", 0},
      {" 1.2.3", 0x3FF3333333333333},
      {"1,5", bitsOf(1)},
      {" -0", 0},
      {"", 0},
      {" ", 0},
      {" -", 0},
      {" .", 0},
      {" abc", 0},
      {"--5", 0},
      {"+-5", 0},
      {fwDigit(1) + fwDigit(2), bitsOf(12)},
      {kFwMinus + fwDigit(5), bitsOf(-5)},
      {" 0.1", 0x3FB999999999999A},
      {"5.96487E-10", 0x3E047EC150C25BBA},
      {".475074973062", 0x3FDE67A0DC1CC27E},
      {"123456789012345678901234567890", 0x45F8EE90FF6C373E},
      {"1.7976931348623157E308", 0x7FEFFFFFFFFFFFFF},
      {"0E999", 0},
      {"1E-320", 0},
      {"1E-600", 0},
      {"12%", bitsOf(12)},
      {"-32768%", bitsOf(-32768)},
      {"2147483647&", bitsOf(2147483647)},
      {"12#", bitsOf(12)},
      {"12!", bitsOf(12)},
      {" 12 #", bitsOf(12)},
      {"&H10", bitsOf(16)},
      {"&h1f", bitsOf(31)},
      {" &H1F", bitsOf(31)},
      {"&17", bitsOf(15)},
      {"&O17", bitsOf(15)},
      {"&9", 0},
      {"&", 0},
      {"&H", 0},
      {"&H 1", 0},
      {"&H100000000", 0},
      {"&J2422", bitsOf(539)},
      {"&K0101", bitsOf(256)},
      {"&K9494", bitsOf(9091)},
  });
}

struct ErrorCase {
  std::string text;
  int error;
};

void expectErrors(const std::vector<ErrorCase>& cases) {
  for (const ErrorCase& c : cases) {
    testing::FakeRun run;
    const auto status = run.exitStatusOf([&] { parseNumber(c.text); });
    EXPECT_EQ(status, c.error) << "\"" << c.text << "\"";
  }
}

TEST(ParseNumber, WorkedErrors) {
  expectErrors({
      {"1.7976931348623159E308", 6},
      {"1E400", 6},
      {"1.5%", 13},
      {"32768%", 13},
      {"1E5%", 13},
      {"12.%", 13},
      {"2147483648&", 13},
      {"1.5&", 13},
      {"&K9501", 2},
  });
}

TEST(ParseNumber, BlanksInsideAndExponentLetters) {
  expectValues({
      {"\r 1\t2\n3\r", bitsOf(123)},  // CR, tab, LF inside; a leading CR is passed over later
      {"\t\n 7", bitsOf(7)},
      {" 1 2 3 4 5", bitsOf(12345)},  // a last field followed by more digits takes them in
      {" 4 end", 0},
      {" 4 d", 0},
      {" 1.5 D 2", bitsOf(150)},
      {" 1E 0 2", bitsOf(100)},
      {" 5E-", 0},
      {" 9.", bitsOf(9)},
      {" 0.000", 0},
      {" E5", 0},       // a mantissa without a digit
      {" -1E-600", 0},  // too small: positive zero
      {" -0.0E7", 0},
      {"1E-99999", 0},                                // the explicit exponent holds at -32767
      {"000000000000000000000000000001", bitsOf(1)},  // leading zeros cost nothing
  });
  expectErrors({
      {"1E32768", 6},
      {"1E99999999", 6},
      {"1E309", 6},
      {"-1E309", 6},
  });
}

TEST(ParseNumber, TypeSuffixes) {
  expectValues({
      {"32767%", bitsOf(32767)},
      {"-2147483648&", bitsOf(-2147483648.0)},
      {" %", 0},  // no digit: the plain integer 0
      {" .%", 0},
      {" 12 %", bitsOf(12)},
      {"12.5#", bitsOf(12.5)},
      {"12.5!", bitsOf(12.5)},
  });
  expectErrors({
      {"-32769%", 13},
      {"-2147483649&", 13},
      {"99999999999999999999999%", 13},
      {" 12E%", 13},   // the suffix is tested before the missing exponent makes it 0
      {"1E400%", 13},  // ... and before the overflow
      {"0E1&", 13},
      {"1E400#", 6},  // "#" tests nothing
  });
}

TEST(ParseNumber, TwoByteCharacters) {
  expectValues({
      {kFwSpace + fwDigit(3) + kFwPoint + fwDigit(2) + fwDigit(5), bitsOf(3.25)},
      {kFwPlus + fwDigit(7), bitsOf(7)},
      {" 1" + kFwSpace + "5", bitsOf(15)},  // a full-width blank is a blank
      {" 1" + kFwComma + "5", bitsOf(1)},   // a full-width comma ends the number
      {" 1" + kFwQuote + "5", bitsOf(1)},
      {" 1" + fwUpper('E') + "2", bitsOf(100)},
      {" 1" + fwLower('d') + fwDigit(2), bitsOf(100)},
      {" 1" + fwUpper('X') + "2", bitsOf(1)},
      {" 12" + kFwHash, bitsOf(12)},
      {kFwAmpersand + fwUpper('H') + fwDigit(1) + fwUpper('F'), bitsOf(31)},
      {kFwAmpersand + fwLower('h') + "ffff" + kFwAmpersand, bitsOf(65535)},
      {" 1\x83\x64"
       "2",
       bitsOf(100)},  // a katakana without a half-width form: its second byte "d"
      {" 1\x83\x65"
       "2",
       bitsOf(1)},  // one with a half-width form ends the number
      {" 1\x82\xA0"
       "2",
       bitsOf(1)},  // a hiragana: its second byte, which fits nothing
      {" 1\x81\x45"
       "2",
       bitsOf(1)},              // the middle dot is not a point
      {" 12\x82", bitsOf(12)},  // a lead byte at the very end ends the text
      {" 1\xA5"
       "2",
       bitsOf(1)},  // a half-width katakana byte stands for itself
  });
  expectErrors({
      {" 1" + kFwPoint + fwDigit(5) + kFwPercent, 13},
  });
}

TEST(ParseNumber, OnlyTheFirst255CharactersCount) {
  const std::string ones255(255, '1');
  const std::string ones300(300, '1');
  const double counted = parseNumber(ones255);
  // 255 ones are about 1.1E254; the 45 ones beyond them take no part.
  EXPECT_EQ(hex(bitsOf(parseNumber(" " + ones300))), hex(bitsOf(counted)));
  EXPECT_EQ(hex(bitsOf(parseNumber(std::string(40, ' ') + ones300))), hex(bitsOf(counted)));
  EXPECT_TRUE(counted > 1.1e254 && counted < 1.2e254) << counted;
  // A two-byte character counts as one character.
  std::string fullWidth;
  for (int i = 0; i < 300; ++i) fullWidth += fwDigit(1);
  EXPECT_EQ(hex(bitsOf(parseNumber(fullWidth))), hex(bitsOf(counted)));
  // A suffix beyond the 255 characters is not seen, one within them is.
  expectValues({{std::string(254, '1') + ".%", bitsOf(parseNumber(std::string(254, '1')))}});
  expectErrors({{std::string(253, '1') + ".%", 13}});
}

TEST(ParseNumber, AmpersandForms) {
  expectValues({
      {"&HFFFF", bitsOf(-1)},
      {"&H8000", bitsOf(-32768)},
      {"&H7FFF", bitsOf(32767)},
      {"&HFFFF&", bitsOf(65535)},
      {"&H10000", bitsOf(65536)},
      {"&HFFFFFFFF", bitsOf(4294967295.0)},
      {"&H-1", bitsOf(-1)},
      {"&H-FFFF", bitsOf(-65535)},
      {"&H+10", bitsOf(16)},
      {"&HFFFF%", bitsOf(-1)},
      {"&H7FFFFFFF&", bitsOf(2147483647)},
      {"&H1F#", bitsOf(31)},
      {"&H1FG", bitsOf(31)},
      {"&H0000000000001", bitsOf(1)},  // leading zeros do not make it large
      {"&H1 2", bitsOf(1)},            // no blanks inside these forms
      {"&O777", bitsOf(511)},
      {"&O78", bitsOf(7)},
      {"&777", bitsOf(511)},
      {"&-17", bitsOf(-15)},
      {"&O177777", bitsOf(-1)},
      {"&O37777777777", bitsOf(4294967295.0)},
      {"&O40000000000", 0},
      {"& 17", 0},
      {"&J2422%", bitsOf(539)},
      {"&J2121", bitsOf(256)},
      {"&J7E7E&", bitsOf(9091)},
      {"&J24221", bitsOf(539)},
      {"&K0101#", bitsOf(256)},
      {"&K01017", bitsOf(256)},
  });
  expectErrors({
      {"&H10000%", 13},
      {"&H80000000&", 13},
      {"&O200000%", 13},
      {"&J2021", 2},
      {"&J247F", 2},
      {"&J24 22", 2},
      {"&J242", 2},
      {"&J", 2},
      {"&JG421", 2},
      {"&K0100", 2},
      {"&K0195", 2},
      {"&K1A01", 2},
      {"&K 101", 2},
  });
}

}  // namespace
}  // namespace meridot
