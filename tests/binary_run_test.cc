// The end-to-end helper: the built program on an empty directory, and the helper's own
// plumbing (files, standard handles, typed keys, timeout) on small shell commands.
#include "binary_run.h"

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <string>

namespace meridot::testing {
namespace {

using Files = std::map<std::string, std::string>;

// The program as it stands: the driver runs the split pass only, so an empty directory is a
// successful run that writes nothing and creates no file.
TEST(BinaryRun, ProgramOnAnEmptyDirectoryEndsQuietly) {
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
    run.input = c.input;
    run.output = c.output;
    const BinaryResult r = runBinary(run);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(r.errors, "");
    EXPECT_EQ(r.files, Files{});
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
