// meridot-svg as a program: reads the input of the directory as meridot does, draws, writes
// no file.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "binary_run.h"
#include "driver/error_report.h"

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

// The picture in the README is what the program draws of the sample input; regenerate it
// (see the README) when the drawing changes.
TEST(MeridotSvg, DrawsTheSampleAsCommittedAndWritesNoFile) {
  const std::string input = sourceFile("examples/KVN_TEMP.TXT");
  const std::string picture = sourceFile("doc/example.svg");
  ASSERT_FALSE(input.empty());
  ASSERT_FALSE(picture.empty());
  BinaryRun run;
  run.command = {MERIDOT_SVG_BINARY};
  run.files = {{"KVN_TEMP.TXT", input}};
  const BinaryResult r = runBinary(run);
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.errors, "");
  EXPECT_TRUE(r.output == picture) << "doc/example.svg differs from the program's drawing";
  EXPECT_EQ(r.files, run.files);
}

struct FailureCase {
  std::string name;
  std::map<std::string, std::string> files;
  ErrorNumber error;
};

// A failure ends the run as in meridot: the report instead of the picture, the error number
// as the exit status.
TEST(MeridotSvg, FailureGivesTheReportAndTheErrorNumber) {
  const std::vector<FailureCase> cases = {
      {"no input", {}, 53},
      {"three fields", {{"KVN_TEMP.TXT", " 0 0 1 1\r\n 1 2 3\r\n"}}, 5},
      {"overflow in the pass", {{"KVN_TEMP.TXT", " 0 0 1E30 1E30\r\n 0 1E30 1E30 0\r\n"}}, 6},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    BinaryRun run;
    run.command = {MERIDOT_SVG_BINARY};
    run.files = c.files;
    const BinaryResult r = runBinary(run);
    EXPECT_EQ(r.exitStatus, c.error);
    const std::string opening = "\r\n" + std::string(errorMessage(c.error)) + "\r\n";
    EXPECT_EQ(r.output.substr(0, opening.size()), opening);
    EXPECT_EQ(r.output.find("<svg"), std::string::npos);
    EXPECT_EQ(r.files, c.files);
  }
}

}  // namespace
}  // namespace meridot
