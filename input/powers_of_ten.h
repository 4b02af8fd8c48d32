// The powers of ten that scale a decimal mantissa: 10^(2^k) and 10^(-2^k) for k = 0 to 8, each
// held as the 64-bit-mantissa value nearest to the exact power.
#ifndef MERIDOT_INPUT_POWERS_OF_TEN_H_
#define MERIDOT_INPUT_POWERS_OF_TEN_H_

#include <array>
#include <cstdint>

namespace meridot {

// An extended value: mantissa x 2^(exponent - 64), the mantissa's top bit set, so that
// 2^(exponent - 1) <= value < 2^exponent.
struct ExtendedValue {
  std::uint64_t mantissa;
  std::int16_t exponent;
};

inline constexpr int kPowerOfTenSteps = 9;

// Entry k: 10^(2^k).
inline constexpr std::array<ExtendedValue, kPowerOfTenSteps> kPowersOfTen = {{
    {0xA000000000000000, 4},    // 10^1
    {0xC800000000000000, 7},    // 10^2
    {0x9C40000000000000, 14},   // 10^4
    {0xBEBC200000000000, 27},   // 10^8
    {0x8E1BC9BF04000000, 54},   // 10^16
    {0x9DC5ADA82B70B59E, 107},  // 10^32
    {0xC2781F49FFCFA6D5, 213},  // 10^64
    {0x93BA47C980E98CE0, 426},  // 10^128
    {0xAA7EEBFB9DF9DE8E, 851},  // 10^256
}};

// Entry k: 10^(-2^k).
inline constexpr std::array<ExtendedValue, kPowerOfTenSteps> kNegativePowersOfTen = {{
    {0xCCCCCCCCCCCCCCCD, -3},    // 10^-1
    {0xA3D70A3D70A3D70A, -6},    // 10^-2
    {0xD1B71758E219652C, -13},   // 10^-4
    {0xABCC77118461CEFD, -26},   // 10^-8
    {0xE69594BEC44DE15B, -53},   // 10^-16
    {0xCFB11EAD453994BA, -106},  // 10^-32
    {0xA87FEA27A539E9A5, -212},  // 10^-64
    {0xDDD0467C64BCE4A1, -425},  // 10^-128
    {0xC0314325637A193A, -850},  // 10^-256
}};

}  // namespace meridot

#endif  // MERIDOT_INPUT_POWERS_OF_TEN_H_
