// Exact arithmetic for tests of the 64-bit extended values: rounding with GMP integers and the
// extended value nearest to a rational.
#ifndef MERIDOT_TESTS_EXACT_EXTENDED_H_
#define MERIDOT_TESTS_EXACT_EXTENDED_H_

#include <gmpxx.h>

namespace meridot::testing {

inline mpz_class powerOfTwo(unsigned long n) {
  mpz_class p;
  mpz_ui_pow_ui(p.get_mpz_t(), 2, n);
  return p;
}

inline mpq_class powerOfTwoQ(long n) {
  if (n >= 0) return mpq_class(powerOfTwo(static_cast<unsigned long>(n)));
  return mpq_class(mpz_class(1), powerOfTwo(static_cast<unsigned long>(-n)));
}

// p / d rounded to the nearest integer, a tie to the even one (p >= 0, d > 0).
inline mpz_class roundedQuotient(const mpz_class& p, const mpz_class& d) {
  mpz_class q = p / d;
  const mpz_class twiceRest = 2 * (p - q * d);
  if (twiceRest > d || (twiceRest == d && mpz_odd_p(q.get_mpz_t()))) q += 1;
  return q;
}

// m x 2^(e - 64) with 2^63 <= m < 2^64.
struct ExactExtended {
  mpz_class m;
  long e;
};

// The extended value nearest to x > 0.
inline ExactExtended nearestExtended(const mpq_class& x) {
  long e = 0;
  while (x >= powerOfTwoQ(e)) ++e;
  while (x < powerOfTwoQ(e - 1)) --e;
  const mpq_class scaled = x * powerOfTwoQ(64 - e);
  mpz_class m = roundedQuotient(scaled.get_num(), scaled.get_den());
  if (m == powerOfTwo(64)) {
    m = powerOfTwo(63);
    ++e;
  }
  return {m, e};
}

inline mpq_class powerOfTen(long n) {
  mpz_class p;
  mpz_ui_pow_ui(p.get_mpz_t(), 10, static_cast<unsigned long>(n < 0 ? -n : n));
  return n >= 0 ? mpq_class(p) : mpq_class(mpz_class(1), p);
}

}  // namespace meridot::testing

#endif  // MERIDOT_TESTS_EXACT_EXTENDED_H_
