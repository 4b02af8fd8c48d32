#include "host/console_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "binary_run.h"
#include "driver/error_report.h"
#include "frame/code_location.h"

namespace meridot {
namespace {

using testing::BinaryResult;
using testing::BinaryRun;
using testing::runBinary;
using testing::StandardInput;
using testing::StandardOutput;

// The report of error 53 and the key prompt as a UTF-8 terminal must show them.
const std::string kReportOf53Utf8 =
    "\r\n"
    "ファイルが見つかりません(ERR=53)\r\n"
    "module=MERIDOT  at address 0200:0004\r\n";
const std::string kPromptUtf8 = "何かキーを押してください";

std::string reportOf53() { return errorReport(53, CodeLocation{0x0200, 0x0004}); }

TEST(ConsoleText, ShiftJisTextsBecomeUtf8) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {reportOf53(), kReportOf53Utf8},
      {std::string(kKeyPrompt), kPromptUtf8},
      {std::string(kVersionMessage), "MS-DOS 2.10 以降が必要です"},
      // The half-width middle dot of messages 52 and 70 is the single byte A5.
      {std::string(errorMessage(52)), "ファイル名･ファイル番号が不適切です(ERR=52)"},
      // Plain ASCII stays as it is, backslash and tilde included, and so do the line ends.
      {"a\\b~c 0200:0004\r\n", "a\\b~c 0200:0004\r\n"},
      {"", ""},
  };
  for (const auto& [shiftJis, utf8] : cases) {
    SCOPED_TRACE(utf8);
    EXPECT_EQ(shiftJisToUtf8(shiftJis), utf8);
  }
}

TEST(ConsoleText, BytesThatAreNoShiftJisAreNotConverted) {
  for (const std::string bytes : {"\x82", "ok \x82\x20", "\xFD", "\x89\xBD\x82"}) {
    SCOPED_TRACE(bytes);
    EXPECT_EQ(shiftJisToUtf8(bytes), std::nullopt);
    // Such bytes reach the terminal as the program wrote them.
    EXPECT_EQ(consoleText(bytes, true, "UTF-8"), bytes);
  }
}

TEST(ConsoleText, ConvertedOnlyForATerminalOfAUtf8Locale) {
  struct Case {
    bool terminal;
    const char* codeset;
    bool converted;
  };
  const Case cases[] = {
      {true, "UTF-8", true},           {true, "utf8", true},
      {true, "Utf-8", true},           {false, "UTF-8", false},
      {true, "ANSI_X3.4-1968", false}, {true, "EUC-JP", false},
      {true, "SHIFT_JIS", false},      {true, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.codeset) + (c.terminal ? " terminal" : " no terminal"));
    EXPECT_EQ(consoleTakesUtf8(c.terminal, c.codeset), c.converted);
    EXPECT_EQ(consoleText(std::string(kKeyPrompt), c.terminal, c.codeset),
              c.converted ? kPromptUtf8 : std::string(kKeyPrompt));
  }
}

// The locale is the environment's (LC_ALL before LC_CTYPE before LANG); the process's own
// character-type locale is left as it was.
TEST(ConsoleText, CodesetIsTheEnvironmentsLocale) {
  struct Case {
    std::map<std::string, std::string> variables;
    std::string codeset;
  };
  const std::vector<Case> cases = {
      {{}, "ANSI_X3.4-1968"},
      {{{"LANG", "C.UTF-8"}}, "UTF-8"},
      {{{"LC_CTYPE", "C.UTF-8"}}, "UTF-8"},
      {{{"LANG", "C.UTF-8"}, {"LC_ALL", "C"}}, "ANSI_X3.4-1968"},
      {{{"LANG", "C"}, {"LC_CTYPE", "C.UTF-8"}}, "UTF-8"},
      // A locale that is not installed is the C locale.
      {{{"LANG", "xx_XX.UTF-8"}}, "ANSI_X3.4-1968"},
  };
  const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  std::map<std::string, std::optional<std::string>> saved;
  for (const char* name : names) {
    const char* value = std::getenv(name);
    saved[name] = value ? std::optional<std::string>(value) : std::nullopt;
  }
  const std::string before = std::setlocale(LC_CTYPE, nullptr);
  for (const Case& c : cases) {
    for (const char* name : names) ::unsetenv(name);
    for (const auto& [name, value] : c.variables) ::setenv(name.c_str(), value.c_str(), 1);
    SCOPED_TRACE(c.codeset);
    EXPECT_EQ(environmentCodeset(), c.codeset);
    EXPECT_EQ(std::string(std::setlocale(LC_CTYPE, nullptr)), before);
  }
  for (const auto& [name, value] : saved) {
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
}

// The built program with no KVN_TEMP.TXT: error 53, on a terminal with the key prompt.
BinaryResult runWithoutInput(StandardInput input, StandardOutput output,
                             std::map<std::string, std::string> environment) {
  BinaryRun run;
  run.input = input;
  run.output = output;
  run.environment = std::move(environment);
  if (input == StandardInput::kTerminal && output == StandardOutput::kTerminal) {
    run.keys = {{.after = "", .whenReadingKey = true, .keys = "k"}};
  }
  run.timeout = std::chrono::milliseconds(5000);
  return runBinary(run);
}

TEST(ConsoleText, TheProgramOnAUtf8TerminalShowsItsReportInUtf8) {
  for (const auto& environment : std::vector<std::map<std::string, std::string>>{
           {{"LANG", "C.UTF-8"}}, {{"LC_ALL", "C.UTF-8"}, {"LANG", "C"}}}) {
    SCOPED_TRACE(environment.begin()->first);
    const BinaryResult r =
        runWithoutInput(StandardInput::kTerminal, StandardOutput::kTerminal, environment);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitStatus, 53);
    EXPECT_EQ(r.output, kReportOf53Utf8 + "\r\n" + kPromptUtf8 + "\r\n");
    EXPECT_EQ(r.keyStepsDone, 1u);
    EXPECT_TRUE(r.terminalSettingsKept);
  }
  // Without the key prompt (the input is no terminal), the report alone.
  const BinaryResult r =
      runWithoutInput(StandardInput::kNull, StandardOutput::kTerminal, {{"LANG", "C.UTF-8"}});
  EXPECT_EQ(r.exitStatus, 53);
  EXPECT_EQ(r.output, kReportOf53Utf8);
}

// A terminal of another locale, a pipe and a file get the program's Shift-JIS bytes.
TEST(ConsoleText, EverywhereElseTheProgramsBytesAreKept) {
  struct Case {
    const char* name;
    StandardInput input;
    StandardOutput output;
    std::map<std::string, std::string> environment;
    bool prompt;
  };
  const std::vector<Case> cases = {
      {"C locale terminal", StandardInput::kTerminal, StandardOutput::kTerminal, {}, true},
      {"LC_ALL=C over LANG",
       StandardInput::kTerminal,
       StandardOutput::kTerminal,
       {{"LANG", "C.UTF-8"}, {"LC_ALL", "C"}},
       true},
      {"locale not installed",
       StandardInput::kTerminal,
       StandardOutput::kTerminal,
       {{"LANG", "xx_XX.UTF-8"}},
       true},
      {"UTF-8 locale, pipe",
       StandardInput::kTerminal,
       StandardOutput::kPipe,
       {{"LANG", "C.UTF-8"}},
       false},
      {"UTF-8 locale, file",
       StandardInput::kNull,
       StandardOutput::kFile,
       {{"LC_ALL", "C.UTF-8"}},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BinaryResult r = runWithoutInput(c.input, c.output, c.environment);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitStatus, 53);
    EXPECT_EQ(r.output,
              c.prompt ? reportOf53() + "\r\n" + std::string(kKeyPrompt) + "\r\n" : reportOf53());
  }
}

}  // namespace
}  // namespace meridot
