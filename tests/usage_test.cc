#include "driver/usage.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "binary_run.h"
#include "program_fixture.h"

namespace meridot {
namespace {

using testing::BinaryResult;
using testing::BinaryRun;
using testing::runBinary;

std::string sampleInput() {
  std::ifstream in(std::string(MERIDOT_SOURCE_DIR) + "/examples/KVN_TEMP.TXT", std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A run in a directory holding the sample input.
BinaryResult runOnSample(std::vector<std::string> command) {
  BinaryRun run;
  run.files = {{"KVN_TEMP.TXT", sampleInput()}};
  run.command = std::move(command);
  return runBinary(run);
}

struct AnswerCase {
  std::vector<std::string> command;
  std::string expected;
};

TEST(CommandLine, HelpAndVersionAnswerOnStandardOutputAndTouchNoFile) {
  const std::string version = MERIDOT_VERSION;
  const std::vector<AnswerCase> cases = {
      {{MERIDOT_BINARY, "--help"}, std::string(helpText(Tool::kMeridot))},
      {{MERIDOT_BINARY, "--version"}, "meridot " + version + "\n"},
      {{MERIDOT_BINARY, "extra", "--version", "--help"}, "meridot " + version + "\n"},
      {{MERIDOT_BINARY, "-x", "--help", "--version"}, std::string(helpText(Tool::kMeridot))},
      {{MERIDOT_SVG_BINARY, "--help"}, std::string(helpText(Tool::kMeridotSvg))},
      {{MERIDOT_SVG_BINARY, "--version"}, "meridot-svg " + version + "\n"},
  };
  ASSERT_FALSE(sampleInput().empty());
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.command[0] + " " + c.command[1]);
    const BinaryResult r = runOnSample(c.command);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.output, c.expected);
    EXPECT_EQ(r.errors, "");
    // A run that went on would have written TEMP.TXT beside the input.
    EXPECT_EQ(r.files, (std::map<std::string, std::string>{{"KVN_TEMP.TXT", sampleInput()}}));
  }
  EXPECT_TRUE(std::regex_match(version, std::regex("[0-9]+\\.[0-9]+\\.[0-9]+"))) << version;
}

TEST(CommandLine, OtherArgumentsAreIgnored) {
  const BinaryResult plain = runOnSample({MERIDOT_BINARY});
  const BinaryResult withArguments =
      runOnSample({MERIDOT_BINARY, "-h", "--helpme", "-", "KVN_TEMP.TXT"});
  EXPECT_EQ(plain.exitStatus, 0);
  EXPECT_TRUE(plain.files.contains("TEMP.TXT"));
  EXPECT_EQ(withArguments.exitStatus, plain.exitStatus);
  EXPECT_EQ(withArguments.output, plain.output);
  EXPECT_EQ(withArguments.files, plain.files);
}

TEST(CommandLine, RequestIsTheFirstOfHelpAndVersion) {
  const std::vector<std::pair<std::vector<const char*>, CommandLineRequest>> cases = {
      {{"meridot"}, CommandLineRequest::kRun},
      {{"meridot", "--help"}, CommandLineRequest::kHelp},
      {{"meridot", "--version"}, CommandLineRequest::kVersion},
      {{"meridot", "--version", "--help"}, CommandLineRequest::kVersion},
      {{"meridot", "a", "--help", "--version"}, CommandLineRequest::kHelp},
      {{"meridot", "-h", "-V", "--help=x", "--Version", "help"}, CommandLineRequest::kRun},
      // The program's own name is not an argument.
      {{"--help"}, CommandLineRequest::kRun},
  };
  for (const auto& [argv, request] : cases) {
    EXPECT_EQ(commandLineRequest(static_cast<int>(argv.size()), argv.data()), request)
        << argv.size() << " " << argv.back();
  }
}

TEST(CommandLine, AnswerGoesThroughTheHost) {
  for (Tool tool : {Tool::kMeridot, Tool::kMeridotSvg}) {
    for (CommandLineRequest request : {CommandLineRequest::kHelp, CommandLineRequest::kVersion}) {
      testing::FakeRun run;
      EXPECT_EQ(run.exitStatusOf([&] { answerCommandLine(run.host, tool, request); }), 0);
      EXPECT_EQ(run.host.console, request == CommandLineRequest::kHelp ? std::string(helpText(tool))
                                                                       : versionText(tool));
      EXPECT_TRUE(run.host.files.empty());
    }
    testing::FakeRun run;
    EXPECT_EQ(
        run.exitStatusOf([&] { answerCommandLine(run.host, tool, CommandLineRequest::kRun); }),
        std::nullopt);
    EXPECT_EQ(run.host.console, "");
  }
}

// The usage texts go to terminals of 80 columns, without wrapping: plain ASCII lines ended by LF.
// Each names what it reads and where to read more.
TEST(CommandLine, HelpTextsArePlainAsciiLinesForATerminal) {
  for (Tool tool : {Tool::kMeridot, Tool::kMeridotSvg}) {
    const std::string_view text = helpText(tool);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    std::size_t column = 0;
    for (char c : text) {
      EXPECT_TRUE(c == '\n' || (c >= 32 && c < 127)) << static_cast<int>(c);
      column = c == '\n' ? 0 : column + 1;
      EXPECT_LE(column, 79u);
    }
    EXPECT_NE(text.find("KVN_TEMP.TXT"), std::string_view::npos);
    EXPECT_NE(text.find("man meridot"), std::string_view::npos);
    EXPECT_NE(text.find("Exit status"), std::string_view::npos);
  }
  EXPECT_NE(helpText(Tool::kMeridot).find("TEMP.TXT in the"), std::string_view::npos);
}

}  // namespace
}  // namespace meridot
