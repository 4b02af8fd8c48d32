#include "geometry/growing_array.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "geometry/extent.h"

namespace meridot {
namespace {

// Growth moves the elements a block holds to a larger block, small ones by copying and large
// ones (past the allocator's own threshold) by remapping pages: each step must keep every
// element written before it, whatever the element's size.
template <typename T>
void expectGrowthKeepsElements(T (*valueOf)(std::size_t)) {
  GrowingArray<T> array;
  array.assign(3, valueOf(0));
  for (std::size_t n = 0; n < 3; ++n) array[n] = valueOf(n);
  for (const std::size_t size : {std::size_t{4}, std::size_t{1000}, std::size_t{70000},
                                 std::size_t{70001}, std::size_t{300000}}) {
    const std::size_t before = array.size();
    array.resize(size);
    ASSERT_EQ(array.size(), size);
    ASSERT_GE(array.capacity(), size);
    for (std::size_t n = 0; n < before; ++n) {
      const T expected = valueOf(n);
      ASSERT_EQ(std::memcmp(&array[n], &expected, sizeof(T)), 0)
          << "element " << n << " lost growing from " << before << " to " << size;
    }
    for (std::size_t n = before; n < size; ++n) array[n] = valueOf(n);
  }
}

TEST(GrowingArray, GrowthKeepsEveryElementWritten) {
  expectGrowthKeepsElements<std::int16_t>(
      [](std::size_t n) { return static_cast<std::int16_t>(n * 7919); });
  expectGrowthKeepsElements<Extent>([](std::size_t n) {
    const float v = static_cast<float>(n);
    return Extent{v, v + 1, -v, v * 3};
  });
}

TEST(GrowingArray, AssignWritesEveryElementAndShrinkingKeepsTheBlock) {
  GrowingArray<std::int16_t> array;
  array.resize(5000);
  for (std::size_t n = 0; n < 5000; ++n) array[n] = 1;
  array.assign(100, 0);
  EXPECT_EQ(array.size(), 100u);
  EXPECT_EQ(array.capacity(), 5000u);
  for (std::size_t n = 0; n < 100; ++n) ASSERT_EQ(array[n], 0) << n;
}

}  // namespace
}  // namespace meridot
