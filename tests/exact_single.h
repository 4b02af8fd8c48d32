// A second realisation of the number model, on exact rationals (GMP), for checking the
// geometry's results bit for bit: every operation takes the exact value of its operands,
// forms the exact result and rounds it to 24 significant bits itself, without the
// processor's floating point.
#ifndef MERIDOT_TESTS_EXACT_SINGLE_H_
#define MERIDOT_TESTS_EXACT_SINGLE_H_

#include <gmpxx.h>

#include <bit>
#include <cstdint>

#include "number/single.h"

namespace meridot::testing {

// The failure a model operation ends with: 6 (too large) or 11 (zero divisor).
struct ModelFailure {
  int error;
};

inline mpq_class powerOfTwo(long e) {
  mpz_class p = 1;
  mpz_mul_2exp(p.get_mpz_t(), p.get_mpz_t(), static_cast<mp_bitcnt_t>(e < 0 ? -e : e));
  return e < 0 ? mpq_class(mpz_class(1), p) : mpq_class(p);
}

// floor(log2 |r|), r not 0.
inline long binaryExponent(const mpq_class& r) {
  const mpq_class m = abs(r);
  long e = static_cast<long>(mpz_sizeinbase(m.get_num_mpz_t(), 2)) -
           static_cast<long>(mpz_sizeinbase(m.get_den_mpz_t(), 2));
  // Now 2^(e-1) < m < 2^(e+1).
  if (m < powerOfTwo(e)) --e;
  return e;
}

// The common result rule: +0 below 2^-126 (on the exact value), 24 bits to nearest with ties
// to even, failure 6 from 2^128 up.
inline mpq_class roundToSingle(const mpq_class& r) {
  if (r == 0) return 0;
  const long e = binaryExponent(r);
  if (e < -126) return 0;
  const mpq_class scaled = abs(r) * powerOfTwo(23 - e);  // in [2^23, 2^24)
  mpz_class whole;
  mpz_fdiv_q(whole.get_mpz_t(), scaled.get_num_mpz_t(), scaled.get_den_mpz_t());
  const mpq_class rest = scaled - whole;
  if (rest > mpq_class(1, 2) || (rest == mpq_class(1, 2) && mpz_odd_p(whole.get_mpz_t()))) ++whole;
  mpq_class magnitude = mpq_class(whole) * powerOfTwo(e - 23);
  if (magnitude >= powerOfTwo(128)) throw ModelFailure{6};
  return r < 0 ? mpq_class(-magnitude) : magnitude;
}

// A value of the model: always 0 or a number with 24 significant bits in the normal range.
class Exact {
 public:
  Exact() = default;
  explicit Exact(const mpq_class& v) : v_(v) {}
  static Exact of(Single s) { return Exact(mpq_class(static_cast<double>(s.toFloat()))); }
  static Exact of(float f) { return of(Single::fromFloat(f)); }

  const mpq_class& value() const { return v_; }
  // The single with this value (+0 for zero); exact, the value having 24 bits.
  Single single() const { return Single::fromFloat(static_cast<float>(v_.get_d())); }
  std::uint32_t bits() const { return single().bits(); }

  friend Exact operator+(const Exact& a, const Exact& b) {
    if (a.v_ == 0) return b;
    if (b.v_ == 0) return a;
    const long ea = binaryExponent(a.v_);
    const long eb = binaryExponent(b.v_);
    if (ea - eb > 24) return a;
    if (eb - ea > 24) return b;
    return Exact(roundToSingle(a.v_ + b.v_));
  }
  friend Exact operator-(const Exact& a, const Exact& b) { return a + Exact(-b.v_); }
  friend Exact operator*(const Exact& a, const Exact& b) {
    if (a.v_ == 0 || b.v_ == 0) return Exact();
    return Exact(roundToSingle(a.v_ * b.v_));
  }
  friend Exact operator/(const Exact& a, const Exact& b) {
    if (b.v_ == 0) throw ModelFailure{11};
    if (a.v_ == 0) return Exact();
    return Exact(roundToSingle(a.v_ / b.v_));
  }
  friend bool operator==(const Exact& a, const Exact& b) { return a.v_ == b.v_; }
  friend bool operator<(const Exact& a, const Exact& b) { return a.v_ < b.v_; }
  friend bool operator>(const Exact& a, const Exact& b) { return a.v_ > b.v_; }
  friend bool operator>=(const Exact& a, const Exact& b) { return a.v_ >= b.v_; }

 private:
  mpq_class v_;
};

}  // namespace meridot::testing

#endif  // MERIDOT_TESTS_EXACT_SINGLE_H_
