// The program's ends on the fake host: the stop's report, key wait, settings and exit status;
// the normal end; the version check of start-up; the sorting of critical disk failures.
#include "frame/fatal_stop.h"

#include <gtest/gtest.h>

#include <array>
#include <regex>
#include <string>
#include <vector>

#include "driver/error_report.h"
#include "driver/start_up.h"
#include "frame/file_refusal.h"
#include "number/single.h"
#include "output/output_file.h"
#include "program_fixture.h"
#include "shift_jis.h"

namespace meridot {
namespace {

using testing::FakeRun;
using testing::shiftJis;

const std::string kCrLf = "\r\n";

// The report as a user reads it, encoded here.
std::string report(std::string_view utf8Message, std::string_view address) {
  return kCrLf + shiftJis(utf8Message) + "\r\nmodule=MERIDOT  at address " + std::string(address) +
         kCrLf;
}

std::string promptBytes() { return kCrLf + shiftJis("何かキーを押してください") + kCrLf; }

// The event log with each run of consecutive "output" entries folded into one, so that the
// order is checked without depending on how the bytes were split into writes.
std::vector<std::string> foldedEvents(const FakeHost& host) {
  std::vector<std::string> folded;
  for (const std::string& e : host.events) {
    if (e == "output" && !folded.empty() && folded.back() == "output") continue;
    folded.push_back(e);
  }
  return folded;
}

// An input file put in the table as the reader would leave it open.
void openInput(FakeRun& run, int fileNumber, const std::string& name) {
  const HostOpen in = run.host.openForReading(name);
  ASSERT_TRUE(in.status.ok());
  InputFile file;
  file.handle = in.handle;
  run.program.files.add(fileNumber, std::move(file));
}

// As start-up leaves things: break checking switched off (it was on), critical failures taken.
void settingsChangedAtStart(FakeRun& run) {
  run.program.stop.savedBreakSetting = true;
  run.program.stop.settingsChanged = true;
  run.host.breakSetting = false;
  run.host.criticalTakenOver = true;
}

TEST(FatalStop, WaitsForAKeyOnlyWhenInputAndOutputAreBothTheConsole) {
  struct Case {
    bool input, output;
  };
  for (const Case c :
       {Case{true, true}, Case{true, false}, Case{false, true}, Case{false, false}}) {
    SCOPED_TRACE(::testing::Message()
                 << "input console " << c.input << ", output console " << c.output);
    FakeRun run;
    run.program.stop.inputIsConsole = c.input;
    run.program.stop.outputIsConsole = c.output;
    settingsChangedAtStart(run);

    EXPECT_EQ(run.exitStatusOf([] { fatalStop(53, CodeLocation{0x0230, 0x001C}); }), 53);

    const std::string reportBytes = report("ファイルが見つかりません(ERR=53)", "0230:001C");
    const bool waits = c.input && c.output;
    EXPECT_EQ(run.host.console, waits ? reportBytes + promptBytes() : reportBytes);
    // The keyboard is flushed after the pause and right before the key is read, so a key
    // typed before the prompt or during the pause does not answer it.
    const std::vector<std::string> withWait = {"output", "pause",  "flush",
                                               "key",    "output", "exit 53"};
    const std::vector<std::string> withoutWait = {"output", "exit 53"};
    EXPECT_EQ(foldedEvents(run.host), waits ? withWait : withoutWait);
    EXPECT_TRUE(run.host.breakSetting);
    EXPECT_FALSE(run.host.criticalTakenOver);
    EXPECT_EQ(run.host.settingChanges, (std::vector<std::string>{"break on", "critical restored"}));
  }
}

TEST(FatalStop, ExitStatusIsTheErrorNumber) {
  for (int n : {2, 6, 61, 76, 200}) {
    FakeRun run;
    EXPECT_EQ(run.exitStatusOf([n] { fatalStop(static_cast<ErrorNumber>(n), CodeLocation{}); }), n);
    EXPECT_EQ(run.host.console, errorReport(static_cast<ErrorNumber>(n), CodeLocation{}));
  }
}

TEST(FatalStop, ArithmeticFailureReportsTheLastCallPointSet) {
  FakeRun run;
  setArithmeticCallPoint(CodeLocation{0x0320, 0x0007});
  EXPECT_EQ(run.exitStatusOf([] { number_failure::divisionByZero(); }), 11);
  EXPECT_EQ(run.host.console, report("0 で除算しました(ERR=11)", "0320:0007"));
}

TEST(FatalStop, ClosesEveryOpenFile) {
  FakeRun run;
  run.host.files["KVN_TEMP.TXT"] = " 1 2 3 4\r";
  run.host.files["TEMP.TXT"] = "old";
  openOutputFile(run.program.files, "TEMP.TXT", 1);
  writeLine(run.program.files, 1, "hd");
  ASSERT_NO_FATAL_FAILURE(openInput(run, 2, "KVN_TEMP.TXT"));

  EXPECT_EQ(run.exitStatusOf([] { fatalStop(6, CodeLocation{0x0310, 1}); }), 6);
  EXPECT_EQ(run.host.openHandles(), 0);
  EXPECT_TRUE(run.program.files.openNumbers().empty());
  // The buffered line is written out when the plot file is closed.
  EXPECT_EQ(run.host.files["TEMP.TXT"], "hd\r\n");
}

// A close failing inside the stop: the file is forgotten, a second report follows, the other
// files are still closed, and there is one prompt and one exit, with the first error. The plot
// file is number 1, closed first: its buffered line is written out at 0410:0008 (the block
// write of the close), and the close itself is 0410:0009.
TEST(FatalStop, FailureWhileClosingWritesASecondReportAndGoesOn) {
  struct Case {
    std::string name;
    void (*failClose)(FakeHost&);  // makes the close of the plot file fail
    std::string_view secondMessage;
    std::string plotLeft;
    std::string secondAddress;
  };
  const Case cases[] = {
      {"drive not ready",
       [](FakeHost& h) {
         h.refuseNextWrite = HostStatus{HostFailure::kCritical, CriticalCode::kDriveNotReady};
       },
       "ディスクが準備されていません(ERR=71)", "", "0410:0008"},
      {"disk full", [](FakeHost& h) { h.diskRoom = 2; },
       "ディスクに書き込むスペースがありません(ERR=61)", "hd", "0410:0008"},
      {"close refused",
       [](FakeHost& h) { h.refuseNextClose = HostStatus{HostFailure::kAccessDenied}; },
       "パス名が不適切です(ERR=75)", "hd\r\n", "0410:0009"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeRun run;
    run.program.stop.inputIsConsole = true;
    run.program.stop.outputIsConsole = true;
    settingsChangedAtStart(run);
    run.host.files["KVN_TEMP.TXT"] = "";
    run.host.files["TEMP.TXT"] = "old";
    openOutputFile(run.program.files, "TEMP.TXT", 1);
    writeLine(run.program.files, 1, "hd");
    ASSERT_NO_FATAL_FAILURE(openInput(run, 2, "KVN_TEMP.TXT"));
    c.failClose(run.host);

    EXPECT_EQ(run.exitStatusOf([] { fatalStop(53, CodeLocation{0x0230, 0x0002}); }), 53);

    const std::string first = report("ファイルが見つかりません(ERR=53)", "0230:0002");
    const std::string secondHead =
        kCrLf + shiftJis(c.secondMessage) + "\r\nmodule=MERIDOT  at address ";
    const std::string& console = run.host.console;
    ASSERT_EQ(console.size(), first.size() + secondHead.size() + 9 + 2 + promptBytes().size());
    EXPECT_EQ(console.substr(0, first.size()), first);
    EXPECT_EQ(console.substr(first.size(), secondHead.size()), secondHead);
    const std::string address = console.substr(first.size() + secondHead.size(), 9);
    EXPECT_TRUE(std::regex_match(address, std::regex("[0-9A-F]{4}:[0-9A-F]{4}"))) << address;
    EXPECT_EQ(address, c.secondAddress);
    EXPECT_EQ(console.substr(first.size() + secondHead.size() + 9), kCrLf + promptBytes());

    EXPECT_EQ(foldedEvents(run.host),
              (std::vector<std::string>{"output", "pause", "flush", "key", "output", "exit 53"}));
    EXPECT_EQ(run.host.openHandles(), 0);
    EXPECT_TRUE(run.program.files.openNumbers().empty());
    EXPECT_EQ(run.host.files["TEMP.TXT"], c.plotLeft);
    EXPECT_TRUE(run.host.breakSetting);
    EXPECT_FALSE(run.host.criticalTakenOver);
  }
}

TEST(NormalEnd, WritesNothingClosesFilesAndExitsZero) {
  FakeRun run;
  run.program.stop.inputIsConsole = true;
  run.program.stop.outputIsConsole = true;
  settingsChangedAtStart(run);
  run.host.files["KVN_TEMP.TXT"] = "";
  ASSERT_NO_FATAL_FAILURE(openInput(run, 1, "KVN_TEMP.TXT"));

  EXPECT_EQ(run.exitStatusOf([] { normalEnd(); }), 0);
  EXPECT_EQ(run.host.console, "");
  EXPECT_EQ(run.host.events, (std::vector<std::string>{"exit 0"}));
  EXPECT_EQ(run.host.openHandles(), 0);
  EXPECT_TRUE(run.host.breakSetting);
  EXPECT_FALSE(run.host.criticalTakenOver);
}

TEST(NormalEnd, AFailureWhileClosingIsAStopOfItsOwn) {
  FakeRun run;
  run.host.files["TEMP.TXT"] = "";
  openOutputFile(run.program.files, "TEMP.TXT", 1);
  writeLine(run.program.files, 1, "hd");
  run.host.refuseNextWrite = HostStatus{HostFailure::kCritical, CriticalCode::kWriteFault};

  EXPECT_EQ(run.exitStatusOf([] { normalEnd(); }), 25);
  const std::string head =
      kCrLf + shiftJis("デバイスが異常です(ERR=25)") + "\r\nmodule=MERIDOT  at address ";
  EXPECT_EQ(run.host.console.substr(0, head.size()), head);
  EXPECT_EQ(run.host.openHandles(), 0);
}

TEST(StartUp, VersionCheck) {
  struct Case {
    SystemVersion version;
    std::string console;
    int exitStatus;
    bool runs;  // the settings are changed and the driver runs
  };
  const std::string versionMessage = kCrLf + shiftJis("MS-DOS 2.10 以降が必要です") + kCrLf;
  const Case cases[] = {
      {{1, 99}, "", 1, false},
      {{0, 0}, "", 1, false},
      {{2, 0}, versionMessage, 1, false},
      {{2, 1}, versionMessage, 1, false},
      {{2, 9}, versionMessage, 1, false},
      {{2, 10}, "", 0, true},
      {{2, 11}, "", 0, true},
      {{3, 0}, "", 0, true},
      {{3, 30}, "", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "version " << c.version.major << "." << c.version.minor);
    FakeRun run;
    run.host.files["KVN_TEMP.TXT"] = "";  // no segments: the driver's phases end at once
    run.host.version = c.version;
    run.host.inputConsole = true;  // the version ends never wait for a key
    run.host.outputConsole = true;
    EXPECT_EQ(run.exitStatusOf([&] { startUp(run.program); }), c.exitStatus);
    EXPECT_EQ(run.host.console, c.console);
    const std::vector<std::string> written = {"output", "exit 1"};
    const std::vector<std::string> silent = {"exit " + std::to_string(c.exitStatus)};
    EXPECT_EQ(foldedEvents(run.host), c.console.empty() ? silent : written);
    const std::vector<std::string> changes = {"break off", "critical taken", "break on",
                                              "critical restored"};
    EXPECT_EQ(run.host.settingChanges, c.runs ? changes : std::vector<std::string>{});
  }
}

TEST(StartUp, NotesTheConsoleFlagsAndPutsBackTheBreakSettingItFound) {
  for (const bool breakWasOn : {true, false}) {
    for (const bool in : {true, false}) {
      FakeRun run;
      run.host.files["KVN_TEMP.TXT"] = "";  // no segments: the driver's phases end at once
      run.host.breakSetting = breakWasOn;
      run.host.inputConsole = in;
      run.host.outputConsole = !in;
      EXPECT_EQ(run.exitStatusOf([&] { startUp(run.program); }), 0);
      EXPECT_EQ(run.program.stop.inputIsConsole, in);
      EXPECT_EQ(run.program.stop.outputIsConsole, !in);
      const std::string back = breakWasOn ? "break on" : "break off";
      EXPECT_EQ(run.host.settingChanges, (std::vector<std::string>{"break off", "critical taken",
                                                                   back, "critical restored"}));
      EXPECT_EQ(run.host.breakSetting, breakWasOn);
    }
  }
}

// A failure inside the driver after start-up: the flags noted at start decide the wait, and
// the settings changed at start are put back. The split pass overflows on its first product.
TEST(StartUp, FailureInTheDriverStopsWithReportAndPrompt) {
  FakeRun run;
  run.host.inputConsole = true;
  run.host.outputConsole = true;
  run.host.files["KVN_TEMP.TXT"] = " 0 0 3e38 3e38\r\n 0 3e38 3e38 0\r\n";

  EXPECT_EQ(run.exitStatusOf([&] { startUp(run.program); }), 6);
  const std::string head = kCrLf + shiftJis("計算結果がオーバーフローしました(ERR=6)") +
                           "\r\nmodule=MERIDOT  at address ";
  const std::string& console = run.host.console;
  ASSERT_EQ(console.size(), head.size() + 9 + 2 + promptBytes().size());
  EXPECT_EQ(console.substr(0, head.size()), head);
  EXPECT_EQ(console.substr(head.size() + 9), kCrLf + promptBytes());
  EXPECT_EQ(run.host.settingChanges, (std::vector<std::string>{"break off", "critical taken",
                                                               "break on", "critical restored"}));
}

TEST(MapDiskFailure, SortsEachFailureIntoAnErrorNumber) {
  struct Case {
    SystemVersion version;
    HostStatus status;
    int expected;
    bool reset;
  };
  auto critical = [](CriticalCode code) { return HostStatus{HostFailure::kCritical, code}; };
  const HostStatus sharing{HostFailure::kSharingViolation};
  const HostStatus lock{HostFailure::kLockViolation};
  const SystemVersion v3{3, 30}, v30{3, 0}, v2{2, 11};
  const Case cases[] = {
      {v3, critical(CriticalCode::kWriteProtected), 70, true},
      {v2, critical(CriticalCode::kWriteProtected), 70, true},
      {v3, critical(CriticalCode::kUnknownUnit), 68, false},
      {v3, critical(CriticalCode::kOutOfPaper), 27, false},
      {v3, critical(CriticalCode::kWriteFault), 25, false},
      {v3, critical(CriticalCode::kDriveNotReady), 71, false},
      {v3, critical(CriticalCode::kUnknownMedia), 72, false},
      {v3, critical(CriticalCode::kUnknownCommand), 57, false},
      {v3, critical(CriticalCode::kDataError), 57, false},
      {v3, critical(CriticalCode::kBadRequestLength), 57, false},
      {v3, critical(CriticalCode::kSeekError), 57, false},
      {v3, critical(CriticalCode::kSectorNotFound), 57, false},
      {v3, critical(CriticalCode::kReadFault), 57, false},
      {v3, critical(CriticalCode::kGeneralFailure), 57, false},
      {v2, critical(CriticalCode::kGeneralFailure), 57, false},
      // Version 3 and later tell sharing and lock violations apart; before, the failure code
      // (here a general failure) decides.
      {v3, sharing, 70, false},
      {v3, lock, 70, false},
      {v30, sharing, 70, false},
      {v2, sharing, 57, false},
      {v2, lock, 57, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "version " << c.version.major << "." << c.version.minor
                                      << ", failure " << static_cast<int>(c.status.failure)
                                      << ", code " << static_cast<int>(c.status.criticalCode));
    FakeRun run;
    run.host.version = c.version;
    EXPECT_EQ(mapDiskFailure(run.host, c.status), c.expected);
    EXPECT_EQ(run.host.events,
              c.reset ? std::vector<std::string>{"reset"} : std::vector<std::string>{});
    EXPECT_EQ(run.host.console, "");
  }
}

}  // namespace
}  // namespace meridot
