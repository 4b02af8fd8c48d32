#include "frame/growing_array.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "geometry/extent.h"

namespace meridot {
namespace {

// Growth moves the elements a block holds to a larger block, new or kept from an earlier
// array: each step must keep every element written before it, whatever the element's size.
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
  const std::int16_t* const block = array.data();
  array.assign(100, 0);
  EXPECT_EQ(array.size(), 100u);
  EXPECT_EQ(array.data(), block);
  for (std::size_t n = 0; n < 100; ++n) ASSERT_EQ(array[n], 0) << n;
}

// A block given back is taken again by an array that asks for about as much, so that a run
// after the first finds its pages in place; not by one that needs a fifth less, whose capacity
// would hold memory it never asked for. Growth into a kept block gives the block it leaves
// back.
TEST(KeptBlocks, ABlockGivenBackServesTheNextArrayOfAboutItsSize) {
  KeptBlocks::freeAll();
  const std::int16_t* given = nullptr;
  const std::int16_t* larger = nullptr;
  {
    GrowingArray<std::int16_t> first, second;
    first.resize(5003);
    second.resize(9001);
    given = first.data(), larger = second.data();
  }
  EXPECT_EQ(KeptBlocks::blocksKept(), 2u);
  {
    GrowingArray<std::int16_t> tooSmall;
    tooSmall.resize(4000);
    EXPECT_NE(tooSmall.data(), given);
    EXPECT_NE(tooSmall.data(), larger);
    EXPECT_EQ(tooSmall.capacity(), 4000u);
  }
  GrowingArray<std::int16_t> next;
  next.resize(4700);
  EXPECT_EQ(next.data(), given);
  EXPECT_EQ(next.capacity(), 5003u);
  for (std::size_t n = 0; n < 4000; ++n) next[n] = static_cast<std::int16_t>(n);
  next.resize(9000);
  EXPECT_EQ(next.data(), larger);
  for (std::size_t n = 0; n < 4000; ++n) ASSERT_EQ(next[n], static_cast<std::int16_t>(n)) << n;
  GrowingArray<std::int16_t> again;
  again.resize(5003);
  EXPECT_EQ(again.data(), given);
}

// The store keeps a bounded amount: more blocks or bytes given back are freed, and so are
// blocks under a page.
TEST(KeptBlocks, KeepsAtMostItsBlocksAndBytes) {
  KeptBlocks::freeAll();
  {
    std::vector<GrowingArray<std::uint8_t>> many(KeptBlocks::kMostBlocks + 10);
    for (std::size_t n = 0; n < many.size(); ++n) many[n].resize(KeptBlocks::kLeastBytes + n);
  }
  EXPECT_EQ(KeptBlocks::blocksKept(), KeptBlocks::kMostBlocks);
  KeptBlocks::freeAll();
  {
    GrowingArray<std::uint8_t> small;
    small.resize(KeptBlocks::kLeastBytes - 1);
  }
  EXPECT_EQ(KeptBlocks::blocksKept(), 0u);
  KeptBlocks::freeAll();
  EXPECT_EQ(KeptBlocks::blocksKept(), 0u);
  {
    std::vector<GrowingArray<std::uint8_t>> large(20);
    for (std::size_t n = 0; n < large.size(); ++n) large[n].resize((std::size_t{1} << 20) + n);
  }
  EXPECT_LE(KeptBlocks::bytesKept(), KeptBlocks::kMostBytes);
  EXPECT_GT(KeptBlocks::bytesKept(), KeptBlocks::kMostBytes / 2);
  KeptBlocks::freeAll();
}

// A copy holds the same elements in a block of its own.
TEST(GrowingArray, CopyHoldsTheSameElementsApart) {
  GrowingArray<std::int16_t> array;
  array.resize(300);
  for (std::size_t n = 0; n < 300; ++n) array[n] = static_cast<std::int16_t>(n);
  GrowingArray<std::int16_t> copy = array;
  array[7] = -1;
  ASSERT_EQ(copy.size(), 300u);
  for (std::size_t n = 0; n < 300; ++n) ASSERT_EQ(copy[n], static_cast<std::int16_t>(n)) << n;
}

}  // namespace
}  // namespace meridot
