// meridot-svg as a program: reads its segment file as meridot does, writes the picture or the
// export where it is told, writes no plot file, and reports a failure as one line on the
// standard error.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "binary_run.h"

namespace meridot {
namespace {

using testing::BinaryResult;
using testing::BinaryRun;
using testing::runBinary;

std::string sourceFile(const std::string& name) {
  std::ifstream in(std::string(MERIDOT_SOURCE_DIR) + "/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

BinaryResult runSvg(std::vector<std::string> args, std::map<std::string, std::string> files) {
  BinaryRun run;
  run.command = {MERIDOT_SVG_BINARY};
  run.command.insert(run.command.end(), args.begin(), args.end());
  run.files = std::move(files);
  return runBinary(run);
}

// The picture in the README is what the program draws of the sample input; regenerate it
// (see the README) when the drawing changes.
TEST(MeridotSvg, DrawsTheSampleAsCommittedAndWritesNoFile) {
  const std::string input = sourceFile("examples/KVN_TEMP.TXT");
  const std::string picture = sourceFile("doc/example.svg");
  ASSERT_FALSE(input.empty());
  ASSERT_FALSE(picture.empty());
  const std::map<std::string, std::string> files = {{"KVN_TEMP.TXT", input}};
  const BinaryResult r = runSvg({}, files);
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.errors, "");
  EXPECT_TRUE(r.output == picture) << "doc/example.svg differs from the program's drawing";
  EXPECT_EQ(r.files, files);
}

// Each format on the standard output, the same bytes through -o, the segment file named by a
// path argument.
TEST(MeridotSvg, WritesEachFormatToStandardOutputOrTheFileOfDashO) {
  const std::string input = sourceFile("examples/KVN_TEMP.TXT");
  struct Case {
    std::string format;
    std::string start;
  };
  const std::vector<Case> cases = {
      {"svg", "<?xml"},
      {"wkt", "MULTILINESTRING ((0 0, 2 1),\n"},
      {"geojson", "{\"type\": \"FeatureCollection\""},
      {"csv", "entry,cycle,in_plot_file,x1,y1,x2,y2\n1,1,true,0,0,2,1\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    const BinaryResult out = runSvg({"--format=" + c.format}, {{"KVN_TEMP.TXT", input}});
    EXPECT_EQ(out.exitStatus, 0);
    EXPECT_EQ(out.errors, "");
    EXPECT_EQ(out.output.substr(0, c.start.size()), c.start);

    // The segment file elsewhere, by its path; the output into a file that exists, longer
    // than the new content.
    const BinaryResult file =
        runSvg({"-o", "result", "--format", c.format, "data/segments.txt"},
               {{"data/segments.txt", input}, {"result", std::string(100000, 'x')}});
    EXPECT_EQ(file.exitStatus, 0);
    EXPECT_EQ(file.errors, "");
    EXPECT_EQ(file.output, "");
    ASSERT_TRUE(file.files.contains("result"));
    if (c.format == "svg") {
      // The first panel's title names the file read.
      EXPECT_NE(file.files.at("result").find("data/segments.txt: 6 segments read"),
                std::string::npos);
    } else {
      EXPECT_EQ(file.files.at("result"), out.output);
    }
    EXPECT_FALSE(file.files.contains("TEMP.TXT"));
  }
  const nlohmann::json pieces =
      nlohmann::json::parse(runSvg({"--format=geojson"}, {{"KVN_TEMP.TXT", input}}).output);
  EXPECT_EQ(pieces.at("features").size(), 24u);
}

struct FailureCase {
  std::string name;
  std::vector<std::string> args;
  std::map<std::string, std::string> files;
  int status;
  std::string errors;
  std::string directory = {};  // made in the run's directory before it starts
};

// A failure: nothing on the standard output, one line on the standard error, meridot's error
// number as the exit status, and every file as it was (an existing output file included). A
// wrong command line: status 1 and a pointer to --help.
TEST(MeridotSvg, AFailureIsOneLineOnStandardErrorAndNothingElse) {
  const std::string kTry = "Try 'meridot-svg --help' for more information.\n";
  const std::vector<FailureCase> cases = {
      {"no input", {}, {}, 53, "meridot-svg: error 53: KVN_TEMP.TXT not found\n"},
      {"no input of that name",
       {"-o", "out.svg", "mine.txt"},
       {{"KVN_TEMP.TXT", " 0 0 1 1\r\n"}, {"out.svg", "old"}},
       53,
       "meridot-svg: error 53: mine.txt not found\n"},
      {"no such directory",
       {"nowhere/in.txt"},
       {},
       76,
       "meridot-svg: error 76: nowhere/in.txt: path not found\n"},
      {"three fields",
       {},
       {{"KVN_TEMP.TXT", " 0 0 1 1\r\n 1 2 3\r\n"}},
       5,
       "meridot-svg: error 5: KVN_TEMP.TXT: argument out of range: a segment line with fewer "
       "than four fields, or a line of 32767 bytes or more\n"},
      {"overflow in the pass",
       {"--format=csv", "-o", "out.csv"},
       {{"KVN_TEMP.TXT", " 0 0 1E30 1E30\r\n 0 1E30 1E30 0\r\n"}, {"out.csv", "old"}},
       6,
       "meridot-svg: error 6: overflow: a value beyond the single-precision range, or more "
       "than 32767 segments\n"},
      {"an output file that is a directory",
       {"-o", "out"},
       {{"KVN_TEMP.TXT", " 0 0 1 1\r\n"}},
       75,
       "meridot-svg: error 75: out: access denied\n",
       "out"},
      {"an unknown format",
       {"--format=png"},
       {{"KVN_TEMP.TXT", " 0 0 1 1\r\n"}},
       1,
       "meridot-svg: unknown format 'png' (svg, wkt, geojson or csv)\n" + kTry},
      {"two segment files",
       {"a.txt", "b.txt"},
       {},
       1,
       "meridot-svg: more than one segment file: 'a.txt' and 'b.txt'\n" + kTry},
      {"-o without a name", {"-o"}, {}, 1, "meridot-svg: option '-o' needs a file name\n" + kTry},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    BinaryRun run;
    run.command = {MERIDOT_SVG_BINARY};
    run.command.insert(run.command.end(), c.args.begin(), c.args.end());
    run.files = c.files;
    if (!c.directory.empty()) {
      run.prepare = [&](const std::filesystem::path& dir) {
        std::filesystem::create_directory(dir / c.directory);
      };
    }
    const BinaryResult r = runBinary(run);
    EXPECT_EQ(r.exitStatus, c.status);
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(r.errors, c.errors);
    EXPECT_EQ(r.files, c.files);
  }
}

// On a terminal the companion does not wait for a key after a failure, and shows nothing on
// its standard output.
TEST(MeridotSvg, AFailureAtATerminalWaitsForNoKey) {
  BinaryRun run;
  run.command = {MERIDOT_SVG_BINARY};
  run.input = testing::StandardInput::kTerminal;
  run.output = testing::StandardOutput::kTerminal;
  run.timeout = std::chrono::milliseconds(5000);
  const BinaryResult r = runBinary(run);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitStatus, 53);
  EXPECT_EQ(r.output, "");
  EXPECT_EQ(r.errors, "meridot-svg: error 53: KVN_TEMP.TXT not found\n");
  EXPECT_TRUE(r.terminalSettingsKept);
}

}  // namespace
}  // namespace meridot
