#include "frame/usage.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "program_fixture.h"

namespace meridot {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Every entry of a directory with its content.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::directory_iterator(dir)) {
    entries[entry.path().filename().string()] = readFile(entry.path());
  }
  return entries;
}

// A fresh directory holding the sample input, removed at the end of the test.
class SampleDirectory {
 public:
  SampleDirectory() {
    std::string pattern = (fs::temp_directory_path() / "meridot-usage-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
    fs::copy_file(fs::path(MERIDOT_SOURCE_DIR) / "examples" / "KVN_TEMP.TXT",
                  path_ / "KVN_TEMP.TXT");
  }
  ~SampleDirectory() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

struct BinaryRun {
  std::string standardOutput;
  int exitStatus = -1;
};

// Runs the program in `dir` with the arguments, standard input from /dev/null.
BinaryRun runIn(const fs::path& dir, const char* binary, const std::vector<std::string>& args) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipeEnds[1], STDOUT_FILENO);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    const int devNull = ::open("/dev/null", O_RDONLY);
    ::dup2(devNull, STDIN_FILENO);
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    std::vector<char*> argv{const_cast<char*>(binary)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(binary, argv.data());
    ::_exit(127);
  }
  ::close(pipeEnds[1]);
  BinaryRun run;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0) run.standardOutput.append(buffer, n);
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

struct AnswerCase {
  const char* binary;
  std::vector<std::string> args;
  std::string expected;
};

TEST(CommandLine, HelpAndVersionAnswerOnStandardOutputAndTouchNoFile) {
  const std::string version = MERIDOT_VERSION;
  const std::vector<AnswerCase> cases = {
      {MERIDOT_BINARY, {"--help"}, std::string(helpText(Tool::kMeridot))},
      {MERIDOT_BINARY, {"--version"}, "meridot " + version + "\n"},
      {MERIDOT_BINARY, {"extra", "--version", "--help"}, "meridot " + version + "\n"},
      {MERIDOT_BINARY, {"-x", "--help", "--version"}, std::string(helpText(Tool::kMeridot))},
      {MERIDOT_SVG_BINARY, {"--help"}, std::string(helpText(Tool::kMeridotSvg))},
      {MERIDOT_SVG_BINARY, {"--version"}, "meridot-svg " + version + "\n"},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(std::string(c.binary) + " " + c.args.front());
    SampleDirectory dir;
    const auto before = snapshot(dir.path());
    const BinaryRun run = runIn(dir.path(), c.binary, c.args);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.standardOutput, c.expected);
    // A run that went on would have written TEMP.TXT beside the input.
    EXPECT_EQ(snapshot(dir.path()), before);
  }
  EXPECT_TRUE(std::regex_match(version, std::regex("[0-9]+\\.[0-9]+\\.[0-9]+"))) << version;
}

TEST(CommandLine, OtherArgumentsAreIgnored) {
  SampleDirectory plain, withArguments;
  const BinaryRun expected = runIn(plain.path(), MERIDOT_BINARY, {});
  const BinaryRun run =
      runIn(withArguments.path(), MERIDOT_BINARY, {"-h", "--helpme", "-", "KVN_TEMP.TXT"});
  EXPECT_EQ(expected.exitStatus, 0);
  EXPECT_EQ(run.exitStatus, expected.exitStatus);
  EXPECT_EQ(run.standardOutput, expected.standardOutput);
  EXPECT_TRUE(snapshot(plain.path()).contains("TEMP.TXT"));
  EXPECT_EQ(snapshot(withArguments.path()), snapshot(plain.path()));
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

// The usage texts go to terminals of 80 columns, without wrapping: plain ASCII lines ended by LF. Each names
// what it reads and where to read more.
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
