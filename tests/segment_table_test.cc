// The segment table's growth past its first 3000 slots and its last slot.
#include "frame/segment_table.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "driver/error_report.h"
#include "number/single.h"
#include "program_fixture.h"

namespace meridot {
namespace {

// The bits of slot k's four coordinates together: 0 when all read as 0.0.
std::uint32_t slotBits(const SegmentTable& table, std::size_t k) {
  return table.x1[k].bits() | table.y1[k].bits() | table.x2[k].bits() | table.y2[k].bits();
}

TEST(SegmentTable, StartsEmptyWithZeroSlots) {
  const SegmentTable table;
  EXPECT_EQ(table.segmentCount, 0);
  for (int k = 0; k <= 3000; ++k) {
    ASSERT_EQ(slotBits(table, k), 0u) << k;
  }
}

TEST(SegmentTable, GrowsPast3000AndStopsWithError6AfterTheLastSlot) {
  testing::FakeRun run;
  SegmentTable& table = run.program.table;
  const Single one = Single::fromFloat(1.0f);
  for (int n = 1; n <= SegmentTable::kCapacity; ++n) {
    const std::int16_t k = table.append(CodeLocation{code_segment::kSegmentTable, 1});
    ASSERT_EQ(k, n);
    // A new slot reads as zero until written, also beyond the first 3000.
    ASSERT_EQ(table.x2[k].bits() | table.y2[k].bits(), 0u) << k;
    table.x2[k] = one;
  }
  EXPECT_EQ(table.segmentCount, 32767);
  EXPECT_EQ(table.x2[3000].bits(), one.bits());
  EXPECT_EQ(table.x2[3001].bits(), one.bits());
  EXPECT_EQ(table.x2[32767].bits(), one.bits());

  EXPECT_EQ(run.exitStatusOf([&] { table.append(CodeLocation{0x0110, 0x0002}); }), 6);
  EXPECT_EQ(table.segmentCount, 32767);
  EXPECT_EQ(run.host.console, errorReport(6, CodeLocation{0x0110, 0x0002}));
}

// A table takes the blocks an earlier one gave back, values and all: its slots must still
// read as zero until written, at its start and after each growth.
TEST(SegmentTable, SlotsReadZeroInBlocksAnEarlierTableFilled) {
  const Single one = Single::fromFloat(1.0f);
  const CodeLocation where{code_segment::kSegmentTable, 1};
  for (int run = 0; run < 2; ++run) {
    SegmentTable table;
    for (int k = 0; k <= 3000; ++k) {
      ASSERT_EQ(slotBits(table, k), 0u) << "run " << run << ", slot " << k;
    }
    for (int n = 1; n <= 13000; ++n) {
      const std::int16_t k = table.append(where);
      ASSERT_EQ(slotBits(table, k), 0u) << "run " << run << ", slot " << k;
      table.x1[k] = table.y1[k] = table.x2[k] = table.y2[k] = one;
    }
    for (std::size_t k = 13001; k < table.x1.size(); ++k) {
      ASSERT_EQ(slotBits(table, k), 0u) << "run " << run << ", slot " << k;
    }
  }
}

}  // namespace
}  // namespace meridot
