#include "number/single.h"

#include <cmath>

namespace meridot {

Single singleFromDouble(double d) {
  if (std::isnan(d)) number_failure::overflow();
  // Rounded to 24 bits with an unlimited exponent range, only the upper half of the last step
  // below 2^-126 reaches 2^-126 (the tie goes to its even significand); roundAndPack makes
  // the rest of what lies below 2^-126 +0.
  const double magnitude = std::fabs(d);
  if (magnitude < kSmallestNormal && magnitude >= kSmallestNormal - 0x1p-151) {
    return Single::fromFloat(d < 0 ? -0x1p-126f : 0x1p-126f);
  }
  return roundAndPack(d);
}

}  // namespace meridot
