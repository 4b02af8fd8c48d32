#include "geometry/single.h"

#include <cmath>

#include "frame/error_number.h"
#include "frame/fatal_stop.h"

namespace meridot {

void single_failure::overflow() { raiseArithmeticFailure(error::kOverflow); }
void single_failure::divisionByZero() { raiseArithmeticFailure(error::kDivisionByZero); }

Single singleFromDouble(double d) {
  using single_failure::kSmallestNormal;
  if (std::isnan(d)) single_failure::overflow();
  if (d == 0.0) return Single();
  const double magnitude = std::fabs(d);
  if (magnitude < kSmallestNormal) {
    // Rounded to 24 bits with an unlimited exponent range: only the upper half of the last
    // step below 2^-126 reaches 2^-126 (the tie goes to its even significand).
    if (magnitude >= 0x1p-126 - 0x1p-151) return Single::fromFloat(d < 0 ? -0x1p-126f : 0x1p-126f);
    return Single();
  }
  return single_failure::roundAndPack(d);
}

}  // namespace meridot
