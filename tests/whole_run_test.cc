// The built program over all three phases: segments read from KVN_TEMP.TXT, cut, and the plot
// file TEMP.TXT written; failures in reading and cutting; the report and the key prompt on the
// console.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "binary_run.h"
#include "shift_jis.h"

namespace meridot::testing {
namespace {

using Files = std::map<std::string, std::string>;

// Lines joined, each ended by CR LF.
std::string crlfLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The plot file whose coordinate lines are `records` (at most 20), the rest zeros.
std::string plotFile(const std::vector<std::string>& records) {
  std::vector<std::string> lines = {"hd"};
  for (std::size_t k = 1; k <= 20; ++k) {
    lines.push_back("lc " + std::to_string(k % 6));
    lines.push_back(k <= records.size() ? records[k - 1] : " 0 0 0 0");
  }
  lines.push_back("lc2");
  return crlfLines(lines);
}

std::string prompt() { return shiftJis("何かキーを押してください"); }

std::string reportOf53() {
  return "\r\n" + shiftJis("ファイルが見つかりません(ERR=53)") +
         "\r\nmodule=MERIDOT  at address 0200:0004\r\n";
}

BinaryResult runOn(const Files& files) {
  BinaryRun run;
  run.files = files;
  return runBinary(run);
}

TEST(WholeRun, PlotFileRecordsTheFirstTwentySegments) {
  struct Case {
    const char* name;
    std::vector<std::string> input;
    std::vector<std::string> records;
  };
  std::vector<std::string> twentyFive;
  std::vector<std::string> firstTwenty;
  for (int k = 1; k <= 25; ++k) {
    // Apart in x: no two of them meet.
    const std::string x = std::to_string(k), y = std::to_string(10 * k);
    twentyFive.push_back(" " + x + " " + y + " " + x + ".5 " + std::to_string(10 * k + 1));
    if (k <= 20) firstTwenty.push_back(twentyFive.back());
  }
  std::vector<std::string> seventh, seventhRecords;
  for (int k = 1; k <= 6; ++k) {
    // Vertical, left of segment 7: stored with its end points in reverse order.
    const std::string x = std::to_string(k);
    seventh.push_back(" -" + x + " 1 -" + x + " 2");
    seventhRecords.push_back("-" + x + " 2-" + x + " 1");
  }
  seventh.push_back(" .5 100 12345678 .01234567");
  seventhRecords.push_back(" .5 100 1.234568E+07 1.234567E-02");

  const Case cases[] = {
      {"no segment lines", {"header", "-1 2 3 4", "", "x 0 0 1 1"}, {}},
      {"signs and a fraction", {" 1.5 -2 -3 .25"}, {"-3 .25 1.5-2"}},
      {"exponent forms at index 7", seventh, seventhRecords},
      {"25 segments", twentyFive, firstTwenty},
  };
  // Without segments: 42 lines, 329 bytes.
  const std::string zeros = plotFile({});
  ASSERT_EQ(zeros.size(), 329u);
  ASSERT_EQ(std::count(zeros.begin(), zeros.end(), '\n'), 42);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Files files = {{"KVN_TEMP.TXT", crlfLines(c.input)}};
    const BinaryResult r = runOn(files);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(r.errors, "");
    Files expected = files;
    expected["TEMP.TXT"] = plotFile(c.records);
    EXPECT_EQ(r.files, expected);
  }
}

TEST(WholeRun, ReplacesALongerPlotFile) {
  const std::string old = std::string(5000, 'x') + "\r\n";
  const BinaryResult r = runOn({{"KVN_TEMP.TXT", " 0 0 2 2\r\n"}, {"TEMP.TXT", old}});
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.files.at("TEMP.TXT"), plotFile({" 0 0 2 2"}));
}

// Cut segments as the plot file shows them, in table order.
TEST(WholeRun, CutsSegmentsWhereTheyMeet) {
  struct Case {
    const char* name;
    std::vector<std::string> input;
    std::vector<std::string> records;
  };
  const Case cases[] = {
      {"crossing", {" 0 0 2 2", " 0 2 2 0"}, {" 0 0 1 1", " 0 2 1 1", " 1 1 2 2", " 1 1 2 0"}},
      // The slopes are the nearest singles to 1/3 and -1/3; the point still rounds to (1.5, .5).
      {"crossing at a rounded point",
       {" 0 0 3 1", " 0 1 3 0"},
       {" 0 0 1.5 .5", " 0 1 1.5 .5", " 1.5 .5 3 1", " 1.5 .5 3 0"}},
      {"T-junction, the stem second",
       {" 0 0 4 0", " 2 3 2 0"},
       {" 0 0 2 0", " 2 0 2 3", " 2 0 4 0"}},
      {"T-junction, the stem first",
       {" 2 3 2 0", " 0 0 4 0"},
       {" 2 0 2 3", " 0 0 2 0", " 2 0 4 0"}},
      {"T-junction, the stem's foot last on its line",
       {" 4 0 0 0", " 2 0 2 3"},
       {" 0 0 2 0", " 2 3 2 0", " 2 0 4 0"}},
      {"three through one point",
       {" 0 0 2 2", " 0 2 2 0", " 1 2 1 0"},
       {" 0 0 1 1", " 0 2 1 1", " 1 0 1 1", " 1 1 2 2", " 1 1 2 0", " 1 1 1 2"}},
      {"a shared end point", {" 0 0 2 2", " 2 2 4 0"}, {" 0 0 2 2", " 2 2 4 0"}},
      {"overlapping horizontals", {" 0 0 2 0", " 1 0 3 0"}, {" 0 0 2 0", " 1 0 3 0"}},
      {"apart", {" 0 0 1 0", " 3 3 4 4"}, {" 0 0 1 0", " 3 3 4 4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BinaryResult r = runOn({{"KVN_TEMP.TXT", crlfLines(c.input)}});
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(r.errors, "");
    ASSERT_EQ(r.files.count("TEMP.TXT"), 1u);
    EXPECT_EQ(r.files.at("TEMP.TXT"), plotFile(c.records));
  }
}

TEST(WholeRun, SuccessfulRunWithCutsIsSilentOnTheConsole) {
  BinaryRun run;
  run.files = {{"KVN_TEMP.TXT", " 0 0 2 2\r\n 0 2 2 0\r\n"}};
  run.input = StandardInput::kTerminal;
  run.output = StandardOutput::kTerminal;
  run.timeout = std::chrono::milliseconds(5000);
  const BinaryResult r = runBinary(run);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.output, "");
  EXPECT_EQ(r.errors, "");
  EXPECT_TRUE(r.terminalSettingsKept);
  EXPECT_EQ(r.files.at("TEMP.TXT"), plotFile({" 0 0 1 1", " 0 2 1 1", " 1 1 2 2", " 1 1 2 0"}));
}

// An axis-parallel segment with integer end points, as the reader stores it.
struct GridSeg {
  long x1, y1, x2, y2;
  bool horizontal() const { return y1 == y2; }
};

// The cutting of horizontal and vertical segments with integer end points, in exact integer
// arithmetic: every pair in the order of the pass, the table growing as pieces are appended.
std::vector<GridSeg> cutGridExactly(std::vector<GridSeg> table) {
  auto between = [](long v, long a, long b) { return std::min(a, b) <= v && v <= std::max(a, b); };
  auto cut = [&table](std::size_t k, long x, long y) {
    table.push_back({x, y, table[k].x2, table[k].y2});
    table[k].x2 = x;
    table[k].y2 = y;
  };
  for (std::size_t i = 0; i + 1 < table.size(); ++i) {
    for (std::size_t j = i + 1; j < table.size(); ++j) {
      const GridSeg a = table[i], b = table[j];
      if (a.horizontal() == b.horizontal()) continue;  // parallel ones never meet
      const GridSeg& h = a.horizontal() ? a : b;
      const GridSeg& v = a.horizontal() ? b : a;
      if (!between(v.x1, h.x1, h.x2) || !between(h.y1, v.y1, v.y2)) continue;
      if ((a.x1 == b.x1 && a.y1 == b.y1) || (a.x1 == b.x2 && a.y1 == b.y2) ||
          (a.x2 == b.x1 && a.y2 == b.y1) || (a.x2 == b.x2 && a.y2 == b.y2)) {
        continue;  // a shared end point
      }
      const long x = v.x1, y = h.y1;
      const bool endOfB = (x == b.x1 && y == b.y1) || (x == b.x2 && y == b.y2);
      const bool endOfA = (x == a.x1 && y == a.y1) || (x == a.x2 && y == a.y2);
      if (endOfB) {
        cut(i, x, y);
      } else if (endOfA) {
        cut(j, x, y);
      } else {
        cut(i, x, y);
        cut(j, x, y);
      }
    }
  }
  return table;
}

// The line of an axis-parallel segment from (x1, y1) to (x2, y2).
std::string segmentLine(long x1, long y1, long x2, long y2) {
  return " " + std::to_string(x1) + " " + std::to_string(y1) + " " + std::to_string(x2) + " " +
         std::to_string(y2);
}

// 40 horizontals and 40 verticals, taken in turn, on odd lines in shuffled orders, with uneven
// ends: some ends lie on other segments (T-junctions), some are written last on their line.
// Well over 3000 pieces.
TEST(WholeRun, GridOfMoreThan3000PiecesAgreesWithAnExactModel) {
  std::vector<std::string> lines;
  std::vector<GridSeg> stored;
  for (long k = 0; k < 40; ++k) {
    const long y = 2 * ((17 * k) % 40) + 1, left = k % 7, right = 80 - k % 3;
    lines.push_back(k % 2 == 0 ? segmentLine(left, y, right, y) : segmentLine(right, y, left, y));
    stored.push_back({left, y, right, y});

    const long x = 2 * ((13 * k) % 40) + 1, low = k % 4, high = 81 + k % 2;
    // A vertical segment is stored with its end points in the reverse of their order on the line.
    if (k % 3 == 0) {
      lines.push_back(segmentLine(x, low, x, high));
      stored.push_back({x, high, x, low});
    } else {
      lines.push_back(segmentLine(x, high, x, low));
      stored.push_back({x, low, x, high});
    }
  }
  const std::vector<GridSeg> pieces = cutGridExactly(stored);
  ASSERT_GT(pieces.size(), 3000u);
  std::vector<std::string> records;
  for (std::size_t k = 0; k < 20; ++k) {
    const GridSeg& s = pieces[k];
    records.push_back(segmentLine(s.x1, s.y1, s.x2, s.y2));
  }

  BinaryRun run;
  run.files = {{"KVN_TEMP.TXT", crlfLines(lines)}};
  const BinaryResult r = runBinary(run);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.output, "");
  EXPECT_EQ(r.errors, "");
  ASSERT_EQ(r.files.count("TEMP.TXT"), 1u);
  EXPECT_EQ(r.files.at("TEMP.TXT"), plotFile(records));
}

// A stop while reading or cutting: the report alone on the standard output, the error number
// as exit status, and the plot file as it was (or still absent).
TEST(WholeRun, StopBeforeWritingLeavesThePlotFileAsItWas) {
  struct Case {
    const char* name;
    std::vector<std::string> input;
    int error;
    const char* message;
    const char* address;  // a pattern for the address digits
    bool oldPlotFile;
  };
  const Case cases[] = {
      // The third field has no blank after it: the length of x2's text is negative.
      {"short segment line",
       {" 0 0 2 2", " 0 2 2 0", " 1 2 3"},
       5,
       "引数が許される範囲ではありません(ERR=5)",
       "0210:0003",
       true},
      // A hex or octal field of 2^32 or more is 0, but its type suffix is tested on the
      // digits' value: above FFFF for "%", from 2^31 on for "&".
      {"hex field of 2^32 with %",
       {" 0 0 2 2", " &H100000000% 2 2 0"},
       13,
       "変数,式の型が一致しません(ERR=13)",
       "0220:0004",
       false},
      {"hex field of 2^32 with &",
       {" 0 0 2 2", " 0 2 2 &h100000000&"},
       13,
       "変数,式の型が一致しません(ERR=13)",
       "0220:0004",
       true},
      {"octal field of 2^32 with %",
       {" 0 0 2 2", " 0 &O40000000000% 2 0"},
       13,
       "変数,式の型が一致しません(ERR=13)",
       "0220:0004",
       false},
      // Equal slopes: the crossing point's x divides 0 by 0.
      {"overlapping diagonals",
       {" 0 0 2 2", " 1 1 3 3"},
       11,
       "0 で除算しました(ERR=11)",
       "0320:0005",
       true},
      // Each cut point misses the ends it should hit by rounding, so the pieces are cut again
      // and again until the table has no slot left; a piece's append is what stops.
      {"endless cutting",
       {" -0.4 2.8 1.1 1.3", " -0.9 2.8 2.1 1.3", " -1.9 2.3 2.1 2.3"},
       6,
       "計算結果がオーバーフローしました(ERR=6)",
       "0340:000[12]",
       false},
  };
  const std::string old = "hd\r\nlc 1\r\n old plot\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BinaryRun run;
    run.files = {{"KVN_TEMP.TXT", crlfLines(c.input)}};
    if (c.oldPlotFile) run.files["TEMP.TXT"] = old;
    run.timeout = std::chrono::milliseconds(5000);
    const BinaryResult r = runBinary(run);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitStatus, c.error);
    EXPECT_EQ(r.errors, "");
    EXPECT_EQ(r.files, run.files);
    const std::string head = "\r\n" + shiftJis(c.message) + "\r\nmodule=MERIDOT  at address ";
    ASSERT_GE(r.output.size(), head.size());
    EXPECT_EQ(r.output.substr(0, head.size()), head);
    EXPECT_TRUE(
        std::regex_match(r.output.substr(head.size()), std::regex(std::string(c.address) + "\r\n")))
        << r.output.substr(head.size());
  }
}

// No segment file: the report of error 53, then the prompt only when both standard handles
// are the terminal.
TEST(WholeRunConsole, PromptOnlyWhenInputAndOutputAreTheTerminal) {
  struct Case {
    const char* name;
    StandardInput input;
    StandardOutput output;
    bool prompt;
  };
  const Case cases[] = {
      {"both on the terminal", StandardInput::kTerminal, StandardOutput::kTerminal, true},
      {"input from /dev/null", StandardInput::kNull, StandardOutput::kTerminal, false},
      {"input from a file", StandardInput::kFile, StandardOutput::kTerminal, false},
      {"output to a pipe", StandardInput::kTerminal, StandardOutput::kPipe, false},
      {"output to a file", StandardInput::kTerminal, StandardOutput::kFile, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BinaryRun run;
    run.input = c.input;
    run.inputBytes = "typed ahead\r\n";
    run.output = c.output;
    if (c.prompt) run.keys = {{.after = prompt(), .whenReadingKey = true, .keys = "k"}};
    run.timeout = std::chrono::milliseconds(5000);
    const BinaryResult r = runBinary(run);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitStatus, 53);
    // The key is read without echo; the line end follows it.
    EXPECT_EQ(r.output, c.prompt ? reportOf53() + "\r\n" + prompt() + "\r\n" : reportOf53());
    EXPECT_EQ(r.errors, "");
    EXPECT_EQ(r.keyStepsDone, run.keys.size());
    EXPECT_TRUE(r.terminalSettingsKept);
    EXPECT_EQ(r.files, Files{});
  }
}

// A key typed before the prompt is dropped: the program still waits, in its key read.
TEST(WholeRunConsole, WaitsForAKeyTypedAfterThePrompt) {
  BinaryRun run;
  run.input = StandardInput::kTerminal;
  run.output = StandardOutput::kTerminal;
  run.terminalEcho = false;  // the early key is not shown
  run.keys = {{.after = "", .whenReadingKey = false, .keys = "x"},
              {.after = prompt(), .whenReadingKey = true, .keys = ""}};
  run.timeout = std::chrono::milliseconds(800);
  const BinaryResult r = runBinary(run);
  EXPECT_EQ(r.keyStepsDone, 2u);
  EXPECT_TRUE(r.timedOut);
  EXPECT_EQ(r.output, reportOf53() + "\r\n" + prompt());
}

}  // namespace
}  // namespace meridot::testing
