// Four single-precision values side by side, compared or computed on all four at once: the
// extent tests of the index and the side tests of the split pass.
#ifndef MERIDOT_GEOMETRY_FLOAT_LANES_H_
#define MERIDOT_GEOMETRY_FLOAT_LANES_H_

#include <cfloat>
#include <cstdint>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace meridot {

// Lane arithmetic is single precision, rounded to nearest, with no wider intermediates.
static_assert(FLT_EVAL_METHOD == 0);

using Floats = float __attribute__((vector_size(16)));
using Ints = std::int32_t __attribute__((vector_size(16)));

// The lanes of a comparison's result, a bit each, lane 0 lowest.
[[gnu::always_inline]] inline unsigned laneBits(Ints lanes) {
#if defined(__SSE__)
  return static_cast<unsigned>(_mm_movemask_ps(reinterpret_cast<__m128>(lanes)));
#else
  return (lanes[0] & 1u) | (lanes[1] & 2u) | (lanes[2] & 4u) | (lanes[3] & 8u);
#endif
}

// Whether all four lanes of a comparison's result are true.
[[gnu::always_inline]] inline bool allLanes(Ints lanes) { return laneBits(lanes) == 0xF; }

// The magnitudes of four values (the sign bits cleared).
[[gnu::always_inline]] inline Floats magnitudes(Floats v) {
  return reinterpret_cast<Floats>(reinterpret_cast<Ints>(v) & INT32_MAX);
}

}  // namespace meridot

#endif  // MERIDOT_GEOMETRY_FLOAT_LANES_H_
