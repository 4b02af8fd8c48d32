// The end-to-end helper: the built program on an empty directory, and the helper's own
// plumbing (files, standard handles, typed keys, timeout) on small shell commands.
#include "binary_run.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace meridot::testing {
namespace {

using Files = std::map<std::string, std::string>;

// A segment file without segments is a successful run that writes nothing to the console and
// leaves the plot file of twenty zero records.
TEST(BinaryRun, ProgramOnAnEmptySegmentFileEndsQuietly) {
  std::string plot = "hd\r\n";
  for (int k = 1; k <= 20; ++k) plot += "lc " + std::to_string(k % 6) + "\r\n 0 0 0 0\r\n";
  plot += "lc2\r\n";
  ASSERT_EQ(plot.size(), 329u);
  struct Case {
    const char* name;
    StandardInput input;
    StandardOutput output;
  };
  const Case cases[] = {
      {"redirected", StandardInput::kNull, StandardOutput::kPipe},
      {"output to a file", StandardInput::kNull, StandardOutput::kFile},
      {"console", StandardInput::kTerminal, StandardOutput::kTerminal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BinaryRun run;
    run.files = {{"KVN_TEMP.TXT", ""}};
    run.input = c.input;
    run.output = c.output;
    const BinaryResult r = runBinary(run);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(r.errors, "");
    EXPECT_EQ(r.files, (Files{{"KVN_TEMP.TXT", ""}, {"TEMP.TXT", plot}}));
    EXPECT_TRUE(r.terminalSettingsKept);
  }
}

TEST(BinaryRun, GivesFilesAndInputAndCollectsOutputStatusAndFiles) {
  BinaryRun run;
  run.command = {"/bin/sh", "-c",
                 "cat > copy.txt; printf 'a\\r\\nb'; printf oops >&2; rm gone.txt; exit 3"};
  run.files = {{"keep.txt", "kept\r\n"}, {"gone.txt", "x"}};
  run.input = StandardInput::kFile;
  run.inputBytes = std::string("in\0put\x1A", 7);
  for (const StandardOutput output : {StandardOutput::kPipe, StandardOutput::kFile}) {
    run.output = output;
    const BinaryResult r = runBinary(run);
    EXPECT_EQ(r.exitStatus, 3);
    EXPECT_EQ(r.output, "a\r\nb");
    EXPECT_EQ(r.errors, "oops");
    EXPECT_EQ(r.files, (Files{{"copy.txt", run.inputBytes}, {"keep.txt", "kept\r\n"}}));
  }
}

TEST(BinaryRun, TerminalPassesBytesUnchangedAndTypesKeysWhenReadingKeys) {
  BinaryRun run;
  run.input = StandardInput::kTerminal;
  run.output = StandardOutput::kTerminal;
  // Answers with the key it reads in single-key mode, then puts the terminal back.
  run.command = {"/bin/sh", "-c",
                 "test -t 0 && test -t 1 && printf 'ready>\\n'; stty -icanon -echo; "
                 "k=$(dd bs=1 count=1 2>/dev/null); stty icanon echo; printf '[%s]\\r\\n' \"$k\""};
  run.keys = {{.after = "ready>", .whenReadingKey = true, .keys = "q"}};
  const BinaryResult r = runBinary(run);
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.keyStepsDone, 1u);
  EXPECT_EQ(r.output, "ready>\n[q]\r\n");
  EXPECT_TRUE(r.terminalSettingsKept);
}

TEST(BinaryRun, ReportsSettingsLeftChangedAndEchoOfLineMode) {
  BinaryRun run;
  run.input = StandardInput::kTerminal;
  run.output = StandardOutput::kTerminal;
  run.command = {"/bin/sh", "-c", "printf 'name? '; read n; stty -echo; printf 'hi %s' \"$n\""};
  run.keys = {{.after = "name? ", .whenReadingKey = false, .keys = "bo\n"}};
  const BinaryResult r = runBinary(run);
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.output, "name? bo\nhi bo");  // the echo of the typed line, untranslated
  EXPECT_FALSE(r.terminalSettingsKept);
}

// prepare runs before the files are written and cleanUp after they were collected; closed
// handles are closed in the program; the file-size limit holds; a signal step signals.
TEST(BinaryRun, PreparesCleansUpClosesHandlesLimitsSizesAndSignals) {
  BinaryRun run;
  std::vector<std::string> seen;
  run.prepare = [&](const std::filesystem::path& dir) {
    seen.push_back("prepare, " + std::to_string(std::filesystem::is_empty(dir)));
    std::filesystem::create_symlink("given.txt", dir / "link.txt");
  };
  run.cleanUp = [&](const std::filesystem::path& dir) {
    seen.push_back("clean up, " + std::to_string(std::filesystem::exists(dir / "big.txt")));
  };
  run.files = {{"given.txt", "g"}};
  run.input = StandardInput::kClosed;
  run.output = StandardOutput::kClosed;
  run.fileSizeLimit = 3;
  run.command = {"/bin/sh", "-c",
                 "trap '' XFSZ; test -e /proc/$$/fd/0 && exit 5; test -e /proc/$$/fd/1 && exit 6; "
                 "printf 12345 > big.txt; exit 7"};
  const BinaryResult r = runBinary(run);
  EXPECT_EQ(r.exitStatus, 7);
  EXPECT_EQ(r.files, (Files{{"big.txt", "123"}, {"given.txt", "g"}, {"link.txt", "g"}}));
  EXPECT_EQ(seen, (std::vector<std::string>{"prepare, 1", "clean up, 1"}));

  BinaryRun signalled;
  signalled.input = StandardInput::kTerminal;
  signalled.output = StandardOutput::kTerminal;
  signalled.command = {"/bin/sh", "-c", "printf 'ready>'; exec sleep 20"};
  signalled.keys = {{.after = "ready>", .whenReadingKey = false, .keys = "", .signal = SIGUSR1}};
  const BinaryResult s = runBinary(signalled);
  EXPECT_FALSE(s.timedOut);
  EXPECT_EQ(s.signal, SIGUSR1);
}

TEST(BinaryRun, KillsARunThatOutlastsItsTimeout) {
  BinaryRun run;
  run.command = {"/bin/sh", "-c", "exec sleep 20"};
  run.timeout = std::chrono::milliseconds(200);
  const BinaryResult r = runBinary(run);
  EXPECT_TRUE(r.timedOut);
  EXPECT_EQ(r.exitStatus, -1);
  EXPECT_EQ(r.signal, SIGKILL);
}

}  // namespace
}  // namespace meridot::testing
