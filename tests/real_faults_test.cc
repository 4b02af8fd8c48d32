// The built program against faults that Linux itself makes: signals while the key is awaited,
// links and special files in place of TEMP.TXT, a file-size limit, closed standard handles,
// permissions refused to an unprivileged user, full and read-only file systems. Each run is in
// a fresh directory (binary_run.h); whatever a test mounts or changes there is undone after.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "binary_run.h"
#include "shift_jis.h"

namespace meridot::testing {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

const std::string kInput = " 0 0 2 2\r\n 0 2 2 0\r\n";

std::string report(int error, std::string_view utf8Message, std::string_view address) {
  return "\r\n" + shiftJis(utf8Message) + "(ERR=" + std::to_string(error) +
         ")\r\nmodule=MERIDOT  at address " + std::string(address) + "\r\n";
}

std::string prompt() { return "\r\n" + shiftJis("何かキーを押してください"); }

// --- Signals while the key is awaited ----------------------------------------------------

// A signal sent while the program waits for the key ends it as the signal does, and the
// terminal has its settings back: echo, line mode and the signal keys on again.
TEST(RealFaults, SignalAtTheKeyPromptEndsTheRunWithTheTerminalRestored) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2}) {
    SCOPED_TRACE(::strsignal(signal));
    BinaryRun run;  // no KVN_TEMP.TXT: error 53, report, prompt, key read
    run.input = StandardInput::kTerminal;
    run.output = StandardOutput::kTerminal;
    run.keys = {{.after = prompt(), .whenReadingKey = true, .keys = "", .signal = signal}};
    const BinaryResult r = runBinary(run);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.keyStepsDone, 1u);
    EXPECT_EQ(r.signal, signal);
    EXPECT_EQ(r.output, report(53, "ファイルが見つかりません", "0200:0004") + prompt());
    EXPECT_TRUE(r.terminalSettingsKept);
    EXPECT_EQ(r.files, Files{});
  }
}

// --- A file-size limit, closed standard handles ------------------------------------------

// Twenty horizontal segments (they never meet): a plot file of more than one 512-byte block.
std::string twentyHorizontals() {
  std::string text;
  for (int k = 1; k <= 20; ++k) {
    text += " 1.125 " + std::to_string(k) + ".5 2.375 " + std::to_string(k) + ".5\r\n";
  }
  return text;
}

std::string plotOfTwentyHorizontals() {
  std::string text = "hd\r\n";
  for (int k = 1; k <= 20; ++k) {
    text += "lc " + std::to_string(k % 6) + "\r\n";
    text += " 1.125 " + std::to_string(k) + ".5 2.375 " + std::to_string(k) + ".5\r\n";
  }
  return text + "lc2\r\n";
}

// A write beyond the limit fails as on a full disk: report 61, and TEMP.TXT holds the blocks
// written before it.
TEST(RealFaults, FileSizeLimitIsADiskFull) {
  const std::string plot = plotOfTwentyHorizontals();
  ASSERT_GT(plot.size(), 512u);
  ASSERT_LT(plot.size(), 1024u);
  BinaryRun run;
  run.files = {{"KVN_TEMP.TXT", twentyHorizontals()}};
  run.fileSizeLimit = 512;
  const BinaryResult r = runBinary(run);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exitStatus, 61);
  // The second block is the rest, written when the file is closed.
  EXPECT_EQ(r.output, report(61, "ディスクに書き込むスペースがありません", "0410:0008"));
  EXPECT_EQ(r.files,
            (Files{{"KVN_TEMP.TXT", twentyHorizontals()}, {"TEMP.TXT", plot.substr(0, 512)}}));
}

// Without a standard output (or input) the run goes as usual; a report goes nowhere.
TEST(RealFaults, ClosedStandardHandles) {
  struct Case {
    const char* name;
    StandardInput input;
    StandardOutput output;
  };
  const Case cases[] = {{"output closed", StandardInput::kNull, StandardOutput::kClosed},
                        {"input closed", StandardInput::kClosed, StandardOutput::kPipe},
                        {"both closed", StandardInput::kClosed, StandardOutput::kClosed}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BinaryRun run;
    run.input = c.input;
    run.output = c.output;
    run.files = {{"KVN_TEMP.TXT", twentyHorizontals()}};
    BinaryResult r = runBinary(run);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(r.files, (Files{{"KVN_TEMP.TXT", twentyHorizontals()},
                              {"TEMP.TXT", plotOfTwentyHorizontals()}}));

    run.files = {{"KVN_TEMP.TXT", " 1 2 3\r\n"}};  // error 5 while reading
    r = runBinary(run);
    EXPECT_EQ(r.exitStatus, 5);
    EXPECT_EQ(r.files, (Files{{"KVN_TEMP.TXT", " 1 2 3\r\n"}}));
  }
}

// --- Devices and pipes in place of TEMP.TXT ----------------------------------------------

// Written as they are, without being cut: a link to the null device takes the plot file and
// stays a link; a named pipe's reader gets the plot file; a pipe nobody reads is refused at
// once (device unavailable) instead of waited on.
TEST(RealFaults, DeviceOrPipeAsThePlotFile) {
  const std::string input = twentyHorizontals();
  {
    BinaryRun run;
    run.files = {{"KVN_TEMP.TXT", input}};
    run.prepare = [](const fs::path& dir) { fs::create_symlink("/dev/null", dir / "TEMP.TXT"); };
    bool stillALink = false;
    run.cleanUp = [&](const fs::path& dir) { stillALink = fs::is_symlink(dir / "TEMP.TXT"); };
    const BinaryResult r = runBinary(run);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(r.files, (Files{{"KVN_TEMP.TXT", input}}));
    EXPECT_TRUE(stillALink);
  }
  {
    BinaryRun run;
    run.files = {{"KVN_TEMP.TXT", input}};
    int reader = -1;
    run.prepare = [&](const fs::path& dir) {
      ASSERT_EQ(::mkfifo((dir / "TEMP.TXT").c_str(), 0600), 0);
      reader = ::open((dir / "TEMP.TXT").c_str(), O_RDONLY | O_NONBLOCK);
    };
    std::string got;  // the pipe holds it all: the plot file is smaller than its buffer
    run.cleanUp = [&](const fs::path&) {
      char buffer[4096];
      ssize_t n;
      while ((n = ::read(reader, buffer, sizeof buffer)) > 0) got.append(buffer, n);
      ::close(reader);
    };
    const BinaryResult r = runBinary(run);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(got, plotOfTwentyHorizontals());
  }
  {
    BinaryRun run;
    run.files = {{"KVN_TEMP.TXT", input}};
    run.prepare = [](const fs::path& dir) {
      ASSERT_EQ(::mkfifo((dir / "TEMP.TXT").c_str(), 0600), 0);
    };
    run.timeout = std::chrono::milliseconds(3000);
    const BinaryResult r = runBinary(run);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitStatus, 68);
    EXPECT_EQ(r.output, report(68, "デバイスが準備されていません", "0410:0004"));
  }
}

}  // namespace
}  // namespace meridot::testing
