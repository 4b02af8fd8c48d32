#include "input/parse_number.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "exact_extended.h"
#include "program_fixture.h"
#include "sanitized_build.h"
#include "tests/reference/parse_number_full.h"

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

TEST(ParseNumber, KnownValues) {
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

// Each text stops parseNumber and the full conversion alike with its error.
void expectErrors(const std::vector<ErrorCase>& cases) {
  for (const ErrorCase& c : cases) {
    for (double (*parse)(std::string_view) : {parseNumber, parseNumberFull}) {
      testing::FakeRun run;
      const auto status = run.exitStatusOf([&] { parse(c.text); });
      EXPECT_EQ(status, c.error) << "\"" << c.text << "\""
                                 << (parse == parseNumber ? "" : " (full conversion)");
    }
  }
}

TEST(ParseNumber, KnownErrors) {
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

TEST(ParseNumber, AmpersandForms) {
  expectValues({
      {"&HFFFF", bitsOf(-1)},
      {" \t\n&H10", bitsOf(16)},
      {"\r&H10",
       0},  // a leading CR is not passed over before the form is chosen: decimal, "&" ends it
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
      {"&H100000000#", 0},  // "#" and "!" test nothing, not even a value of 2^32 or more
      {"&O40000000000!", 0},
      {"&H-FFFF%", bitsOf(-65535)},  // the suffix tests the digits' value, the "-" aside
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
      // A value of 2^32 or more gives 0, but the suffix is tested on the digits' value.
      {" &H100000000%", 13},
      {" &H100000000&", 13},
      {" &O40000000000%", 13},
      {" &O40000000000&", 13},
      {" &h100000000%", 13},
      {" &h100000000&", 13},
      {" &o40000000000%", 13},
      {" &o40000000000&", 13},
      {" &40000000000%", 13},
      {" &HFFFFFFFFFFFFFFFFFFFF&", 13},  // far past 64 bits
      {" &H-100000000%", 13},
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

// --- The conversion against an exact model of it -------------------------------------------

using testing::powerOfTwo;
using testing::powerOfTwoQ;
using testing::roundedQuotient;

// A decimal number as generated: its digits, the count of them before the point (or no point),
// and the explicit exponent as written.
struct Decimal {
  bool negative = false;
  std::string digits;
  std::optional<std::size_t> pointAfter;
  std::optional<long> exponent;
};

struct Expected {
  bool overflow = false;
  std::uint64_t bits = 0;
};

// What the conversion must give, step by step in exact integers: the accumulator of the
// leading digits with its sticky bit, the scaling, each product rounded to 64 bits, the final
// rounding to 53 bits.
Expected modelConversion(const Decimal& d) {
  static const std::vector<testing::ExactExtended> up = [] {
    std::vector<testing::ExactExtended> t;
    for (int k = 0; k < 9; ++k) t.push_back(testing::nearestExtended(testing::powerOfTen(1L << k)));
    return t;
  }();
  static const std::vector<testing::ExactExtended> down = [] {
    std::vector<testing::ExactExtended> t;
    for (int k = 0; k < 9; ++k)
      t.push_back(testing::nearestExtended(testing::powerOfTen(-(1L << k))));
    return t;
  }();
  const mpz_class full("1844505522384928768");
  const mpz_class two63 = powerOfTwo(63), two64 = powerOfTwo(64), two127 = powerOfTwo(127);

  mpz_class a = 0;
  long x = 0;
  bool taking = true;
  for (std::size_t i = 0; i < d.digits.size(); ++i) {
    const int digit = d.digits[i] - '0';
    if (d.pointAfter && i >= *d.pointAfter) x -= 1;
    if (taking) {
      a = 10 * a + digit;
      if (a >= full) taking = false;
    } else {
      x += 1;
      if (digit != 0 && mpz_even_p(a.get_mpz_t())) a += 1;
    }
  }
  const long e10 = std::clamp(d.exponent.value_or(0), -32767L, 32767L);
  if (a == 0) return {};
  while (a < full) {
    a *= 10;
    x -= 1;
  }
  mpz_class m = a;
  long e = 64;
  while (m < two63) {
    m *= 2;
    e -= 1;
  }
  const long dd = e10 + x;
  if (dd > 400) return {true, 0};
  if (dd < -400) return {};
  for (int k = 0; k < 9; ++k) {
    if (((dd < 0 ? -dd : dd) & (1L << k)) == 0) continue;
    const testing::ExactExtended& t = dd > 0 ? up[k] : down[k];
    mpz_class p = m * t.m;
    e += t.e;
    if (p < two127) {
      p *= 2;
      e -= 1;
    }
    m = roundedQuotient(p, two64);
    if (m == two64) {
      m = two63;
      e += 1;
    }
  }
  const mpz_class q = roundedQuotient(m, mpz_class(2048));
  const mpq_class value = mpq_class(q) * powerOfTwoQ(e - 53);
  if (value >= powerOfTwoQ(1024)) return {true, 0};
  if (value < powerOfTwoQ(-1022)) return {};
  const double magnitude = std::ldexp(q.get_d(), static_cast<int>(e - 53));  // q has 53 bits
  return {false, bitsOf(d.negative ? -magnitude : magnitude)};
}

// The text in plain form, for the C library's correctly rounded conversion.
std::string plainText(const Decimal& d) {
  std::string s = d.negative ? "-" : "";
  for (std::size_t i = 0; i <= d.digits.size(); ++i) {
    if (d.pointAfter == i) s += '.';
    if (i < d.digits.size()) s += d.digits[i];
  }
  if (d.exponent) s += "e" + std::to_string(*d.exponent);
  return s;
}

class DecimalGenerator {
 public:
  Decimal next() {
    Decimal d;
    d.negative = chance(0.3);
    int count = pick(1, 30);
    const int pattern = pick(0, 9);
    for (int i = 0; i < count; ++i) {
      char c = static_cast<char>('0' + pick(0, 9));
      if (pattern == 0) c = '9';                             // carries through every rounding
      if (pattern == 1) c = i == 0 ? '1' : '0';              // exact powers of ten
      if (pattern == 2 && i < count / 2) c = '0';            // leading zeros
      if (pattern == 3 && i > 18 && i < count - 1) c = '0';  // a lone digit far behind
      d.digits += c;
    }
    if (pattern == 4) {
      // 19 leading digits at or just past the accumulator's limit, where it stops taking.
      const auto lead = std::uniform_int_distribution<std::uint64_t>(
          1844505522384928768 - 1000, 1844505522384928768 + 1000)(random_);
      d.digits = std::to_string(lead) + d.digits.substr(0, count % 12);
      count = static_cast<int>(d.digits.size());
    }
    if (chance(0.7)) d.pointAfter = static_cast<std::size_t>(pick(0, count));
    if (chance(0.85)) {
      // The leading digit's power of ten: mostly within the double range, often near its
      // ends, sometimes far beyond.
      long magnitude;
      const double r = uniform_(random_);
      if (r < 0.6) {
        magnitude = pick(-345, 345);
      } else if (r < 0.9) {
        magnitude = chance(0.5) ? pick(-335, -295) : pick(295, 330);
      } else {
        magnitude = chance(0.5) ? -pick(380, 40000) : pick(380, 40000);
      }
      d.exponent = magnitude - static_cast<long>(d.pointAfter.value_or(count));
    }
    return d;
  }

  // The text as a field may hold it: "E", "e", "D" or "d", a "+" at times, leading zeros in
  // the exponent, a leading blank and blanks between the characters.
  std::string text(const Decimal& d) {
    std::string s = chance(0.8) ? " " : "";
    if (d.negative)
      s += '-';
    else if (chance(0.1))
      s += '+';
    for (std::size_t i = 0; i <= d.digits.size(); ++i) {
      if (d.pointAfter == i) s += '.';
      if (i < d.digits.size()) s += d.digits[i];
    }
    if (d.exponent) {
      s += "EeDd"[pick(0, 3)];
      if (*d.exponent < 0)
        s += '-';
      else if (chance(0.3))
        s += '+';
      if (chance(0.1)) s += "00";
      s += std::to_string(std::labs(*d.exponent));
    }
    if (!chance(0.2)) return s;
    std::string spaced;
    for (const char c : s) {
      spaced += c;
      if (chance(0.15)) spaced += " \t\r\n"[pick(0, 3)];
    }
    return spaced;
  }

 private:
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }
  bool chance(double p) { return uniform_(random_) < p; }

  std::mt19937_64 random_{20240611};
  std::uniform_real_distribution<double> uniform_{0.0, 1.0};
};

TEST(ParseNumber, OnlyTheFirst255CharactersCount) {
  const std::string ones255(255, '1');
  const std::string ones300(300, '1');
  const double counted = parseNumber(ones255);
  // 255 ones are about 1.1E254; the 45 ones beyond them take no part.
  EXPECT_EQ(hex(bitsOf(parseNumber(" " + ones300))), hex(bitsOf(counted)));
  EXPECT_EQ(hex(bitsOf(parseNumber(std::string(40, ' ') + ones300))), hex(bitsOf(counted)));
  Decimal first255;
  first255.digits = ones255;
  EXPECT_EQ(hex(bitsOf(counted)), hex(modelConversion(first255).bits));
  // A two-byte character counts as one character.
  std::string fullWidth;
  for (int i = 0; i < 300; ++i) fullWidth += fwDigit(1);
  EXPECT_EQ(hex(bitsOf(parseNumber(fullWidth))), hex(bitsOf(counted)));
  // A suffix beyond the 255 characters is not seen, one within them is.
  expectValues({{std::string(254, '1') + ".%", bitsOf(parseNumber(std::string(254, '1')))}});
  expectErrors({{std::string(253, '1') + ".%", 13}});
}

constexpr int kModelCases = testing::kSanitizedBuild ? 20000 : 200000;

TEST(ParseNumber, MatchesTheExactModelAndIsWithinOneUnitOfTheNearest) {
  DecimalGenerator generator;
  std::optional<testing::FakeRun> run;
  run.emplace();
  int failures = 0;
  int offByOne = 0;
  for (int i = 0; i < kModelCases && failures < 10; ++i) {
    const Decimal d = generator.next();
    const std::string text = generator.text(d);
    double result = 0;
    const auto status = run->exitStatusOf([&] { result = parseNumber(text); });
    if (status) {
      run.reset();
      run.emplace();
    }
    const Expected expected = modelConversion(d);
    if (expected.overflow) {
      if (status != 6) {
        ++failures;
        ADD_FAILURE() << "\"" << text << "\": expected error 6, got " << hex(bitsOf(result));
      }
    } else if (status || bitsOf(result) != expected.bits) {
      ++failures;
      ADD_FAILURE() << "\"" << text << "\": expected " << hex(expected.bits) << ", got "
                    << (status ? "error " + std::to_string(*status) : hex(bitsOf(result)));
    }

    // Against the correctly rounded double of the same digits.
    const double nearest = std::strtod(plainText(d).c_str(), nullptr);
    const std::uint64_t nearestBits = bitsOf(std::fabs(nearest));
    if (expected.overflow) {
      EXPECT_GE(nearestBits, bitsOf(DBL_MAX)) << text;
    } else if (expected.bits == 0) {
      EXPECT_LE(nearestBits, bitsOf(DBL_MIN)) << text;
    } else {
      const std::uint64_t ours = bitsOf(std::fabs(std::bit_cast<double>(expected.bits)));
      const std::uint64_t distance = ours > nearestBits ? ours - nearestBits : nearestBits - ours;
      EXPECT_LE(distance, 1u) << text << " gives " << hex(expected.bits) << ", nearest "
                              << hex(bitsOf(nearest));
      EXPECT_EQ(std::signbit(nearest), std::signbit(std::bit_cast<double>(expected.bits))) << text;
      if (distance == 1) ++offByOne;
    }
  }
  // The model differs from the nearest double now and then; that it ever does shows the
  // comparison above is not vacuous.
  EXPECT_GT(offByOne, 0);
}

}  // namespace
}  // namespace meridot

namespace meridot {
namespace {

// What one conversion did: the value's bits, or the stop with its report.
struct Outcome {
  std::optional<int> status;
  std::string report;
  std::uint64_t bits = 0;
  bool operator==(const Outcome&) const = default;
};

// Texts of the plain field shape and just past it: blanks in front, a sign, leading zeros,
// up to 21 significant digits with the point anywhere, an exponent of any size, and now and
// then a byte after the number that leaves the shape.
class PlainFieldGenerator {
 public:
  std::string next() {
    std::string s;
    const int blanks = pick(0, 9) < 7 ? 1 : pick(0, 3);
    for (int i = 0; i < blanks; ++i) s += " \t\n"[pick(0, 9) < 8 ? 0 : pick(1, 2)];
    if (const int sign = pick(0, 3); sign < 2) s += "+-"[sign];

    std::string digits;
    const int zeros = pick(0, 9) < 6 ? 0 : pick(1, 22);
    digits.append(static_cast<std::size_t>(zeros), '0');
    digits += significantDigits();
    if (pick(0, 1) == 0) {
      const auto at = static_cast<std::size_t>(pick(0, static_cast<int>(digits.size())));
      digits.insert(at, 1, '.');
    }
    s += digits;

    if (pick(0, 2) > 0) {
      s += "EeDd"[pick(0, 3)];
      if (const int sign = pick(0, 2); sign < 2) s += "+-"[sign];
      s += exponentDigits(static_cast<int>(digits.size()));
    }
    if (pick(0, 49) == 0) s += " 7#%&.E\r"[pick(0, 7)];
    return s;
  }

 private:
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  std::string randomDigits(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>('0' + pick(i == 0 ? 1 : 0, 9));
    return s;
  }

  // The digits from the first nonzero one: random lengths around the 19/20 border, the
  // accumulator limit and its neighbours, the largest 19- and 20-digit numbers, numbers near
  // 2^53, small ones and multiples of powers of five (whose quotients are exact doubles).
  std::string significantDigits() {
    switch (pick(0, 9)) {
      case 0: {
        static const char* const kBorders[] = {
            "1844505522384928767",  "1844505522384928768", "1844505522384928769",
            "18445055223849287680", "1844505522384928768", "9999999999999999999",
            "99999999999999999999", "1000000000000000000", "10000000000000000000",
            "9007199254740991",     "9007199254740992",    "9007199254740993",
            "18014398509481984",    "4503599627370496",    "1",
        };
        return kBorders[pick(0, std::size(kBorders) - 1)];
      }
      case 1:
      case 2: {
        std::uint64_t v = static_cast<std::uint64_t>(pick(1, 1 << 20));
        for (int k = pick(0, 22); k > 0 && v < (std::uint64_t{1} << 53) / 5; --k) v *= 5;
        return std::to_string(v);
      }
      case 3:
        return randomDigits(pick(18, 21));
      default:
        return randomDigits(pick(1, 19));
    }
  }

  // Exponents that put the decimal exponent near the +-400 limits, near the ends of the double
  // range, near zero, and at the held maximum 32767; with leading zeros now and then.
  std::string exponentDigits(int mantissaLength) {
    int e = 0;
    // Most of the large ones end in a stop, which costs a fresh run: they are kept rarer.
    switch (pick(0, 99)) {
      case 0:
      case 1:
        e = 400 + pick(-25, 25) + (pick(0, 1) ? mantissaLength : 0);
        break;
      case 2:
      case 3:
        e = 308 + pick(-20, 20);
        break;
      case 4:
      case 5:
        e = 324 + pick(-20, 20);
        break;
      case 6:
        e = pick(0, 1) ? 32767 + pick(-2, 2) : pick(32768, 999999);
        break;
      default:
        e = pick(0, 40);
        break;
    }
    std::string s(pick(0, 9) == 0 ? static_cast<std::size_t>(pick(1, 3)) : 0u, '0');
    return s + std::to_string(e);
  }

  std::mt19937_64 random_{20240601};
};

constexpr int kPlainCases = testing::kSanitizedBuild ? 50000 : 2000000;

TEST(ParseNumber, PlainFieldsGiveWhatTheFullConversionGives) {
  const std::vector<std::string> texts = {
      " 1844505522384928767",
      " 1844505522384928768",
      " 18445055223849287681",
      " 9999999999999999999",
      " 99999999999999999999",
      " -9007199254740993",
      " 0000000000000000000000001.5",
      " 1.",
      " .1",
      " 1E400",
      " .1E401",
      " 10E399",
      " 1E-400",
      " 1E-401",
      " 10E-401",
      " 1.7976931348623157E308",
      " 1.7976931348623159E308",
      " 2.2250738585072014E-308",
      " 2.2250738585072011E-308",
      " 4.9E-324",
      " 0E99999",
      " 1E99999",
      " 1E-99999",
      " -0",
      " 0.000",
      " 5E-1",
      " 2.384185791015625E-7",
      " 1e22",
      " 1d-22",
      "\t\n 12",
      " " + std::string(254, '1'),
      " " + std::string(255, '1'),
      std::string(254, '0') + "1",
      std::string(255, '0') + "1",
  };
  PlainFieldGenerator generator;

  int stops = 0, zeros = 0, differences = 0;
  std::optional<testing::FakeRun> run;
  run.emplace();
  for (std::size_t i = 0; i < texts.size() + kPlainCases; ++i) {
    const std::string text = i < texts.size() ? texts[i] : generator.next();
    // One run serves every conversion that ends normally; after a stop the other conversion
    // gets a fresh run, and the two reports are compared with the values.
    Outcome fast, full;
    double value = 0;
    fast.status = run->exitStatusOf([&] { value = parseNumber(text); });
    fast.bits = fast.status ? 0 : bitsOf(value);
    if (fast.status) {
      fast.report = run->host.console;
      run.emplace();
    }
    full.status = run->exitStatusOf([&] { value = parseNumberFull(text); });
    full.bits = full.status ? 0 : bitsOf(value);
    if (full.status) {
      full.report = run->host.console;
      run.emplace();
    }
    if (fast.status) ++stops;
    if (!fast.status && value == 0) ++zeros;
    if (fast == full) continue;
    ADD_FAILURE() << "\"" << text << "\": " << (fast.status ? *fast.status : 0) << " "
                  << hex(fast.bits) << " against " << (full.status ? *full.status : 0) << " "
                  << hex(full.bits);
    if (++differences >= 10) break;
  }
  // The fields reach the stops and the zeros at the range ends, not only ordinary values.
  EXPECT_GT(stops, 0);
  EXPECT_GT(zeros, 0);
}

}  // namespace
}  // namespace meridot
