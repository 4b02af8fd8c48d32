/*
 * Runs writePlotFile against a fake host and compares the bytes left in TEMP.TXT with text built
 * here by hand. A test fills the segment table, or leaves it empty, calls the writer and then
 * either compares the whole file with plotFile() or picks single lines out through linesOf(). The
 * expected layout is a head line, twenty pairs of cycle line and coordinate line, and a tail line,
 * whatever the table holds. Further tests cover block sizes, file numbers and a full disk, and the
 * last one goes through runDriver, so that reading and splitting come first.
 */
#include "output/plot_file_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/driver.h"
#include "program_fixture.h"

namespace meridot {
namespace {

struct Seg {
  float x1, y1, x2, y2;
};

// Appends after whatever the table already holds; the index that append returns is the entry whose
// four coordinates are then set.
void fill(SegmentTable& table, const std::vector<Seg>& segs) {
  for (const Seg& s : segs) {
    const auto k = table.append(CodeLocation{});
    table.x1[k] = Single::fromFloat(s.x1);
    table.y1[k] = Single::fromFloat(s.y1);
    table.x2[k] = Single::fromFloat(s.x2);
    table.y2[k] = Single::fromFloat(s.y2);
  }
}

// The file's lines, numbered from 1 (index 0 is empty). Every line must end in CR LF.
std::vector<std::string> linesOf(const std::string& file) {
  std::vector<std::string> lines(1);
  std::size_t start = 0;
  while (start < file.size()) {
    const std::size_t end = file.find("\r\n", start);
    // A tail without CR LF is reported and left out of the result, so a count of lines comes out
    // short as well.
    if (end == std::string::npos) {
      ADD_FAILURE() << "unterminated last line: " << file.substr(start);
      break;
    }
    lines.push_back(file.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// The plot file for coordinate lines `coordinates[k - 1]`, k = 1 to 20.
std::string plotFile(const std::vector<std::string>& coordinates) {
  // Indexed by k % 6, so record 6 takes "lc 0" and record 7 starts again at "lc 1". The caller
  // must pass at least twenty coordinate lines, since the index is not checked.
  const char* cycle[] = {"lc 0", "lc 1", "lc 2", "lc 3", "lc 4", "lc 5"};
  std::string file = "hd\r\n";
  for (int k = 1; k <= 20; ++k) {
    file += std::string(cycle[k % 6]) + "\r\n" + coordinates[k - 1] + "\r\n";
  }
  return file + "lc2\r\n";
}

TEST(WritePlotFile, AnEmptyTableGivesTwentyZeroRecords) {
  testing::FakeRun run;
  // Longer than the new file, so old bytes left behind the new end would show in the comparison.
  run.host.files["TEMP.TXT"] = std::string(5000, 'o');  // replaced
  writePlotFile(run.program);
  const std::string& file = run.host.files["TEMP.TXT"];
  EXPECT_EQ(file, plotFile(std::vector<std::string>(20, " 0 0 0 0")));
  // 4 bytes of head, 20 records of 6 + 10 bytes and 5 of tail make 329. The 43 below is 42 lines
  // plus the unused index 0.
  EXPECT_EQ(file.size(), 329u);
  EXPECT_EQ(linesOf(file).size(), 43u);
  EXPECT_EQ(run.host.openHandles(), 0);
  EXPECT_TRUE(run.program.files.openNumbers().empty());
  EXPECT_EQ(run.host.console, "");
}

TEST(WritePlotFile, CycleLinesRunThroughOneToFiveAndZero) {
  testing::FakeRun run;
  writePlotFile(run.program);
  const std::vector<std::string> lines = linesOf(run.host.files["TEMP.TXT"]);
  ASSERT_EQ(lines.size(), 43u);
  // Spelled out rather than computed, so this check does not lean on the k % 6 in plotFile().
  const std::vector<std::string> expected = {"lc 1", "lc 2", "lc 3", "lc 4", "lc 5", "lc 0", "lc 1",
                                             "lc 2", "lc 3", "lc 4", "lc 5", "lc 0", "lc 1", "lc 2",
                                             "lc 3", "lc 4", "lc 5", "lc 0", "lc 1", "lc 2"};
  for (int k = 1; k <= 20; ++k) EXPECT_EQ(lines[2 * k], expected[k - 1]) << "k = " << k;
  EXPECT_EQ(lines[1], "hd");
  EXPECT_EQ(lines[42], "lc2");
}

TEST(WritePlotFile, CoordinateLinesOfTheFirstTwentySegments) {
  struct Case {
    const char* what;
    std::vector<Seg> segments;
    int line;
    std::string text;
  };
  const std::vector<Seg> six(6, Seg{1, 1, 2, 2});
  std::vector<Seg> seventh = six;
  seventh.push_back({0.5f, 100.0f, 12345678.0f, 0.01234567f});
  const Case cases[] = {
      {"first segment, cycle line", {{1, 2, 3, 4}}, 2, "lc 1"},
      {"first segment", {{1, 2, 3, 4}}, 3, " 1 2 3 4"},
      {"signs as separators", {{-3, 0.25f, 1.5f, -2}}, 3, "-3 .25 1.5-2"},
      {"index 7, cycle line", seventh, 14, "lc 1"},
      {"index 7", seventh, 15, " .5 100 1.234568E+07 1.234567E-02"},
      {"index 6, cycle line", six, 12, "lc 0"},
      {"index 6", six, 13, " 1 1 2 2"},
      {"slot past the count", six, 15, " 0 0 0 0"},
  };
  for (const Case& c : cases) {
    testing::FakeRun run;
    fill(run.program.table, c.segments);
    writePlotFile(run.program);
    const std::vector<std::string> lines = linesOf(run.host.files["TEMP.TXT"]);
    ASSERT_EQ(lines.size(), 43u) << c.what;
    EXPECT_EQ(lines[c.line], c.text) << c.what;
  }
}

TEST(WritePlotFile, SegmentsPastTwentyAreNotWritten) {
  testing::FakeRun run;
  // y2 = 10^6 k: seven digits up to k = 9, exponent form from 10^7 on.
  auto million = [](int k) -> std::string {
    const std::string lead = std::to_string(k / 10);
    if (k < 10) return " " + std::to_string(k) + "000000";
    if (k % 10 == 0) return " " + lead + "E+07";
    return " " + lead + "." + std::to_string(k % 10) + "E+07";
  };
  std::vector<Seg> segs;
  std::vector<std::string> coordinates;
  for (int k = 1; k <= 25; ++k) {
    const float f = static_cast<float>(k);
    segs.push_back({f, -f, f + 0.5f, 1000000.0f * f});
    const std::string n = std::to_string(k);
    if (k <= 20) coordinates.push_back(" " + n + "-" + n + " " + n + ".5" + million(k));
  }
  fill(run.program.table, segs);
  writePlotFile(run.program);
  const std::string& file = run.host.files["TEMP.TXT"];
  EXPECT_EQ(file, plotFile(coordinates));
  // 20 * (about 30) bytes: blocks of 512 and a last shorter one written by the close.
  ASSERT_GT(file.size(), 512u);
  // The expected file has 518 bytes, so the host should see one write of 512 and one of 6.
  std::vector<std::size_t> blocks;
  for (std::size_t left = file.size(); left > 0; left -= std::min<std::size_t>(left, 512)) {
    blocks.push_back(std::min<std::size_t>(left, 512));
  }
  EXPECT_EQ(run.host.writeSizes, blocks);
}

TEST(WritePlotFile, OpensUnderTheLowestFreeNumber) {
  testing::FakeRun run;
  run.host.files["KVN_TEMP.TXT"] = "data\r\n";
  InputFile input;
  input.handle = run.host.openForReading("KVN_TEMP.TXT").handle;
  // Takes number 1 before the writer runs; afterwards it must still be open as an input, the
  // writer having closed only its own file.
  run.program.files.add(1, std::move(input));
  writePlotFile(run.program);
  EXPECT_EQ(run.host.files["TEMP.TXT"], plotFile(std::vector<std::string>(20, " 0 0 0 0")));
  EXPECT_EQ(run.program.files.openNumbers(), std::vector<int>{1});
  EXPECT_NE(run.program.files.input(1), nullptr);
}

TEST(WritePlotFile, AFullDiskLeavesWhatItTook) {
  testing::FakeRun run;
  // The 200 bytes end inside record 13: 4 + 12 * 16 = 196, then "lc 1" without its CR LF.
  run.host.diskRoom = 200;
  EXPECT_EQ(run.exitStatusOf([&] { writePlotFile(run.program); }), 61);
  EXPECT_EQ(run.host.files["TEMP.TXT"],
            plotFile(std::vector<std::string>(20, " 0 0 0 0")).substr(0, 200));
  EXPECT_EQ(run.host.openHandles(), 0);
}

// The writer is the driver's last phase: the plot file shows the table after the split.
TEST(RunDriver, ReadsSplitsAndWritesThePlotFile) {
  testing::FakeRun run;
  // The two diagonals cross at (1, 1). Entries 1 and 2 keep their starts and now end there, and
  // the remainders follow as entries 3 and 4.
  run.host.files["KVN_TEMP.TXT"] = "header line\r\n 0 0 2 2\r\n 0 2 2 0\r\n";
  runDriver(run.program);
  std::vector<std::string> coordinates(20, " 0 0 0 0");
  coordinates[0] = " 0 0 1 1";
  coordinates[1] = " 0 2 1 1";
  coordinates[2] = " 1 1 2 2";
  coordinates[3] = " 1 1 2 0";
  EXPECT_EQ(run.host.files["TEMP.TXT"], plotFile(coordinates));
}

}  // namespace
}  // namespace meridot
