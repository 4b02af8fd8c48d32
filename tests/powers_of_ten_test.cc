/*
 * Checks both tables of powers of ten against the nearest extended values of the exact powers,
 * comparing mantissa and exponent as text.
 */
#include "input/powers_of_ten.h"

#include <gtest/gtest.h>

#include <string>

#include "exact_extended.h"

namespace meridot {
namespace {

std::string describe(const mpz_class& m, long e) { return m.get_str(16) + " " + std::to_string(e); }

TEST(PowersOfTen, EachEntryIsTheNearestExtendedValue) {
  for (int k = 0; k < kPowerOfTenSteps; ++k) {
    // Entry k holds 10^(2^k) or its reciprocal: k = 3 gives 10^8 and 10^-8.
    const long n = 1L << k;
    for (const bool negative : {false, true}) {
      const ExtendedValue entry = negative ? kNegativePowersOfTen[k] : kPowersOfTen[k];
      const testing::ExactExtended exact =
          testing::nearestExtended(testing::powerOfTen(negative ? -n : n));
      mpz_class mantissa;
      // Imports one word in native byte order, keeping every mantissa bit.
      mpz_import(mantissa.get_mpz_t(), 1, 1, sizeof entry.mantissa, 0, 0, &entry.mantissa);
      EXPECT_EQ(describe(mantissa, entry.exponent), describe(exact.m, exact.e))
          << "10^" << (negative ? "-" : "") << n;
    }
  }
}

}  // namespace
}  // namespace meridot
