#include "output/number_text.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "program_fixture.h"
#include "sanitized_build.h"

namespace meridot {
namespace {

constexpr bool kSanitized = testing::kSanitizedBuild;

Single single(float f) { return Single::fromFloat(f); }

std::string hex(std::uint32_t bits) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", bits);
  return text;
}

// --- The reference: exact rational arithmetic on GMP integers ------------------------------

// The text of the magnitude R * 10^p (10^6 <= R < 10^7, the 7 rounded digits, trailing zeros
// still in), built by laying the value out as a fixed-point number with seven places on each
// side of the point when it fits there, in exponent form otherwise.
std::string textOfRounded(bool negative, std::uint64_t r, int p) {
  std::string text(1, negative ? '-' : ' ');
  // Fits in plain form: below 10^7 and a whole number of 10^-7.
  bool plain = p <= 0;
  std::uint64_t fixed = 0;  // the value in units of 10^-7
  if (plain) {
    const int shift = p + 7;
    if (shift >= 0) {
      fixed = r;
      for (int i = 0; i < shift; ++i) fixed *= 10;
    } else {
      std::uint64_t unit = 1;
      for (int i = 0; i < -shift && unit <= r; ++i) unit *= 10;
      plain = -shift <= 7 && r % unit == 0;
      if (plain) fixed = r / unit;
    }
  }
  if (plain) {
    const std::uint64_t whole = fixed / 10000000;
    const std::uint64_t places = fixed % 10000000;
    if (whole != 0) text += std::to_string(whole);
    if (places != 0) {
      char fraction[16];
      std::snprintf(fraction, sizeof fraction, "%07llu", static_cast<unsigned long long>(places));
      std::string f = fraction;
      f.erase(f.find_last_not_of('0') + 1);
      text += "." + f;
    }
    return text;
  }
  std::string mantissa = std::to_string(r);
  mantissa.insert(1, ".");
  mantissa.erase(mantissa.find_last_not_of('0') + 1);
  if (mantissa.back() == '.') mantissa.pop_back();
  const int power = p + 6;
  char exponent[16];
  std::snprintf(exponent, sizeof exponent, "E%c%02d", power < 0 ? '-' : '+', std::abs(power));
  return text + mantissa + exponent;
}

class ExactReference {
 public:
  ExactReference() {
    for (int i = 0; i < static_cast<int>(std::size(pow10_)); ++i) {
      mpz_ui_pow_ui(pow10_[i].get_mpz_t(), 10, static_cast<unsigned long>(i));
    }
  }

  // The text of the single with these bits: its exact value m * 2^q as a fraction A / B,
  // scaled by a power of ten until the integer part has 7 digits, then rounded half up.
  std::string text(std::uint32_t bits) {
    const unsigned field = (bits >> 23) & 0xFF;
    if (field == 0) return " 0";
    const unsigned long m = (bits & 0x7FFFFF) | 0x800000;
    const int q = static_cast<int>(field) - 150;
    const float f = std::bit_cast<float>(bits & 0x7FFFFFFF);
    int p = static_cast<int>(std::floor(std::log10(static_cast<double>(f)))) - 6;
    const mpz_class ten7 = pow10_[7];
    const mpz_class ten6 = pow10_[6];
    for (;;) {
      scaled(m, q, p);
      mpz_fdiv_q(t_.get_mpz_t(), a_.get_mpz_t(), b_.get_mpz_t());
      if (t_ >= ten7) {
        ++p;
      } else if (t_ < ten6) {
        --p;
      } else {
        break;
      }
    }
    // R = floor(A / B + 1/2) = floor((2A + B) / 2B).
    a_ = 2 * a_ + b_;
    b_ *= 2;
    mpz_fdiv_q(t_.get_mpz_t(), a_.get_mpz_t(), b_.get_mpz_t());
    std::uint64_t r = t_.get_ui();
    if (r == 10000000) {
      r = 1000000;
      ++p;
    }
    return textOfRounded((bits >> 31) != 0, r, p);
  }

 private:
  // A / B = m * 2^q / 10^p.
  void scaled(unsigned long m, int q, int p) {
    a_ = m;
    b_ = 1;
    if (q >= 0) {
      mpz_mul_2exp(a_.get_mpz_t(), a_.get_mpz_t(), static_cast<mp_bitcnt_t>(q));
    } else {
      mpz_mul_2exp(b_.get_mpz_t(), b_.get_mpz_t(), static_cast<mp_bitcnt_t>(-q));
    }
    if (p >= 0) {
      b_ *= pow10_[p];
    } else {
      a_ *= pow10_[-p];
    }
  }

  mpz_class pow10_[64];
  mpz_class a_, b_, t_;
};

// --- The worked values ----------------------------------------------------------------------

struct Worked {
  const char* what;
  Single value;
  const char* text;
};

std::vector<Worked> workedValues() {
  return {
      {"+0", Single(), " 0"},
      {"-0", Single::fromBits(0x80000000), " 0"},
      {"smallest denormal", Single::fromBits(0x00000001), " 0"},
      {"largest negative denormal", Single::fromBits(0x807FFFFF), " 0"},
      {"1", single(1.0f), " 1"},
      {"-1", single(-1.0f), "-1"},
      {"0.5", single(0.5f), " .5"},
      {"-0.25", single(-0.25f), "-.25"},
      {"1.5", single(1.5f), " 1.5"},
      {"100", single(100.0f), " 100"},
      {"640", single(640.0f), " 640"},
      {"123.456", single(123.456f), " 123.456"},
      {"3.14159265", single(3.14159265f), " 3.141593"},
      {"12345.678", single(12345.678f), " 12345.68"},
      {"1234567", single(1234567.0f), " 1234567"},
      {"1234567.5 half", single(1234567.5f), " 1234568"},
      {"1234568.5 half, not to even", single(1234568.5f), " 1234569"},
      {"-1234568.5 half", single(-1234568.5f), "-1234569"},
      {"9999999", single(9999999.0f), " 9999999"},
      {"10000000", single(10000000.0f), " 1E+07"},
      {"12345678", single(12345678.0f), " 1.234568E+07"},
      {"16777216", single(16777216.0f), " 1.677722E+07"},
      {"1E+10", single(1e10f), " 1E+10"},
      {"0.1", single(0.1f), " .1"},
      {"0.3", single(0.3f), " .3"},
      {"1/3", single(1.0f / 3.0f), " .3333333"},
      {"2/3", single(2.0f / 3.0f), " .6666667"},
      {"0.1234567", single(0.1234567f), " .1234567"},
      {"0.123456789", single(0.123456789f), " .1234568"},
      {"0.05", single(0.05f), " .05"},
      {"0.01 carries through seven 9s", single(0.01f), " .01"},
      {"0.001", single(0.001f), " .001"},
      {"0.0000012", single(0.0000012f), " .0000012"},
      {"0.00000123", single(0.00000123f), " 1.23E-06"},
      {"1E-7", single(1e-7f), " .0000001"},
      {"-1E-7", single(-1e-7f), "-.0000001"},
      {"1.5E-7", single(1.5e-7f), " 1.5E-07"},
      {"1E-8", single(1e-8f), " 1E-08"},
      {"-1E-8", single(-1e-8f), "-1E-08"},
      {"0.0123456", single(0.0123456f), " .0123456"},
      {"0.01234567", single(0.01234567f), " 1.234567E-02"},
      {"0.099999994", single(0.099999994f), " 9.999999E-02"},
      {"2^-11 half", single(0.00048828125f), " 4.882813E-04"},
      {"9.9999990", single(9.9999990f), " 9.999999"},
      {"largest", Single::fromBits(0x7F7FFFFF), " 3.402823E+38"},
      {"-largest", Single::fromBits(0xFF7FFFFF), "-3.402823E+38"},
      {"smallest normal", Single::fromBits(0x00800000), " 1.175494E-38"},
      {"-smallest normal, longest text", Single::fromBits(0x80800000), "-1.175494E-38"},
  };
}

TEST(FormatNumberSingle, WorkedValues) {
  for (const Worked& w : workedValues()) {
    EXPECT_EQ(formatNumber(w.value), w.text) << w.what << " " << hex(w.value.bits());
  }
}

// The differential tests below are only as good as their reference: it must give the
// worked values too.
TEST(FormatNumberSingle, ReferenceGivesTheWorkedValues) {
  ExactReference reference;
  for (const Worked& w : workedValues()) {
    EXPECT_EQ(reference.text(w.value.bits()), w.text) << w.what << " " << hex(w.value.bits());
  }
}

// Every exponent field, both signs, the fraction's extremes and many random fractions; and
// the 129 singles around each power of ten, where the rounding carries and the notation
// changes.
TEST(FormatNumberSingle, MatchesExactRoundingOverAllExponents) {
  ExactReference reference;
  std::mt19937 random(20240611);
  const int perExponent = kSanitized ? 200 : 4000;
  std::vector<std::uint32_t> values;
  for (std::uint32_t field = 1; field <= 254; ++field) {
    for (std::uint32_t fraction : {0u, 1u, 2u, 0x400000u, 0x7FFFFEu, 0x7FFFFFu}) {
      values.push_back(field << 23 | fraction);
    }
    for (int i = 0; i < perExponent; ++i) values.push_back(field << 23 | (random() & 0x7FFFFF));
  }
  for (int k = -38; k <= 38; ++k) {
    const std::uint32_t near = std::bit_cast<std::uint32_t>(std::pow(10.0f, static_cast<float>(k)));
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(
        static_cast<float>(std::pow(10.0L, static_cast<long double>(k))));
    for (std::uint32_t centre : {near, bits}) {
      for (int d = -64; d <= 64; ++d) {
        const std::uint32_t b = centre + static_cast<std::uint32_t>(d);
        if (((b >> 23) & 0xFF) != 0 && ((b >> 23) & 0xFF) != 255) values.push_back(b);
      }
    }
  }
  int failures = 0;
  for (std::size_t i = 0; i < values.size() && failures < 20; ++i) {
    // Alternate the sign so both signs meet every kind of value.
    const std::uint32_t bits = values[i] | (i % 2 == 0 ? 0u : 0x80000000u);
    const std::string expected = reference.text(bits);
    const std::string actual = formatNumber(Single::fromBits(bits));
    if (actual != expected) {
      ++failures;
      ADD_FAILURE() << hex(bits) << ": got \"" << actual << "\", want \"" << expected << "\"";
    }
  }
  EXPECT_EQ(failures, 0);
  EXPECT_GT(values.size(), kSanitized ? 50000u : 1000000u);
}

// Every single whose exact value has 8 significant digits ending in 5: M * 2^-t with M odd
// below 2^24 and N = M * 5^t an 8-digit number ending in 5 (t = 0 to 11; the value is N *
// 10^-t). Each must round up to the 7 digits (N + 5) / 10. Those and the singles right next
// to them also go through the exact reference.
TEST(FormatNumberSingle, RoundsEveryExactHalfAtTheEighthDigitUp) {
  ExactReference reference;
  const std::uint64_t stride = kSanitized ? 997 : 1;
  std::uint64_t checked = 0;
  int failures = 0;
  std::uint64_t five = 1;
  for (int t = 0; t <= 11; ++t, five *= 5) {
    const std::uint64_t first = (10000000 + five - 1) / five;
    const std::uint64_t last = std::min<std::uint64_t>((100000000 - 1) / five, (1u << 24) - 1);
    for (std::uint64_t m = first | 1; m <= last && failures < 20; m += 2 * stride) {
      const std::uint64_t n = m * five;
      if (n % 10 != 5) continue;
      const float value = std::ldexp(static_cast<float>(m), -t);
      const std::uint32_t bits =
          std::bit_cast<std::uint32_t>(value) | (m % 4 == 1 ? 0x80000000u : 0u);
      std::uint64_t r = (n + 5) / 10;
      int p = 1 - t;
      if (r == 10000000) {
        r = 1000000;
        ++p;
      }
      const std::string expected = textOfRounded((bits >> 31) != 0, r, p);
      const std::string actual = formatNumber(Single::fromBits(bits));
      ++checked;
      if (actual != expected) {
        ++failures;
        ADD_FAILURE() << hex(bits) << " (" << n << "e-" << t << "): got \"" << actual
                      << "\", want \"" << expected << "\"";
      }
      if (m % (kSanitized ? 1 : 64) == 1) {
        for (std::uint32_t b : {bits - 1, bits, bits + 1}) {
          const std::string want = reference.text(b);
          const std::string got = formatNumber(Single::fromBits(b));
          if (got != want) {
            ++failures;
            ADD_FAILURE() << hex(b) << ": got \"" << got << "\", want \"" << want << "\"";
          }
        }
      }
    }
  }
  EXPECT_EQ(failures, 0);
  EXPECT_GT(checked, kSanitized ? 5000u : 10000000u);
}

TEST(FormatNumberInteger, EverySixteenBitValue) {
  for (int v = -32768; v <= 32767; ++v) {
    const std::string expected = (v < 0 ? "-" : " ") + std::to_string(std::abs(v));
    ASSERT_EQ(formatNumber(static_cast<std::int16_t>(v)), expected) << v;
  }
}

TEST(JoinTexts, JoinsNumberTextsWithNothingBetween) {
  std::string line = joinTexts(formatNumber(single(-3.0f)), formatNumber(single(0.25f)));
  line = joinTexts(line, formatNumber(single(1.5f)));
  line = joinTexts(line, formatNumber(single(-2.0f)));
  EXPECT_EQ(line, "-3 .25 1.5-2");
  EXPECT_EQ(joinTexts("lc", formatNumber(std::int16_t{0})), "lc 0");
  EXPECT_EQ(joinTexts("", ""), "");
}

TEST(JoinTexts, StopsWithError5PastTheLongestText) {
  struct Case {
    std::size_t a, b;
    std::optional<int> exit;
  };
  const Case cases[] = {
      {32767, 0, std::nullopt},
      {0, 32767, std::nullopt},
      {32766, 1, std::nullopt},
      {32767, 1, 5},
      {1, 32767, 5},
      {16384, 16384, 5},
  };
  for (const Case& c : cases) {
    testing::FakeRun run;
    const std::string a(c.a, 'a');
    const std::string b(c.b, 'b');
    std::string joined;
    EXPECT_EQ(run.exitStatusOf([&] { joined = joinTexts(a, b); }), c.exit) << c.a << "+" << c.b;
    if (c.exit) {
      EXPECT_NE(run.host.console.find("(ERR=5)"), std::string::npos);
    } else {
      EXPECT_EQ(joined, a + b);
    }
  }
}

}  // namespace
}  // namespace meridot
