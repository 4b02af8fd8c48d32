#include "number/single.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "frame/code_location.h"
#include "frame/program.h"
#include "program_fixture.h"
#include "sanitized_build.h"

namespace meridot {
namespace {

// The random runs are sized for an optimised build; a sanitizer or unoptimised build runs a
// sixteenth of them.
#if defined(__OPTIMIZE__)
constexpr bool kOptimized = true;
#else
constexpr bool kOptimized = false;
#endif
constexpr int kScale = testing::kSanitizedBuild || !kOptimized ? 16 : 1;

constexpr std::uint32_t kSignBit = 0x80000000u;

std::uint32_t bitsOf(float f) { return std::bit_cast<std::uint32_t>(f); }
Single s(float f) { return Single::fromBits(bitsOf(f)); }

// What an operation did: the bits of its result, or the error number that ended the run.
struct Outcome {
  std::uint32_t bits = 0;
  int error = 0;
  bool operator==(const Outcome&) const = default;
};

Outcome value(std::uint32_t bits) { return {bits, 0}; }
Outcome failure(int error) { return {0, error}; }

std::string hex(std::uint32_t bits) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", bits);
  return text;
}

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
  if (o.error != 0) return out << "error " << o.error;
  return out << hex(o.bits);
}

// ---------------------------------------------------------------------------------------
// The reference: exact numbers in GMP integers, rounded by comparison with the exact
// halfway point.

int exponentField(std::uint32_t bits) { return static_cast<int>((bits >> 23) & 0xFF); }
bool isZeroBits(std::uint32_t bits) { return exponentField(bits) == 0; }

// An exact number sign * num / den * 2^power (num >= 0, den > 0).
struct Exact {
  int sign = 0;
  mpz_class num, den = 1;
  long power = 0;
};

// The number a bit pattern stands for: (2^23 + f) * 2^(e - 150), or 0 when e is 0.
Exact exactValue(std::uint32_t bits) {
  Exact x;
  if (isZeroBits(bits)) return x;
  x.sign = (bits & kSignBit) != 0 ? -1 : 1;
  x.num = (bits & 0x7FFFFF) + (1u << 23);
  x.power = exponentField(bits) - 150;
  return x;
}

mpq_class toRational(const Exact& x) {
  mpq_class q(x.num, x.den);
  q.canonicalize();
  if (x.power >= 0) {
    mpq_mul_2exp(q.get_mpq_t(), q.get_mpq_t(), static_cast<unsigned long>(x.power));
  } else {
    mpq_div_2exp(q.get_mpq_t(), q.get_mpq_t(), static_cast<unsigned long>(-x.power));
  }
  return x.sign < 0 ? mpq_class(-q) : q;
}

Exact fromRational(const mpq_class& q) {
  Exact x;
  x.sign = sgn(q);
  x.num = abs(q.get_num());
  x.den = q.get_den();
  return x;
}

// The exact results below live in scratch numbers reused from call to call: the random
// runs make millions of them.

// a + sign * b exactly, for two dyadic numbers (den 1).
const Exact& exactSum(const Exact& a, int signOfB, const Exact& b) {
  static thread_local Exact x;
  const bool aLower = a.power <= b.power;
  const Exact& low = aLower ? a : b;
  const Exact& high = aLower ? b : a;
  const int lowSign = aLower ? a.sign : signOfB * b.sign;
  const int highSign = aLower ? signOfB * b.sign : a.sign;
  mpz_mul_2exp(x.num.get_mpz_t(), high.num.get_mpz_t(),
               static_cast<unsigned long>(high.power - low.power));
  if (highSign < 0) mpz_neg(x.num.get_mpz_t(), x.num.get_mpz_t());
  if (lowSign < 0) {
    x.num -= low.num;
  } else if (lowSign > 0) {
    x.num += low.num;
  }
  x.sign = sgn(x.num);
  mpz_abs(x.num.get_mpz_t(), x.num.get_mpz_t());
  x.den = 1;
  x.power = low.power;
  return x;
}

const Exact& exactProduct(const Exact& a, const Exact& b) {
  static thread_local Exact x;
  x.sign = a.sign * b.sign;
  mpz_mul(x.num.get_mpz_t(), a.num.get_mpz_t(), b.num.get_mpz_t());
  x.den = 1;
  x.power = a.power + b.power;
  return x;
}

const Exact& exactQuotient(const Exact& a, const Exact& b) {
  static thread_local Exact x;
  x.sign = a.sign * b.sign;
  x.num = a.num;
  x.den = b.num;
  x.power = a.power - b.power;
  return x;
}

enum class SmallTest { kOnExactValue, kAfterRounding };

// r to the nearest 24-bit significand, ties to the even one; +0 below 2^-126 (tested on r
// itself or on the rounded magnitude), error 6 from 2^128 on.
Outcome roundToSingle(const Exact& r, SmallTest small) {
  if (r.sign == 0) return value(0);
  static thread_local mpz_class num, den, n, rest;
  num = r.num;
  den = r.den;
  // e = floor(log2 (num / den)): first to within one from the lengths, then by one
  // comparison.
  long e = static_cast<long>(mpz_sizeinbase(num.get_mpz_t(), 2)) -
           static_cast<long>(mpz_sizeinbase(den.get_mpz_t(), 2));
  if (e >= 0) {
    mpz_mul_2exp(rest.get_mpz_t(), den.get_mpz_t(), static_cast<unsigned long>(e));
    if (num < rest) --e;
  } else {
    mpz_mul_2exp(rest.get_mpz_t(), num.get_mpz_t(), static_cast<unsigned long>(-e));
    if (rest < den) --e;
  }
  // n = floor(num / den * 2^(23 - e)), in [2^23, 2^24); rest what is left, times den.
  if (e <= 23) {
    mpz_mul_2exp(num.get_mpz_t(), num.get_mpz_t(), static_cast<unsigned long>(23 - e));
  } else {
    mpz_mul_2exp(den.get_mpz_t(), den.get_mpz_t(), static_cast<unsigned long>(e - 23));
  }
  e += r.power;  // now 2^e <= |r| < 2^(e+1)
  if (small == SmallTest::kOnExactValue && e < -126) return value(0);
  mpz_fdiv_qr(n.get_mpz_t(), rest.get_mpz_t(), num.get_mpz_t(), den.get_mpz_t());
  rest *= 2;
  const int toHalf = cmp(rest, den);
  if (toHalf > 0 || (toHalf == 0 && mpz_odd_p(n.get_mpz_t()))) ++n;
  if (n == (1 << 24)) {
    n = 1 << 23;
    ++e;
  }
  if (e >= 128) return failure(6);
  if (e < -126) return value(0);
  const std::uint32_t fraction = static_cast<std::uint32_t>(n.get_ui()) - (1u << 23);
  return value((r.sign < 0 ? kSignBit : 0u) | static_cast<std::uint32_t>(e + 127) << 23 | fraction);
}

// An operand with its exact value, decoded once.
struct Operand {
  explicit Operand(std::uint32_t b) : bits(b), exact(exactValue(b)) {}
  bool isZero() const { return isZeroBits(bits); }
  int field() const { return exponentField(bits); }

  std::uint32_t bits;
  Exact exact;
};

// a + b, or a - b with signOfB -1 (a + (-b), -b being b with its sign bit inverted).
Outcome referenceSum(const Operand& a, const Operand& b, int signOfB = 1) {
  const std::uint32_t bBits = signOfB < 0 ? b.bits ^ kSignBit : b.bits;
  if (a.isZero()) return value(b.isZero() ? 0 : bBits);
  if (b.isZero()) return value(a.bits);
  if (a.field() >= b.field() + 25) return value(a.bits);
  if (b.field() >= a.field() + 25) return value(bBits);
  return roundToSingle(exactSum(a.exact, signOfB, b.exact), SmallTest::kOnExactValue);
}

Outcome referenceDifference(const Operand& a, const Operand& b) { return referenceSum(a, b, -1); }

Outcome referenceProduct(const Operand& a, const Operand& b) {
  if (a.isZero() || b.isZero()) return value(0);
  return roundToSingle(exactProduct(a.exact, b.exact), SmallTest::kOnExactValue);
}

Outcome referenceQuotient(const Operand& a, const Operand& b) {
  if (b.isZero()) return failure(11);
  if (a.isZero()) return value(0);
  return roundToSingle(exactQuotient(a.exact, b.exact), SmallTest::kOnExactValue);
}

// The order of two operands' values: the sign of their exact difference.
int compareValues(const Operand& a, const Operand& b) {
  return exactSum(a.exact, -1, b.exact).sign;
}

Outcome referenceFromDouble(double d) {
  return roundToSingle(fromRational(mpq_class(d)), SmallTest::kAfterRounding);
}

// x to the nearest integer, ties to the even one; error 6 outside 16 bits.
Outcome referenceToInteger(std::uint32_t x) {
  const mpq_class v = toRational(exactValue(x));
  mpz_class n;
  mpz_fdiv_q(n.get_mpz_t(), v.get_num_mpz_t(), v.get_den_mpz_t());
  const int toHalf = cmp(mpq_class(v - n), mpq_class(1, 2));
  if (toHalf > 0 || (toHalf == 0 && mpz_odd_p(n.get_mpz_t()))) ++n;
  if (n < -32768 || n > 32767) return failure(6);
  return value(static_cast<std::uint16_t>(n.get_si()));
}

// ---------------------------------------------------------------------------------------
// Running the model on the fake host: a failure ends the run with the error number as exit
// status and the report on the console.

class Observer {
 public:
  template <typename F>
  Outcome operator()(F&& operation) {
    std::uint32_t bits = 0;
    const auto status = run_.exitStatusOf([&] { bits = resultBits(operation()); });
    if (!status) return value(bits);
    const std::string mark = "(ERR=" + std::to_string(*status) + ")";
    const bool reported = run_.host.console.find(mark) != std::string::npos;
    // The stop touched nothing else here (no file is open): clear it and go on.
    run_.program.stop = StopState{};
    run_.host.console.clear();
    run_.host.events.clear();
    // A stop without its report shows up as a mismatch.
    return failure(reported ? *status : -*status);
  }

 private:
  static std::uint32_t resultBits(Single x) { return x.bits(); }
  static std::uint32_t resultBits(std::int16_t i) { return static_cast<std::uint16_t>(i); }

  testing::FakeRun run_;
};

// An integer result as Outcome bits: its 16-bit pattern, as resultBits stores it.
Outcome integer(int i) { return value(static_cast<std::uint16_t>(i)); }

// Checks the four operations, both ways round, and the comparisons of one pair against the
// reference; returns the number of mismatches (each also reported).
int checkPair(Observer& observe, std::uint32_t a, std::uint32_t b) {
  int mismatches = 0;
  const Single x = Single::fromBits(a);
  const Single y = Single::fromBits(b);
  const Operand p(a), q(b);
  auto check = [&](const char* what, Outcome got, Outcome want) {
    if (got == want) return;
    ++mismatches;
    ADD_FAILURE() << hex(a) << ' ' << what << ' ' << hex(b) << ": got " << got << ", want " << want;
  };
  check("+", observe([&] { return x + y; }), referenceSum(p, q));
  check("+ (swapped)", observe([&] { return y + x; }), referenceSum(q, p));
  check("-", observe([&] { return x - y; }), referenceDifference(p, q));
  check("- (swapped)", observe([&] { return y - x; }), referenceDifference(q, p));
  check("*", observe([&] { return x * y; }), referenceProduct(p, q));
  check("/", observe([&] { return x / y; }), referenceQuotient(p, q));
  check("/ (swapped)", observe([&] { return y / x; }), referenceQuotient(q, p));

  const int order = compareValues(p, q);
  const bool got[] = {(x == y), (x != y), (x < y), (x <= y), (x > y), (x >= y)};
  const bool want[] = {(order == 0), (order != 0), (order < 0),
                       (order <= 0), (order > 0),  (order >= 0)};
  const char* names[] = {"==", "!=", "<", "<=", ">", ">="};
  for (int k = 0; k < 6; ++k) {
    if (got[k] == want[k]) continue;
    ++mismatches;
    ADD_FAILURE() << hex(a) << ' ' << names[k] << ' ' << hex(b) << " gave " << got[k];
  }
  if (x.isPositive() != (p.exact.sign > 0)) {
    ++mismatches;
    ADD_FAILURE() << hex(a) << " isPositive gave " << x.isPositive();
  }
  return mismatches;
}

// Stops a run of checks after a few mismatches, so one fault does not flood the log.
constexpr int kMismatchLimit = 20;

// ---------------------------------------------------------------------------------------
// Operands: random bit patterns over the whole exponent range, with fractions that make
// ties and carries likely, and pairs whose results land near the ends of the range.

class Operands {
 public:
  explicit Operands(std::uint64_t seed) : rng_(seed) {}

  std::uint32_t fraction() {
    const std::uint32_t r = next() & 0x7FFFFF;
    switch (next() % 6) {
      case 0:
        return r & next() & next();  // few bits: exact results and ties
      case 1:
        return (r | next() | next()) & 0x7FFFFF;  // many bits: carries
      case 2:
        return r >> (next() % 24) << (next() % 24) & 0x7FFFFF;  // a block of bits
      case 3:
        return next() % 4 == 0 ? 0 : 0x7FFFFF;
      default:
        return r;
    }
  }

  // An operand with exponent field e, random sign; now and then a zero with stray bits.
  std::uint32_t withField(int e) {
    const std::uint32_t sign = (next() & 1) != 0 ? kSignBit : 0;
    if (next() % 256 == 0) return sign | ((next() % 3 == 0) ? fraction() : 0);
    return sign | static_cast<std::uint32_t>(e) << 23 | fraction();
  }

  // Fields (ea, eb) of a pair. The product is about 2^(ea + eb - 254), the quotient about
  // 2^(ea - eb); each kind of pair draws ea from the range where eb stays a normal field.
  std::pair<std::uint32_t, std::uint32_t> pair() {
    const int t = static_cast<int>(next() % 5);
    auto from = [&](int low, int high) {
      return low + static_cast<int>(next() % (high - low + 1));
    };
    int ea = from(1, 254);
    int eb = 0;
    switch (next() % 16) {
      case 0:
      case 1:  // anything
        eb = from(1, 254);
        break;
      case 2:
      case 3:
      case 4:
      case 5:
      case 6:
      case 7: {  // close exponents: the sums that round, cancel or fall under the rule
        const int d = from(-27, 27);
        eb = ea + d >= 1 && ea + d <= 254 ? ea + d : ea - d;
        break;
      }
      case 8:
      case 9:  // product near 2^-126
        ea = from(1, 125);
        eb = 126 + t - ea;
        break;
      case 10:
      case 11:  // product near 2^128
        ea = from(130, 254);
        eb = 380 + t - ea;
        break;
      case 12:
      case 13:  // quotient near 2^-126
        ea = from(1, 122);
        eb = ea + 128 - t;
        break;
      default:  // quotient near 2^128
        ea = from(131, 254);
        eb = ea - 126 - t;
        break;
    }
    return {withField(ea), withField(eb)};
  }

  std::uint32_t next() { return static_cast<std::uint32_t>(rng_() >> 32); }
  std::uint64_t next64() { return rng_(); }

 private:
  std::mt19937_64 rng_;
};

void checkPairs(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& pairs) {
  Observer observe;
  int mismatches = 0;
  for (const auto& [a, b] : pairs) {
    mismatches += checkPair(observe, a, b);
    if (mismatches >= kMismatchLimit) FAIL() << "stopped after " << mismatches << " mismatches";
  }
}

// Pattern with the given sign, field and fraction.
std::uint32_t pattern(bool negative, int e, std::uint32_t f) {
  return (negative ? kSignBit : 0u) | static_cast<std::uint32_t>(e) << 23 | f;
}

// Half a million pairs per seed; the seeds run as separate tests, so in parallel.
class SingleRandomPairs : public ::testing::TestWithParam<std::uint64_t> {};

TEST_P(SingleRandomPairs, MatchExactReference) {
  const int count = (1 << 19) / kScale;
  Operands operands(GetParam());
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
  pairs.reserve(count);
  for (int k = 0; k < count; ++k) pairs.push_back(operands.pair());
  checkPairs(pairs);
}

INSTANTIATE_TEST_SUITE_P(Seeds, SingleRandomPairs, ::testing::Values(0x5EED0001u, 0x5EED0002u));

std::vector<std::pair<std::uint32_t, std::uint32_t>> boundaryPairs() {
  Operands operands(0xB0DA);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
  const std::uint32_t fractions[] = {0, 1, 2, 0x400000, 0x3FFFFF, 0x7FFFFE, 0x7FFFFF};

  // Sums at exponent differences around the 24/25 threshold, the larger operand a power of
  // two or not; at difference 24 a zero fraction in the smaller operand makes an exact tie.
  for (int ea : {26, 27, 60, 127, 128, 200, 254}) {
    for (int d = 22; d <= 26; ++d) {
      for (std::uint32_t fa : fractions) {
        for (std::uint32_t fb : fractions) {
          for (int signs = 0; signs < 4; ++signs) {
            pairs.emplace_back(pattern(signs & 1, ea, fa), pattern(signs & 2, ea - d, fb));
          }
        }
        pairs.emplace_back(pattern(false, ea, fa), pattern(true, ea - d, operands.fraction()));
      }
    }
  }

  // Sums and differences that land just below or on 2^-126.
  for (int ea = 1; ea <= 3; ++ea) {
    for (int eb = 1; eb <= 3; ++eb) {
      for (std::uint32_t fa : fractions) {
        for (std::uint32_t fb : fractions)
          pairs.emplace_back(pattern(false, ea, fa), pattern(true, eb, fb));
      }
    }
  }

  // Products whose exact value is just below, on or just above 2^-126 and 2^-125 (the
  // significands' product next to 2^46 or 2^47), and next to 2^128.
  for (int k = 0; k < 400; ++k) {
    const std::uint32_t ma =
        (1u << 23) + (k < 200 ? static_cast<std::uint32_t>(k) : operands.next() & 0x7FFFFF);
    for (int top : {46, 47}) {
      const mpz_class target = mpz_class(1) << top;
      const mpz_class below = (target - 1) / ma;
      for (int step = -1; step <= 2; ++step) {
        const mpz_class mb = below + step;
        if (mb < (1 << 23) || mb >= (1 << 24)) continue;
        const std::uint32_t fb = static_cast<std::uint32_t>(mb.get_ui()) - (1u << 23);
        // The product is ma * mb * 2^(ea + eb - 300): fields summing to 174 - top put
        // 2^top at 2^-126, fields summing to 428 - top put it at 2^128.
        const int ea = 1 + static_cast<int>(operands.next() % 126);
        pairs.emplace_back(pattern(k & 1, ea, ma - (1u << 23)), pattern(k & 2, 174 - top - ea, fb));
        pairs.emplace_back(pattern(k & 1, 254 - ea / 2, ma - (1u << 23)),
                           pattern(k & 2, 428 - top - (254 - ea / 2), fb));
      }
    }
  }

  // Products that are exact ties: 1.5 or 1.25 times an odd significand.
  for (int k = 0; k < 300; ++k) {
    const std::uint32_t odd = (operands.next() & 0x7FFFFF) | 1;
    const int ea = 1 + static_cast<int>(operands.next() % 254);
    const int eb = 1 + static_cast<int>(operands.next() % 254);
    pairs.emplace_back(pattern(k & 1, ea, 0x400000), pattern(k & 2, eb, odd));
    pairs.emplace_back(pattern(k & 1, ea, 0x200000), pattern(k & 2, eb, odd));
  }

  // Quotients whose exact value is just below or on 2^-126, and just below or on 2^128.
  for (int k = 0; k < 300; ++k) {
    const std::uint32_t fb = operands.next() & 0x7FFFFF;
    const std::uint32_t fa = fb == 0 ? 0 : fb - (k & 1);
    const int eb = 127 + static_cast<int>(operands.next() % 127);
    pairs.emplace_back(pattern(k & 2, eb - 126, fa), pattern(k & 4, eb, fb));
    pairs.emplace_back(pattern(k & 2, 254, fa), pattern(k & 4, 127 - (k % 3), fb));
    // Below 2^-126 by half a step or so: (2 - 2^-23) * 2^-127 would round up to 2^-126.
    pairs.emplace_back(pattern(k & 2, eb - 127, 0x7FFFFF - (k % 4)),
                       pattern(k & 4, eb, static_cast<std::uint32_t>(k % 3)));
  }

  // Overflow by a tie: (2^25 - 1) * 2^103 = 31 * 2^51 * 1082401 * 2^52, and the largest
  // value plus 2^103 or just less.
  pairs.emplace_back(bitsOf(0x1.fp55f), bitsOf(0x1.08421p72f));
  pairs.emplace_back(bitsOf(-0x1.fp55f), bitsOf(0x1.08421p72f));
  pairs.emplace_back(bitsOf(0x1.fp55f), bitsOf(0x1.08421p71f));
  pairs.emplace_back(bitsOf(0x1.fffffep127f), bitsOf(0x1p103f));
  pairs.emplace_back(bitsOf(0x1.fffffep127f), bitsOf(0x1.fffffep102f));
  pairs.emplace_back(bitsOf(-0x1.fffffep127f), bitsOf(-0x1p103f));

  // Zeros: with stray fraction bits, with the sign bit, against every kind of operand.
  const std::uint32_t zeros[] = {0, kSignBit, 1, 0x7FFFFF, kSignBit | 0x400000};
  const std::uint32_t others[] = {
      0,         kSignBit, bitsOf(1.0f), bitsOf(-3.0f), bitsOf(0x1p-126f), bitsOf(-0x1.fffffep127f),
      0x00000001};
  for (std::uint32_t z : zeros) {
    for (std::uint32_t o : others) pairs.emplace_back(z, o);
  }
  return pairs;
}

TEST(SingleArithmetic, MatchesExactReferenceOnBoundaryFamilies) { checkPairs(boundaryPairs()); }

#if defined(__SSE2__)
// The results must not depend on the processor's treatment of subnormals: the same checks
// with flush-to-zero and denormals-are-zero switched on.
class FlushSubnormals {
 public:
  FlushSubnormals() : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | 0x8040); }
  ~FlushSubnormals() { _mm_setcsr(saved_); }
  FlushSubnormals(const FlushSubnormals&) = delete;
  FlushSubnormals& operator=(const FlushSubnormals&) = delete;

 private:
  unsigned saved_;
};

TEST(SingleArithmetic, SameWithSubnormalsFlushed) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs = boundaryPairs();
  Operands operands(0xF72D);
  for (int k = 0; k < (1 << 16) / kScale; ++k) pairs.push_back(operands.pair());
  FlushSubnormals flush;
  checkPairs(pairs);
}
#endif

// ---------------------------------------------------------------------------------------
// The cases a reader of the code would ask about first, with their expected bits.

enum class Op { kAdd, kSub, kMul, kDiv };

struct EdgeCase {
  const char* name;
  Single a;
  Op op;
  Single b;
  Outcome want;
};

Single apply(Single a, Op op, Single b) {
  switch (op) {
    case Op::kAdd:
      return a + b;
    case Op::kSub:
      return a - b;
    case Op::kMul:
      return a * b;
    case Op::kDiv:
      return a / b;
  }
  return Single();
}

TEST(SingleArithmetic, EdgeCases) {
  const Single tenth = singleFromDouble(0.1);
  const Single fifth = singleFromDouble(0.2);
  const Single near1em20 = singleFromDouble(1e-20);
  const EdgeCase cases[] = {
      {"0.1 + 0.2", tenth, Op::kAdd, fifth, value(bitsOf(0x1.333334p-2f))},
      {"1 / 3", s(1), Op::kDiv, s(3), value(bitsOf(0x1.555556p-2f))},
      {"2 / 3", s(2), Op::kDiv, s(3), value(bitsOf(0x1.555556p-1f))},
      {"1 - 1.5*2^-25 (difference 25)", s(1), Op::kSub, s(0x1.8p-25f), value(bitsOf(1.0f))},
      {"1 - 1.5*2^-24 (tie to even)", s(1), Op::kSub, s(0x1.8p-24f), value(bitsOf(0x1.fffffcp-1f))},
      {"1 + 1.5*2^-25", s(1), Op::kAdd, s(0x1.8p-25f), value(bitsOf(1.0f))},
      {"1 - 2^-24 (difference 24, exact)", s(1), Op::kSub, s(0x1p-24f),
       value(bitsOf(0x1.fffffep-1f))},
      {"1 + 2^-24 (tie to even)", s(1), Op::kAdd, s(0x1p-24f), value(bitsOf(1.0f))},
      {"(1 + 2^-23) + 2^-24 (tie to even)", s(0x1.000002p0f), Op::kAdd, s(0x1p-24f),
       value(bitsOf(0x1.000004p0f))},
      {"5 - 5", s(5), Op::kSub, s(5), value(0)},
      {"-2 * 0", s(-2), Op::kMul, s(0), value(0)},
      {"0 / 3", s(0), Op::kDiv, s(3), value(0)},
      {"-0 / 3", s(-0.0f), Op::kDiv, s(3), value(0)},
      {"-1.5 + 1.5", s(-1.5f), Op::kAdd, s(1.5f), value(0)},
      {"-1.5 * -0", s(-1.5f), Op::kMul, s(-0.0f), value(0)},
      {"1.5*2^-126 - 2^-126", s(0x1.8p-126f), Op::kSub, s(0x1p-126f), value(0)},
      {"2^-125 - 1.5*2^-126", s(0x1p-125f), Op::kSub, s(0x1.8p-126f), value(0)},
      {"2^-125 - 2^-126", s(0x1p-125f), Op::kSub, s(0x1p-126f), value(bitsOf(0x1p-126f))},
      {"1e-20 squared", near1em20, Op::kMul, near1em20, value(0)},
      {"(1 + 2^-23)/2 * (2 - 2^-22)*2^-126, exactly just below 2^-126", s(0x1.000002p-1f), Op::kMul,
       s(0x1.fffffcp-126f), value(0)},
      {"2^-63 * 2^-63", s(0x1p-63f), Op::kMul, s(0x1p-63f), value(bitsOf(0x1p-126f))},
      {"2^-126 / 2", s(0x1p-126f), Op::kDiv, s(2), value(0)},
      {"(2 - 2^-23) / 2^127, exactly half a step below 2^-126", s(0x1.fffffep0f), Op::kDiv,
       s(0x1p127f), value(0)},
      {"(2 - 2^-23)*2^-126 / (2 - 2^-23)", s(0x1.fffffep-126f), Op::kDiv, s(0x1.fffffep0f),
       value(bitsOf(0x1p-126f))},
      {"1 / 0", s(1), Op::kDiv, s(0), failure(11)},
      {"0 / 0", s(0), Op::kDiv, s(0), failure(11)},
      {"1 / -0", s(1), Op::kDiv, s(-0.0f), failure(11)},
      {"1 / (exponent field 0, fraction set)", s(1), Op::kDiv, Single::fromBits(0x00400000),
       failure(11)},
      {"1 / (1.5*2^-126 - 2^-126)", s(1), Op::kDiv, s(0x1.8p-126f) - s(0x1p-126f), failure(11)},
      {"2^127 * 2", s(0x1p127f), Op::kMul, s(2), failure(6)},
      {"3e38 + 3e38", s(3e38f), Op::kAdd, s(3e38f), failure(6)},
      {"-3e38 - 3e38", s(-3e38f), Op::kSub, s(3e38f), failure(6)},
      {"largest + 2^103 (tie above)", s(0x1.fffffep127f), Op::kAdd, s(0x1p103f), failure(6)},
      {"largest + (2 - 2^-23)*2^102", s(0x1.fffffep127f), Op::kAdd, s(0x1.fffffep102f),
       value(bitsOf(0x1.fffffep127f))},
      {"largest * 1", s(0x1.fffffep127f), Op::kMul, s(1), value(bitsOf(0x1.fffffep127f))},
      {"2^127 / 0.5", s(0x1p127f), Op::kDiv, s(0.5f), failure(6)},
      {"largest / (1 - 2^-24)", s(0x1.fffffep127f), Op::kDiv, s(0x1.fffffep-1f), failure(6)},
      {"stray-bit zero + 1", Single::fromBits(0x007FFFFF), Op::kAdd, s(1), value(bitsOf(1.0f))},
      {"-0 + -0", s(-0.0f), Op::kAdd, s(-0.0f), value(0)},
      {"-0 - 0", s(-0.0f), Op::kSub, s(0), value(0)},
      {"0 - 2", s(0), Op::kSub, s(2), value(bitsOf(-2.0f))},
  };
  Observer observe;
  for (const EdgeCase& c : cases) {
    EXPECT_EQ(observe([&] { return apply(c.a, c.op, c.b); }), c.want) << c.name;
  }
}

TEST(SingleArithmetic, FailureReportsTheCurrentCallPoint) {
  testing::FakeRun run;
  setArithmeticCallPoint({code_segment::kSingle, 0x1234});
  EXPECT_EQ(run.exitStatusOf([] { (void)(s(1) / s(0)); }), 11);
  EXPECT_NE(run.host.console.find("(ERR=11)"), std::string::npos) << run.host.console;
  EXPECT_NE(run.host.console.find("0300:1234"), std::string::npos) << run.host.console;
}

TEST(SingleComparison, ProductAgainstZero) {
  const struct {
    double c1, c2;
    bool positive;
  } cases[] = {{1e-20, 1e-20, false}, {1e-19, 1e-19, false},  {1e-18, 1e-18, true},
               {1, -1, false},        {-1e-18, -1e-18, true}, {0, 5, false}};
  for (const auto& c : cases) {
    const Single product = singleFromDouble(c.c1) * singleFromDouble(c.c2);
    EXPECT_EQ(product.isPositive(), c.positive) << c.c1 << " * " << c.c2;
  }
  EXPECT_FALSE(Single::fromBits(0x00000001).isPositive());
  EXPECT_FALSE(Single::fromBits(kSignBit).isPositive());
  EXPECT_TRUE(s(0x1p-126f).isPositive());
}

TEST(SingleComparison, ZerosAreAllEqual) {
  const std::uint32_t zeros[] = {0, kSignBit, 1, 0x7FFFFF, kSignBit | 0x7FFFFF};
  for (std::uint32_t z1 : zeros) {
    for (std::uint32_t z2 : zeros) {
      const Single a = Single::fromBits(z1), b = Single::fromBits(z2);
      EXPECT_TRUE(a == b && a <= b && a >= b && !(a < b) && !(a > b) && !(a != b))
          << hex(z1) << " vs " << hex(z2);
    }
    EXPECT_TRUE(Single::fromBits(z1) < s(0x1p-126f)) << hex(z1);
    EXPECT_TRUE(Single::fromBits(z1) > s(-0x1p-126f)) << hex(z1);
  }
}

// ---------------------------------------------------------------------------------------
// Conversions.

TEST(SingleFromDouble, EdgeCases) {
  const struct {
    double d;
    Outcome want;
  } cases[] = {
      {0.1, value(bitsOf(0x1.99999ap-4f))},
      {16777217.0, value(bitsOf(16777216.0f))},
      {16777219.0, value(bitsOf(16777220.0f))},
      {123.456, value(bitsOf(0x1.edd2f2p6f))},
      {0x1.fffffep127, value(bitsOf(0x1.fffffep127f))},
      {-0x1.fffffep127, value(bitsOf(-0x1.fffffep127f))},
      {0x1.ffffffp127, failure(6)},  // 2^128 - 2^103: a tie that goes up to 2^128
      {0x1.fffffefffffffp127, value(bitsOf(0x1.fffffep127f))},
      {-0x1.ffffffp127, failure(6)},
      {1e39, failure(6)},
      {1e300, failure(6)},
      {1e-39, value(0)},
      {-0.0, value(0)},
      {0.0, value(0)},
      {0x1.ffffffp-127, value(bitsOf(0x1p-126f))},  // 2^-126 - 2^-151: a tie, goes up
      {-0x1.ffffffp-127, value(bitsOf(-0x1p-126f))},
      {0x1.fffffefffffffp-127, value(0)},
      {0x1p-126, value(bitsOf(0x1p-126f))},
      {0x1.000001p-126, value(bitsOf(0x1p-126f))},  // tie to even
      {0x1.000003p-126, value(bitsOf(0x1.000004p-126f))},
      {0x1p-1074, value(0)},
  };
  Observer observe;
  for (const auto& c : cases) {
    EXPECT_EQ(observe([&] { return singleFromDouble(c.d); }), c.want) << std::hexfloat << c.d;
  }
}

TEST(SingleFromDouble, MatchesExactReference) {
  Operands operands(0xD0B1E);
  Observer observe;
  int mismatches = 0;
  const int count = (1 << 18) / kScale;
  for (int k = 0; k < count && mismatches < kMismatchLimit; ++k) {
    std::uint64_t bits = operands.next64();
    switch (k % 4) {
      case 0:  // exponents from 2^-160 to 2^140
        bits = (bits & 0x800FFFFFFFFFFFFFull) |
               static_cast<std::uint64_t>(1023 - 160 + operands.next() % 301) << 52;
        break;
      case 1:  // near the two ends of the single range
        bits =
            (bits & 0x800FFFFFFFFFFFFFull) |
            static_cast<std::uint64_t>(operands.next() % 2 == 0 ? 1023 - 127 + operands.next() % 3
                                                                : 1023 + 126 + operands.next() % 3)
                << 52;
        [[fallthrough]];
      case 2:  // on or next to a halfway point between two singles
        bits &= ~0x1FFFFFFFull;
        bits |= 0x10000000ull;
        bits += static_cast<std::uint64_t>(operands.next() % 5) - 2;
        break;
      default:  // anything, infinities included
        break;
    }
    const double d = std::bit_cast<double>(bits);
    if (d != d) continue;  // the parser never hands over a NaN
    const Outcome got = observe([&] { return singleFromDouble(d); });
    const Outcome want = std::isinf(d) ? failure(6) : referenceFromDouble(d);
    if (got != want) {
      ++mismatches;
      ADD_FAILURE() << std::hexfloat << d << ": got " << got << ", want " << want;
    }
  }
}

TEST(SingleFromInteger, EveryIntegerExactAndBack) {
  Observer observe;
  int mismatches = 0;
  for (int i = -32768; i <= 32767 && mismatches < kMismatchLimit; ++i) {
    const Single x = singleFromInteger(static_cast<std::int16_t>(i));
    const Outcome want = roundToSingle(fromRational(mpq_class(i)), SmallTest::kOnExactValue);
    const Outcome back = observe([&] { return integerFromSingle(x); });
    if (value(x.bits()) != want || back != integer(i)) {
      ++mismatches;
      ADD_FAILURE() << i << ": " << hex(x.bits()) << " (want " << want << "), back " << back;
    }
  }
}

TEST(IntegerFromSingle, EdgeCases) {
  const struct {
    float x;
    Outcome want;
  } cases[] = {
      {0.5f, integer(0)},
      {1.5f, integer(2)},
      {2.5f, integer(2)},
      {-0.5f, integer(0)},
      {-1.5f, integer(-2)},
      {-2.5f, integer(-2)},
      {0x1.fffffep-2f, integer(0)},
      {0x1.000002p-1f, integer(1)},
      {0x1.fffdf6p14f, integer(32767)},  // 32767.49 as stored
      {32767.5f, failure(6)},
      {32767.0f, integer(32767)},
      {-32768.5f, integer(-32768)},
      {-32768.0f, integer(-32768)},
      {-32769.0f, failure(6)},
      {100000.0f, failure(6)},
      {0x1.fffffep127f, failure(6)},
      {-0x1.fffffep127f, failure(6)},
      {0x1p-126f, integer(0)},
      {-0.0f, integer(0)},
  };
  Observer observe;
  for (const auto& c : cases) {
    EXPECT_EQ(observe([&] { return integerFromSingle(s(c.x)); }), c.want) << c.x;
  }
  EXPECT_EQ(singleFromDouble(32767.49).bits(), bitsOf(0x1.fffdf6p14f));
  EXPECT_EQ(observe([] { return integerFromSingle(Single::fromBits(0x807FFFFF)); }), integer(0));
}

TEST(IntegerFromSingle, MatchesExactReference) {
  Operands operands(0x1A7E);
  Observer observe;
  int mismatches = 0;
  const int count = (1 << 18) / kScale;
  for (int k = 0; k < count && mismatches < kMismatchLimit; ++k) {
    // Fields 100 to 143: magnitudes from about 1e-8 to 2^17, most with a fraction part.
    std::uint32_t x = operands.withField(100 + static_cast<int>(operands.next() % 44));
    if (k % 3 == 0)
      x = bitsOf(static_cast<float>(static_cast<int>(operands.next() % 140000) - 70000) / 2);
    const Outcome got = observe([&] { return integerFromSingle(Single::fromBits(x)); });
    const Outcome want = referenceToInteger(x);
    if (got != want) {
      ++mismatches;
      ADD_FAILURE() << hex(x) << ": got " << got << ", want " << want;
    }
  }
}

}  // namespace
}  // namespace meridot
