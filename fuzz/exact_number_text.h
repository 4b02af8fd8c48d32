// The plot file's number texts worked out again on exact integers (GMP), for the fuzz targets:
// the single's exact value m * 2^q rounded to seven significant digits, an exact half away from
// zero, then laid out as a fixed-point number with seven places when the rounded value fits
// there, in exponent form otherwise.
#ifndef MERIDOT_FUZZ_EXACT_NUMBER_TEXT_H_
#define MERIDOT_FUZZ_EXACT_NUMBER_TEXT_H_

#include <gmpxx.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace meridot::fuzz {

// The text of a 16-bit integer: its sign character, then its digits.
inline std::string exactIntegerText(std::int16_t value) {
  const int v = value;
  return (v < 0 ? "-" : " ") + std::to_string(v < 0 ? -v : v);
}

// The text of the single with these bits, exponent field 1 to 254 (or 0: " 0").
inline std::string exactSingleText(std::uint32_t bits) {
  const unsigned field = (bits >> 23) & 0xFF;
  if (field == 0) return " 0";
  const std::string sign = (bits >> 31) != 0 ? "-" : " ";

  // value = num / den exactly.
  mpz_class num = (bits & 0x7FFFFF) | 0x800000;
  mpz_class den = 1;
  const long q = static_cast<long>(field) - 150;
  if (q >= 0) {
    mpz_mul_2exp(num.get_mpz_t(), num.get_mpz_t(), static_cast<mp_bitcnt_t>(q));
  } else {
    mpz_mul_2exp(den.get_mpz_t(), den.get_mpz_t(), static_cast<mp_bitcnt_t>(-q));
  }

  // The power of ten of the leading digit: the largest t with 10^t <= value, found by
  // comparing with powers of ten (no logarithm).
  const auto tenTo = [](long k) {
    mpz_class p;
    mpz_ui_pow_ui(p.get_mpz_t(), 10, static_cast<unsigned long>(k));
    return p;
  };
  // value >= 10^t  <=>  num * 10^-t >= den (t < 0)  or  num >= den * 10^t (t >= 0).
  const auto atLeast = [&](long t) {
    return t >= 0 ? num >= den * tenTo(t) : num * tenTo(-t) >= den;
  };
  // A guess from the double's logarithm, then corrected exactly either way.
  long t = static_cast<long>(std::floor(std::log10(num.get_d()) - std::log10(den.get_d())));
  while (!atLeast(t)) --t;
  while (atLeast(t + 1)) ++t;

  // R = floor(value * 10^(6 - t) + 1/2): seven digits, or 10^7 when the rounding carried.
  const long p = t - 6;  // value ~ R * 10^p
  mpz_class a = num, b = den;
  if (p >= 0) {
    b *= tenTo(p);
  } else {
    a *= tenTo(-p);
  }
  mpz_class r;
  a = 2 * a + b;
  b *= 2;
  mpz_fdiv_q(r.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
  long lead = t;  // power of ten of the first digit after rounding
  if (r == tenTo(7)) {
    r = tenTo(6);
    ++lead;
  }
  std::string digits = r.get_str();  // 7 digits
  long last = lead - 6;              // power of ten of the seventh digit
  while (digits.size() > 1 && digits.back() == '0') {
    digits.pop_back();
    ++last;
  }

  // Plain when no more than seven digits stand before the point and the last one lies at most
  // seven places after it: then the value is a whole number of 10^-7 below 10^7.
  if (lead <= 6 && last >= -7) {
    mpz_class units(digits);  // the value in units of 10^-7
    units *= tenTo(last + 7);
    std::string all = units.get_str();
    if (all.size() < 8) all.insert(0, 8 - all.size(), '0');
    std::string whole = all.substr(0, all.size() - 7);
    std::string places = all.substr(all.size() - 7);
    whole.erase(0, whole.find_first_not_of('0'));
    places.erase(places.find_last_not_of('0') + 1);
    return sign + whole + (places.empty() ? "" : "." + places);
  }
  std::string text = sign + digits.substr(0, 1);
  if (digits.size() > 1) text += "." + digits.substr(1);
  const long power = lead < 0 ? -lead : lead;
  text += lead < 0 ? "E-" : "E+";
  if (power < 10) text += '0';
  return text + std::to_string(power);
}

}  // namespace meridot::fuzz

#endif  // MERIDOT_FUZZ_EXACT_NUMBER_TEXT_H_
