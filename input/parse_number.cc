#include "input/parse_number.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "frame/code_location.h"
#include "frame/error_number.h"
#include "frame/fatal_stop.h"
#include "frame/lead_byte.h"
#include "input/powers_of_ten.h"

namespace meridot {
namespace {

constexpr CodeLocation kExponentTooLarge{code_segment::kNumberParsing, 1};
constexpr CodeLocation kValueTooLarge{code_segment::kNumberParsing, 2};
constexpr CodeLocation kDecimalSuffix{code_segment::kNumberParsing, 3};
constexpr CodeLocation kAmpersandSuffix{code_segment::kNumberParsing, 4};
constexpr CodeLocation kMalformedJisCode{code_segment::kNumberParsing, 5};
constexpr CodeLocation kMalformedKutenCode{code_segment::kNumberParsing, 6};

constexpr std::size_t kWorkingLength = 255;
constexpr std::uint64_t kAccumulatorFull = 0x1999000000000000;  // 1844505522384928768
constexpr int kDecimalExponentLimit = 400;
constexpr int kExplicitExponentLimit = 32767;

// The byte that stands for the end of a number in place of a full-width comma or closing
// quotation mark.
constexpr unsigned char kNumberEnd = 0x81;

struct Narrowing {
  unsigned char trail;
  unsigned char narrow;
};

// Lead byte 81: full-width punctuation and symbols with a single-byte form.
constexpr Narrowing kRow81[] = {
    {0x40, ' '},        {0x41, 0xA4}, {0x42, 0xA1}, {0x43, kNumberEnd}, {0x44, '.'},  {0x45, 0xA5},
    {0x46, ':'},        {0x47, ';'},  {0x48, '?'},  {0x49, '!'},        {0x4A, 0xDE}, {0x4B, 0xDF},
    {0x4D, '`'},        {0x4F, '^'},  {0x50, '~'},  {0x51, '_'},        {0x5B, 0xB0}, {0x5E, '/'},
    {0x5F, '\\'},       {0x60, '~'},  {0x62, '|'},  {0x65, '\''},       {0x66, '\''}, {0x67, '"'},
    {0x68, kNumberEnd}, {0x69, '('},  {0x6A, ')'},  {0x6D, '['},        {0x6E, ']'},  {0x6F, '{'},
    {0x70, '}'},        {0x75, 0xA2}, {0x76, 0xA3}, {0x7B, '+'},        {0x7C, '-'},  {0x81, '='},
    {0x83, '<'},        {0x84, '>'},  {0x8F, '\\'}, {0x90, '$'},        {0x93, '%'},  {0x94, '#'},
    {0x95, '&'},        {0x96, '*'},  {0x97, '@'},
};

// Lead byte 83: the katakana that have a half-width form.
constexpr Narrowing kRow83[] = {
    {0x40, 0xA7}, {0x41, 0xB1}, {0x42, 0xA8}, {0x43, 0xB2}, {0x44, 0xA9}, {0x45, 0xB3},
    {0x46, 0xAA}, {0x47, 0xB4}, {0x48, 0xAB}, {0x49, 0xB5}, {0x4A, 0xB6}, {0x4C, 0xB7},
    {0x4E, 0xB8}, {0x50, 0xB9}, {0x52, 0xBA}, {0x54, 0xBB}, {0x56, 0xBC}, {0x58, 0xBD},
    {0x5A, 0xBE}, {0x5C, 0xBF}, {0x5E, 0xC0}, {0x60, 0xC1}, {0x62, 0xAF}, {0x63, 0xC2},
    {0x65, 0xC3}, {0x67, 0xC4}, {0x69, 0xC5}, {0x6A, 0xC6}, {0x6B, 0xC7}, {0x6C, 0xC8},
    {0x6D, 0xC9}, {0x6E, 0xCA}, {0x71, 0xCB}, {0x74, 0xCC}, {0x77, 0xCD}, {0x7A, 0xCE},
    {0x7D, 0xCF}, {0x7E, 0xD0}, {0x80, 0xD1}, {0x81, 0xD2}, {0x82, 0xD3}, {0x83, 0xAC},
    {0x84, 0xD4}, {0x85, 0xAD}, {0x86, 0xD5}, {0x87, 0xAE}, {0x88, 0xD6}, {0x89, 0xD7},
    {0x8A, 0xD8}, {0x8B, 0xD9}, {0x8C, 0xDA}, {0x8D, 0xDB}, {0x8F, 0xDC}, {0x92, 0xA6},
    {0x93, 0xDD},
};

template <std::size_t N>
bool lookUp(const Narrowing (&row)[N], unsigned char trail, unsigned char& narrow) {
  for (const Narrowing& n : row) {
    if (n.trail == trail) {
      narrow = n.narrow;
      return true;
    }
  }
  return false;
}

// The single byte a two-byte character counts as; a character without a single-byte form
// counts as its second byte.
unsigned char narrowCharacter(unsigned char lead, unsigned char trail) {
  unsigned char narrow = trail;
  if (lead == 0x81) {
    lookUp(kRow81, trail, narrow);
  } else if (lead == 0x82) {
    if (trail >= 0x4F && trail <= 0x58) narrow = static_cast<unsigned char>('0' + (trail - 0x4F));
    if (trail >= 0x60 && trail <= 0x79) narrow = static_cast<unsigned char>('A' + (trail - 0x60));
    if (trail >= 0x81 && trail <= 0x9A) narrow = static_cast<unsigned char>('a' + (trail - 0x81));
  } else if (lead == 0x83) {
    lookUp(kRow83, trail, narrow);
  }
  return narrow;
}

unsigned char foldCase(unsigned char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

// The working text: one byte per character, case folded, leading blanks, tabs and line feeds
// dropped, at most 255 characters.
std::string workingText(std::string_view text) {
  std::string work;
  bool leading = true;
  for (std::size_t i = 0; i < text.size() && work.size() < kWorkingLength; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (isLeadByte(c)) {
      if (i + 1 == text.size()) break;
      c = narrowCharacter(c, static_cast<unsigned char>(text[++i]));
    }
    c = foldCase(c);
    if (leading && (c == ' ' || c == '\t' || c == '\n')) continue;
    leading = false;
    work.push_back(static_cast<char>(c));
  }
  return work;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexDigitValue(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// 64-bit extended value m x 2^(e - 64), top bit of m set.
struct Extended {
  std::uint64_t m;
  int e;
};

// (m, e) x (t, f): the exact 128-bit product, normalised, rounded to 64 bits ties-to-even.
Extended multiply(Extended x, ExtendedValue y) {
  unsigned __int128 p = static_cast<unsigned __int128>(x.m) * y.mantissa;
  int e = x.e + y.exponent;
  if ((p >> 127) == 0) {
    p <<= 1;
    --e;
  }
  std::uint64_t high = static_cast<std::uint64_t>(p >> 64);
  const std::uint64_t low = static_cast<std::uint64_t>(p);
  constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;
  if (low > kHalf || (low == kHalf && (high & 1) != 0)) {
    ++high;
    if (high == 0) {
      high = kHalf;
      ++e;
    }
  }
  return {high, e};
}

// The double of an extended value rounded to 53 bits; 0 below the smallest normal double.
double toDouble(Extended x) {
  std::uint64_t q = x.m >> 11;
  const std::uint64_t rest = x.m & 0x7FF;
  int e = x.e;
  if (rest > 0x400 || (rest == 0x400 && (q & 1) != 0)) {
    ++q;
    if (q == (std::uint64_t{1} << 53)) {
      q >>= 1;
      ++e;
    }
  }
  // The value is q x 2^(e - 53), q of 53 bits: 2^(e - 1) <= value < 2^e.
  if (e > 1024) fatalStop(error::kOverflow, kValueTooLarge);
  if (e <= -1022) return 0.0;
  const int biasedExponent = e + 1022;  // 1 to 2046
  const auto biased = static_cast<std::uint64_t>(biasedExponent);
  return std::bit_cast<double>((biased << 52) | (q & ((std::uint64_t{1} << 52) - 1)));
}

// The double of a x 10^d, for the accumulator a scaled up to 1999000000000000 hex or more: a
// exactly as an extended value, times the table entry for each bit of |d| from the lowest up,
// each product rounded to 64 bits, and the result rounded once to 53 bits. A decimal exponent
// beyond the limit is an overflow above it and 0 below it. REQUIRES: a > 0. Inlined into both
// conversions, so that the shortcut for plain fields pays no call for it.
[[gnu::always_inline]] inline double scaledToDouble(std::uint64_t a, int d) {
  if (d > kDecimalExponentLimit) fatalStop(error::kOverflow, kExponentTooLarge);
  if (d < -kDecimalExponentLimit) return 0.0;
  const int shift = std::countl_zero(a);
  Extended value{a << shift, 64 - shift};
  const int magnitude = std::abs(d);
  for (int k = 0; k < kPowerOfTenSteps; ++k) {
    if ((magnitude >> k & 1) == 0) continue;
    value = multiply(value, d > 0 ? kPowersOfTen[k] : kNegativePowersOfTen[k]);
  }
  return toDouble(value);
}

// The magnitude of the decimal number with accumulator A, its last digit's power X and the
// explicit exponent E.
double convertDecimal(std::uint64_t a, int x, int explicitExponent) {
  if (a == 0) return 0.0;
  while (a < kAccumulatorFull) {
    a *= 10;
    --x;
  }
  return scaledToDouble(a, explicitExponent + x);
}

// A type suffix's range test for an integer value; "#" and "!" and any other end pass.
bool suffixAllows(char suffix, std::int64_t value) {
  if (suffix == '%') return value >= -32768 && value <= 32767;
  if (suffix == '&') return value >= -2147483648LL && value <= 2147483647LL;
  return true;
}

bool isIntegerSuffix(char c) { return c == '%' || c == '&'; }

double parseDecimal(const std::string& s) {
  std::size_t pos = 0;
  // Blanks, tabs, CR and LF never end a decimal number.
  auto peek = [&]() -> char {
    while (pos < s.size() &&
           (s[pos] == ' ' || s[pos] == '\t' || s[pos] == '\r' || s[pos] == '\n')) {
      ++pos;
    }
    return pos < s.size() ? s[pos] : '\0';
  };

  bool negative = false;
  if (char c = peek(); c == '+' || c == '-') {
    negative = c == '-';
    ++pos;
  }

  std::uint64_t a = 0;
  int x = 0;
  bool taking = true;
  bool point = false;
  bool mantissaDigits = false;
  std::int64_t plainValue = 0;  // the digits as an integer, held just past the 32-bit range
  constexpr std::int64_t kPlainCap = std::int64_t{1} << 40;
  for (char c = peek();; c = peek()) {
    if (isDigit(c)) {
      const int digit = c - '0';
      mantissaDigits = true;
      if (point) --x;
      if (taking) {
        a = 10 * a + static_cast<std::uint64_t>(digit);
        if (a >= kAccumulatorFull) taking = false;
      } else {
        ++x;
        if (digit != 0) a |= 1;
      }
      plainValue = std::min(plainValue * 10 + digit, kPlainCap);
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
    ++pos;
  }

  bool exponentLetter = false;
  bool exponentDigits = false;
  int explicitExponent = 0;
  if (char c = peek(); c == 'E' || c == 'D') {
    exponentLetter = true;
    ++pos;
    bool exponentNegative = false;
    if (char sign = peek(); sign == '+' || sign == '-') {
      exponentNegative = sign == '-';
      ++pos;
    }
    for (char d = peek(); isDigit(d); d = peek()) {
      exponentDigits = true;
      explicitExponent = std::min(10 * explicitExponent + (d - '0'), kExplicitExponentLimit);
      ++pos;
    }
    if (exponentNegative) explicitExponent = -explicitExponent;
  }

  // The type suffix is tested before anything else is made of the number.
  const char end = peek();
  if (isIntegerSuffix(end)) {
    const bool anyDigit = mantissaDigits || exponentDigits;
    const bool plain = !anyDigit || (!point && !exponentLetter);
    const std::int64_t value = anyDigit ? (negative ? -plainValue : plainValue) : 0;
    if (!plain || !suffixAllows(end, value)) fatalStop(error::kTypeMismatch, kDecimalSuffix);
  }

  if (!mantissaDigits || (exponentLetter && !exponentDigits)) return 0.0;
  const double magnitude = convertDecimal(a, x, explicitExponent);
  return (negative && magnitude != 0.0) ? -magnitude : magnitude;
}

// "&H", "&O" and bare "&": hex or octal digits read from `pos`.
double parseRadix(const std::string& s, std::size_t pos, unsigned radix) {
  bool negative = false;
  if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
    negative = s[pos] == '-';
    ++pos;
  }
  // The digits' value; from 2^32 on no more digits are taken in, and it stays above both
  // suffix limits.
  constexpr std::uint64_t kTwoTo32 = std::uint64_t{1} << 32;
  std::uint64_t v = 0;
  for (; pos < s.size(); ++pos) {
    const int digit = hexDigitValue(s[pos]);
    if (digit < 0 || static_cast<unsigned>(digit) >= radix) break;
    if (v < kTwoTo32) v = v * radix + static_cast<unsigned>(digit);
  }

  // The suffix is tested on the digits' value, before a value of 2^32 or more gives 0.
  const char suffix = pos < s.size() ? s[pos] : '\0';
  if ((suffix == '%' && v > 0xFFFF) || (suffix == '&' && v >= (std::uint64_t{1} << 31))) {
    fatalStop(error::kTypeMismatch, kAmpersandSuffix);
  }
  if (v >= kTwoTo32) v = 0;
  if (negative) return v == 0 ? 0.0 : -static_cast<double>(v);
  if (v <= 0xFFFF && suffix != '&') return static_cast<double>(static_cast<std::int16_t>(v));
  return static_cast<double>(v);
}

// "&J" and "&K": four digits after the prefix, two two-digit halves, a code from 256 up.
double parseCharacterCode(const std::string& s, bool jis) {
  const CodeLocation where = jis ? kMalformedJisCode : kMalformedKutenCode;
  if (s.size() < 6) fatalStop(error::kSyntax, where);
  int halves[2] = {0, 0};
  for (int i = 0; i < 4; ++i) {
    const int digit = hexDigitValue(s[2 + i]);
    if (digit < 0 || (!jis && digit > 9)) fatalStop(error::kSyntax, where);
    halves[i / 2] = halves[i / 2] * (jis ? 16 : 10) + digit;
  }
  const int low = jis ? 0x21 : 1;
  const int high = jis ? 0x7E : 94;
  for (const int h : halves) {
    if (h < low || h > high) fatalStop(error::kSyntax, where);
  }
  const int code = (halves[0] - low) * 94 + (halves[1] - low) + 256;
  const char suffix = s.size() > 6 ? s[6] : '\0';
  if (!suffixAllows(suffix, code)) fatalStop(error::kTypeMismatch, kAmpersandSuffix);
  return code;
}

double parseAmpersand(const std::string& s) {
  const char kind = s.size() > 1 ? s[1] : '\0';
  switch (kind) {
    case 'H':
      return parseRadix(s, 2, 16);
    case 'O':
      return parseRadix(s, 2, 8);
    case 'J':
      return parseCharacterCode(s, true);
    case 'K':
      return parseCharacterCode(s, false);
    default:
      return parseRadix(s, 1, 8);
  }
}

// The plain field: what nearly every field of a segment line looks like.
struct PlainDecimal {
  bool negative = false;
  std::uint64_t a = 0;  // the digits as an integer: exactly the accumulator
  int digits = 0;       // how many digits there are, leading zeros included
  int x = 0;            // minus the number of digits after the point
  int explicitExponent = 0;
};

constexpr int kPlainDigits = 19;

bool isLeadingBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Digits from `p` on into a, ten times a plus each digit; the end of the digits.
const char* takeDigits(const char* p, const char* end, std::uint64_t& a) {
  for (; p != end; ++p) {
    const auto digit = static_cast<unsigned char>(*p - '0');
    if (digit > 9) break;
    a = 10 * a + digit;
  }
  return p;
}

// Reads text as leading blanks, tabs or line feeds, an optional sign, at most 19 digits with
// at most one point, an optional exponent letter with an optional sign and at least one
// digit, and nothing else. False for every other text.
//
// Within that shape the working text is the text itself less the leading blanks (no two-byte
// character, no case to fold but the exponent letter's, at most 255 characters), no blank
// stands inside the number, no suffix follows it, and the accumulator takes every digit: a
// 19-digit one reaches 1999000000000000 hex at its last digit at the earliest.
bool scanPlainDecimal(std::string_view text, PlainDecimal& p) {
  const char* s = text.data();
  const char* const end = s + text.size();
  while (s != end && isLeadingBlank(*s)) ++s;
  if (end - s > static_cast<std::ptrdiff_t>(kWorkingLength)) return false;
  if (s != end && (*s == '+' || *s == '-')) {
    p.negative = *s == '-';
    ++s;
  }
  const char* const first = s;
  s = takeDigits(s, end, p.a);
  p.digits = static_cast<int>(s - first);
  if (s != end && *s == '.') {
    const char* const fraction = ++s;
    s = takeDigits(s, end, p.a);
    p.x = -static_cast<int>(s - fraction);
    p.digits -= p.x;
  }
  if (p.digits == 0 || p.digits > kPlainDigits) return false;
  if (s == end) return true;
  if (const char c = *s; c != 'E' && c != 'e' && c != 'D' && c != 'd') return false;
  ++s;
  bool exponentNegative = false;
  if (s != end && (*s == '+' || *s == '-')) {
    exponentNegative = *s == '-';
    ++s;
  }
  if (s == end) return false;
  for (; s != end; ++s) {
    const auto digit = static_cast<unsigned char>(*s - '0');
    if (digit > 9) return false;
    p.explicitExponent = std::min(10 * p.explicitExponent + digit, kExplicitExponentLimit);
  }
  if (exponentNegative) p.explicitExponent = -p.explicitExponent;
  return true;
}

constexpr std::uint64_t kTwoTo53 = std::uint64_t{1} << 53;

// 10^k for k = 0 to 19, all that 64 bits hold; 5^k for k = 0 to 22, all below 2^53.
constexpr std::array<std::uint64_t, 20> kPowersOf10 = [] {
  std::array<std::uint64_t, 20> t{};
  std::uint64_t v = 1;
  for (std::uint64_t& e : t) {
    e = v;
    v *= 10;
  }
  return t;
}();
constexpr std::array<std::uint64_t, 23> kPowersOf5 = [] {
  std::array<std::uint64_t, 23> t{};
  std::uint64_t v = 1;
  for (std::uint64_t& e : t) {
    e = v;
    v *= 5;
  }
  return t;
}();

// The value a x 10^t when it is a double (53 significant bits or fewer) that needs no
// scaling; false otherwise.
//
// For such a value the general conversion gives that double itself: its extended form has
// eleven zero bits below the 53 kept, the at most nine table products and the table entries
// each differ from the exact by at most half a unit of 64 bits, and so m stays within some
// twenty units of 64 bits of the exact, far inside the 1024 units that would change the
// rounding to 53 bits.
bool exactDouble(std::uint64_t a, int t, double& value) {
  if (a > kTwoTo53) return false;
  if (t >= 0) {
    if (t >= static_cast<int>(kPowersOf10.size())) return false;
    std::uint64_t v;
    if (__builtin_mul_overflow(a, kPowersOf10[static_cast<std::size_t>(t)], &v) || v > kTwoTo53) {
      return false;
    }
    value = static_cast<double>(v);
    return true;
  }
  if (-t >= static_cast<int>(kPowersOf5.size())) return false;
  // a / 10^-t = (a / 5^-t) / 2^-t, exact when 5^-t divides a.
  const std::uint64_t five = kPowersOf5[static_cast<std::size_t>(-t)];
  if (a % five != 0) return false;
  const double twoToT = std::bit_cast<double>(static_cast<std::uint64_t>(1023 + t) << 52);
  const std::uint64_t quotient = a / five;
  value = static_cast<double>(quotient) * twoToT;
  return true;
}

// The number of decimal digits of a > 0.
int significantDigits(std::uint64_t a) {
  int n = 1;
  while (n < static_cast<int>(kPowersOf10.size()) &&
         a >= kPowersOf10[static_cast<std::size_t>(n)]) {
    ++n;
  }
  return n;
}

// convertDecimal for a plain field, with its loop that scales the accumulator up replaced by
// its outcome.
double convertPlain(const PlainDecimal& p) {
  if (p.a == 0) return 0.0;
  double magnitude;
  if (!exactDouble(p.a, p.explicitExponent + p.x, magnitude)) {
    // Scale up to the least a x 10^k at or above 1999000000000000 hex: with n digits from
    // its first nonzero one, a x 10^(19 - n) has 19 and is below it at most by a factor 10.
    int k = kPlainDigits - significantDigits(p.a);
    std::uint64_t scaled = p.a * kPowersOf10[static_cast<std::size_t>(k)];
    if (scaled < kAccumulatorFull) {
      scaled *= 10;
      ++k;
    }
    magnitude = scaledToDouble(scaled, p.explicitExponent + p.x - k);
  }
  return (p.negative && magnitude != 0.0) ? -magnitude : magnitude;
}

}  // namespace

double parseNumberGeneral(std::string_view text) {
  const std::string work = workingText(text);
  if (!work.empty() && work[0] == '&') return parseAmpersand(work);
  return parseDecimal(work);
}

double parseNumber(std::string_view text) {
  PlainDecimal plain;
  if (scanPlainDecimal(text, plain)) return convertPlain(plain);
  return parseNumberGeneral(text);
}

}  // namespace meridot
