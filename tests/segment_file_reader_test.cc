/*
 * Puts small hand-written segment files in a real directory, runs readSegmentFile on them and
 * checks what it leaves in the table, the work segment, the console and the directory. The
 * table-driven tests build a fresh run for each case and read under exitStatusOf, where nullopt
 * means the reader returned and a number is the status it stopped with. Coordinates are compared
 * as bit patterns, so a wrong rounding or a stored -0 fails where a float comparison could pass.
 */
#include "input/segment_file_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/error_report.h"
#include "real_files_host.h"

namespace meridot {
namespace {

// A stored segment as the bits of x1, y1, x2, y2.
using Bits = std::array<std::uint32_t, 4>;

// Whole-number arguments convert to float exactly; cases whose point is the rounding spell out the
// bits instead.
Bits bitsOf(float x1, float y1, float x2, float y2) {
  return {std::bit_cast<std::uint32_t>(x1), std::bit_cast<std::uint32_t>(y1),
          std::bit_cast<std::uint32_t>(x2), std::bit_cast<std::uint32_t>(y2)};
}

// Starts at 1 because the table numbers its segments from 1 to segmentCount; an empty table gives
// an empty list.
std::vector<Bits> stored(const SegmentTable& table) {
  std::vector<Bits> segments;
  for (int k = 1; k <= table.segmentCount; ++k) {
    segments.push_back(
        {table.x1[k].bits(), table.y1[k].bits(), table.x2[k].bits(), table.y2[k].bits()});
  }
  return segments;
}

struct ReadCase {
  std::string name;
  std::string content;
  // As stored, after any exchange of end points and in file order; empty when no line counts as a
  // segment line.
  std::vector<Bits> segments;
};

TEST(ReadSegmentFile, StoresTheSegmentLines) {
  // Two rules explain most of the odd results: end points are exchanged unless x1 < x2, and y2
  // takes the rest of the line with blanks and tabs inside a number skipped. So " 1\t2 3 4 5"
  // splits at its blanks into "1\t2", "3" and "4 5"; the tab vanishes, x1 is 12, y1 is 3, x2 is 4
  // and y2 is 5, and since 12 > 4 the segment is stored as (4,5)-(12,3). In " 1  2 3 4" the empty
  // field between the two blanks is y1 = 0, which leaves "3 4" as y2 = 34.
  const std::vector<ReadCase> cases = {
      {"plain", " 1 2 3 4\r\n", {bitsOf(1, 2, 3, 4)}},
      {"x1 > x2: exchanged", " 3 0 1 5\r\n", {bitsOf(1, 5, 3, 0)}},
      {"vertical: turned round", " 2 0 2 5\r\n", {bitsOf(2, 5, 2, 0)}},
      {"vertical the other way: turned round", " 2 5 2 0\r\n", {bitsOf(2, 0, 2, 5)}},
      {"negative values", " -1.5 2 3 -4\r\n", {bitsOf(-1.5f, 2, 3, -4)}},
      {"two blanks after x1", " 1  2 3 4\r\n", {bitsOf(1, 0, 2, 34)}},
      {"digits after y2 join it", " 1 2 3 4 5\r\n", {bitsOf(1, 2, 3, 45)}},
      {"an exponent letter after y2", " 1 2 3 4 end\r\n", {bitsOf(1, 2, 3, 0)}},
      {"other text after y2", " 1 2 3 4 xyz\r\n", {bitsOf(1, 2, 3, 4)}},
      {"no leading blank", "-1 2 3 4\r\n", {}},
      {"empty line", "\r\n", {}},
      {"a tab is no separator", " 1\t2 3 4 5\r\n", {bitsOf(4, 5, 12, 3)}},
      {"rounded to single precision",
       " 0.1 16777217 16777219 123.456\r\n",
       {{0x3DCCCCCD, 0x4B800000, 0x4B800002, 0x42F6E979}}},
      {"minus zero is stored as zero, and the line is vertical",
       " -0 1 0 2\r\n",
       {bitsOf(0, 2, 0, 1)}},
      {"below the single range: zero", " 1e-39 1 2 3\r\n", {bitsOf(0, 1, 2, 3)}},
      {"just below 2^-126: rounded up to it",
       " 1.1754943157898259e-38 1 2 3\r\n",
       {{0x00800000, 0x3F800000, 0x40000000, 0x40400000}}},
      {"full-width digits", " \x82\x50 2 3 \x81\x7C\x82\x54\r\n", {bitsOf(1, 2, 3, -5)}},
      {"several lines in file order, others passed over",
       "meridot sample\r\n 0 0 4 4\r\n\r\n 0 4 4 0\r\nx 1 1 1 1\r\n 2 0 2 4\r\n",
       {bitsOf(0, 0, 4, 4), bitsOf(0, 4, 4, 0), bitsOf(2, 4, 2, 0)}},
      {"line feeds alone: one line", " 1 2 3 4\n 5 6 7 8\n", {bitsOf(1, 2, 3, 45678)}},
      {"last line without line end",
       " 1 2 3 4\r\n 5 6 7 8",
       {bitsOf(1, 2, 3, 4), bitsOf(5, 6, 7, 8)}},
      {"CR alone ends lines", " 1 2 3 4\r 5 6 7 8\r", {bitsOf(1, 2, 3, 4), bitsOf(5, 6, 7, 8)}},
      {"nothing after byte 26", " 1 2 3 4\r\n\x1a 5 6 7 8\r\n", {bitsOf(1, 2, 3, 4)}},
      {"empty file", "", {}},
      {"no segment line", "header\r\nfooter\r\n", {}},
  };
  for (const ReadCase& c : cases) {
    testing::RealFilesRun run;
    run.directory.write("KVN_TEMP.TXT", c.content);
    EXPECT_EQ(run.exitStatusOf([&] { readSegmentFile(run.program); }), std::nullopt)
        << c.name << "\n"
        << run.host.fake.console;
    EXPECT_EQ(stored(run.program.table), c.segments) << c.name;
    // The reader must close its file on a normal return; the stop cases below ask the same after
    // an error.
    EXPECT_TRUE(run.program.files.openNumbers().empty()) << c.name;
    // The work segment keeps the last segment stored, with its end points already exchanged, so it
    // must equal the final table entry. Without a segment line there is nothing to compare it
    // with.
    if (!c.segments.empty()) {
      const WorkSegment& a = run.program.work.segA;
      EXPECT_EQ((Bits{a.x1.bits(), a.y1.bits(), a.x2.bits(), a.y2.bits()}), c.segments.back())
          << c.name;
    }
  }
}

TEST(ReadSegmentFile, ReadsALowerCaseName) {
  testing::RealFilesRun run;
  run.directory.write("kvn_temp.txt", " 1 2 3 4\r\n");
  readSegmentFile(run.program);
  EXPECT_EQ(stored(run.program.table), std::vector<Bits>{bitsOf(1, 2, 3, 4)});
}

struct StopCase {
  std::string name;
  std::string content;
  int status;
  // May be cut off after the colon: "0220:" accepts a failure at whatever offset in that segment.
  std::string address;  // of the failing call point, as the report shows it
};

TEST(ReadSegmentFile, Stops) {
  // The order of the steps shows in the status: " 1.5% 2" is also too short, yet it gives 13 and
  // not 5, because x1 is converted before the length of y1 is worked out. Each of the four
  // coordinates has its own offset, 6 to 9, for a value beyond the single range.
  const std::vector<StopCase> cases = {
      {"three blanks: x2's length is negative", " 1 2 3\r\n", 5, "0210:0003"},
      {"two blanks: y1's length is negative", " 1 2\r\n", 5, "0210:0003"},
      {"one blank: x1's length is negative", " 1\r\n", 5, "0210:0003"},
      {"a blank alone", " \r\n", 5, "0210:0003"},
      {"x1's conversion fails before y1's length", " 1.5% 2\r\n", 13, "0220:"},
      {"after good lines", " 1 2 3 4\r\n 1 2 3\r\n", 5, "0210:0003"},
      {"x1 beyond the single range", " 1e39 2 3 4\r\n", 6, "0230:0006"},
      {"y1 beyond the single range", " 1 -1e39 3 4\r\n", 6, "0230:0007"},
      {"x2 beyond the single range", " 1 2 3.5e38 4\r\n", 6, "0230:0008"},
      {"y2 beyond the single range", " 1 2 3 1e39\r\n", 6, "0230:0009"},
      {"beyond the double range", " 1 2 3 1E400\r\n", 6, "0220:"},
      {"a bad code", " &K9501 2 3 4\r\n", 2, "0220:"},
  };
  for (const StopCase& c : cases) {
    testing::RealFilesRun run;
    run.directory.write("KVN_TEMP.TXT", c.content);
    EXPECT_EQ(run.exitStatusOf([&] { readSegmentFile(run.program); }), c.status) << c.name;
    EXPECT_NE(run.host.fake.console.find("at address " + c.address), std::string::npos)
        << c.name << "\n"
        << run.host.fake.console;
    EXPECT_TRUE(run.program.files.openNumbers().empty()) << c.name;
  }
}

TEST(ReadSegmentFile, AbsentFileStopsWith53AndCreatesNothing) {
  testing::RealFilesRun run;
  EXPECT_EQ(run.exitStatusOf([&] { readSegmentFile(run.program); }), 53);
  EXPECT_EQ(run.host.fake.console, errorReport(53, {code_segment::kInputFile, 4}));
  // Opening for input must not leave an empty file behind.
  EXPECT_TRUE(std::filesystem::is_empty(run.directory.path()));
}

TEST(ReadSegmentFile, OneSegmentPastTheCapacityStopsWith6) {
  std::string content;
  // Counting from 0 up to and including kCapacity writes kCapacity + 1 lines, one more than the
  // table holds.
  for (int k = 0; k <= SegmentTable::kCapacity; ++k) content += " 1 2 3 4\r\n";
  testing::RealFilesRun run;
  run.directory.write("KVN_TEMP.TXT", content);
  EXPECT_EQ(run.exitStatusOf([&] { readSegmentFile(run.program); }), 6);
  EXPECT_EQ(run.host.fake.console, errorReport(6, {code_segment::kSegmentReader, 2}));
  EXPECT_EQ(run.program.table.segmentCount, SegmentTable::kCapacity);
  // These are the bits of 4.0, the y2 of each line: the last slot was filled before the extra line
  // stopped the run.
  EXPECT_EQ(run.program.table.y2[SegmentTable::kCapacity].bits(), 0x40800000u);
}

}  // namespace
}  // namespace meridot
