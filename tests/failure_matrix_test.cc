// Every failure a whole run can meet, in one table: the fault the fake host plays (or the
// input that causes it), the error number, the report's bytes, the exit status and what
// TEMP.TXT holds afterwards. The rows are the whole program on the fake host from start-up
// on, so each one also shows where the stop came from and what it left behind; the tests of
// each part pin the details of their own failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "driver/start_up.h"
#include "fake_backed_host.h"
#include "frame/program.h"
#include "program_fixture.h"
#include "shift_jis.h"
#include "tests/support/twenty_horizontals.h"

namespace meridot {
namespace {

using testing::plotOfTwentyHorizontals;
using testing::shiftJis;
using testing::twentyHorizontals;

// The report's message for each error number the program can give.
std::string message(int error) {
  // The map is built once, on the first call. `at` throws for a number that is not listed, so a
  // row with a new error number needs its message here first.
  static const std::map<int, std::string_view> kMessages = {
      {2, "構文に誤りがあります"},
      {5, "引数が許される範囲ではありません"},
      {6, "計算結果がオーバーフローしました"},
      {11, "0 で除算しました"},
      {13, "変数,式の型が一致しません"},
      {25, "デバイスが異常です"},
      {27, "用紙がありません"},
      {53, "ファイルが見つかりません"},
      {57, "I/O デバイス に異常があります"},
      {61, "ディスクに書き込むスペースがありません"},
      {67, "ファイルが多すぎます"},
      {68, "デバイスが準備されていません"},
      {70, "ファイル･ディスクが書き込み禁止です"},
      {71, "ディスクが準備されていません"},
      {72, "ディスクが異常です"},
      {75, "パス名が不適切です"},
      {76, "パス名が見つかりません"},
  };
  // Only the message text goes through `shiftJis`; the number is appended as plain ASCII, so error
  // 53 ends in "(ERR=53)".
  return shiftJis(kMessages.at(error)) + "(ERR=" + std::to_string(error) + ")";
}

// One report expected on the console. The address is a view, so it must point at text that
// outlives the row; the rows use string literals.
struct Report {
  int error;
  std::string_view address;
};

// Joins the reports in the order they are written. Each one begins and ends with its own CR LF, so
// two in a row have an empty line between them. The result is compared with the whole console, so
// stray output such as a key prompt would fail the row too.
std::string reportBytes(const std::vector<Report>& reports) {
  std::string bytes;
  for (const Report& r : reports) {
    bytes += "\r\n" + message(r.error) + "\r\nmodule=MERIDOT  at address " +
             std::string(r.address) + "\r\n";
  }
  return bytes;
}

// The fake behind a host that arms a row's faults for the plot file: when the program first
// opens TEMP.TXT for writing, after the segments were read and cut.
class MatrixHost final : public testing::FakeBackedHost {
 public:
  // Empty when the row has no fault for the plot file; otherwise it is used up by the first call
  // of `openForWriting`.
  std::function<void(FakeHost&)> atPlotFile;

  HostOpen openForWriting(std::string_view name) override {
    // The member is emptied before the function runs, so the faults are armed once only. They are
    // armed before the call is passed on, so a `refuseNextOpen` set here refuses this very open,
    // while a write or close fault waits in the fake for its own call.
    if (atPlotFile) std::exchange(atPlotFile, nullptr)(fake);
    return fake.openForWriting(name);
  }
};

// A grid of n horizontals and n verticals all crossing: 2n(n + 1) pieces once cut.
std::string grid(int n) {
  // Line k runs from 0 to n + 1 at height or position k, one unit beyond the outermost crossings.
  // Each of the 2n lines is therefore crossed n times inside its length and falls into n + 1
  // pieces: n = 1 gives two lines crossing at (1, 1) and four pieces.
  std::string text;
  for (int k = 1; k <= n; ++k) {
    const std::string c = std::to_string(k);
    text += " 0 " + c + " " + std::to_string(n + 1) + " " + c + "\r\n";
    text += " " + c + " 0 " + c + " " + std::to_string(n + 1) + "\r\n";
  }
  return text;
}

// The line must bring its own CR LF, since nothing is put between the copies.
std::string repeated(std::string_view line, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += line;
  return text;
}

// Longer than one 512-byte block and made of a single letter, so old bytes that survive behind
// newly written ones show up in the comparison.
const std::string kOldPlot = std::string(5000, 'o');  // TEMP.TXT before the run

HostStatus refusal(HostFailure failure) { return HostStatus{failure}; }
// A critical failure carries a second value, the code, and it is this code that selects the error
// number.
HostStatus critical(CriticalCode code) { return HostStatus{HostFailure::kCritical, code}; }

// The rows name their fields with designated initializers, which C++ accepts only in declaration
// order, so moving a field here means reordering the rows that set it.
struct Row {
  const char* what;
  // The default is a valid input that gets through reading and cutting, so a row that sets only a
  // fault meets just that fault.
  std::string input = twentyHorizontals();  // KVN_TEMP.TXT; "" with noInput: none
  bool noInput = false;
  // Runs after the files are in place and before the program is built, so it may rename or link
  // them as well as arm faults.
  std::function<void(FakeHost&)> atStart{};          // faults armed before the run
  std::function<void(FakeHost&)> atPlotFile{};       // faults armed when TEMP.TXT is opened
  std::optional<std::string> plotBefore = kOldPlot;  // nullopt: no TEMP.TXT
  // In the order written. It must not be empty, because the exit status is taken from the first
  // entry.
  std::vector<Report> reports{};                     // the first one's number is the exit status
  // An empty string and nullopt differ: "" expects a file that exists with no bytes, while nullopt
  // expects whatever `plotBefore` says, including no file at all.
  std::optional<std::string> plotAfter{};            // nullopt: TEMP.TXT as it was before
  bool reset = false;                                // the disk was reset (a write-protected disk)
  std::string inputName = "KVN_TEMP.TXT";            // where the input is afterwards
};

std::vector<Row> rows() {
  // The complete plot of the default input. Rows whose writing breaks off expect a prefix of it.
  const std::string plot = plotOfTwentyHorizontals();
  // Each of these helpers takes a status and returns a function that arms one fault, holding the
  // status by value. Which file is hit depends on the field it is put in: `onOpen` in `atStart`
  // refuses the segment file, in `atPlotFile` it refuses TEMP.TXT.
  auto onOpen = [](HostStatus s) { return [s](FakeHost& h) { h.refuseNextOpen = s; }; };
  auto onRead = [](HostStatus s) { return [s](FakeHost& h) { h.refuseNextRead = s; }; };
  auto onCreate = [](HostStatus s) { return [s](FakeHost& h) { h.refuseNextCreate = s; }; };
  auto onWrite = [](HostStatus s) { return [s](FakeHost& h) { h.refuseNextWrite = s; }; };
  auto onCut = [](HostStatus s) { return [s](FakeHost& h) { h.refuseNextTruncate = s; }; };
  auto onClose = [](HostStatus s) { return [s](FakeHost& h) { h.refuseNextClose = s; }; };
  // Sets how many more bytes the disk takes; a write that needs more is cut short there, and what
  // fitted stays in the file.
  auto room = [](std::size_t bytes) { return [bytes](FakeHost& h) { h.diskRoom = bytes; }; };
  std::vector<Row> r;

  // --- Opening KVN_TEMP.TXT: TEMP.TXT is never touched ---------------------------------
  r.push_back({.what = "no segment file", .noInput = true, .reports = {{53, "0200:0004"}}});
  r.push_back({.what = "current directory unavailable",
               .atStart = [](FakeHost& h) { h.currentDirectoryUnavailable = true; },
               .reports = {{68, "0200:0003"}}});
  r.push_back({.what = "segment file: path not found",
               .atStart = onOpen(refusal(HostFailure::kPathNotFound)),
               .reports = {{76, "0200:0004"}}});
  r.push_back({.what = "segment file: access denied",
               .atStart = onOpen(refusal(HostFailure::kAccessDenied)),
               .reports = {{75, "0200:0004"}}});
  r.push_back({.what = "segment file: sharing violation",
               .atStart = onOpen(refusal(HostFailure::kSharingViolation)),
               .reports = {{70, "0200:0004"}}});
  r.push_back({.what = "segment file: lock violation",
               .atStart = onOpen(refusal(HostFailure::kLockViolation)),
               .reports = {{70, "0200:0004"}}});
  r.push_back({.what = "segment file: no free handle",
               .atStart = onOpen(refusal(HostFailure::kTooManyOpenFiles)),
               .reports = {{53, "0200:0004"}}});
  r.push_back({.what = "segment file: other refusal",
               .atStart = onOpen(refusal(HostFailure::kOther)),
               .reports = {{53, "0200:0004"}}});
  // Critical disk failures, each code once, and the disk reset after a write-protected one.
  const struct {
    CriticalCode code;
    int error;
  } criticals[] = {
      {CriticalCode::kWriteProtected, 70}, {CriticalCode::kUnknownUnit, 68},
      {CriticalCode::kDriveNotReady, 71},  {CriticalCode::kUnknownCommand, 57},
      {CriticalCode::kDataError, 57},      {CriticalCode::kBadRequestLength, 57},
      {CriticalCode::kSeekError, 57},      {CriticalCode::kUnknownMedia, 72},
      {CriticalCode::kSectorNotFound, 57}, {CriticalCode::kOutOfPaper, 27},
      {CriticalCode::kWriteFault, 25},     {CriticalCode::kReadFault, 57},
      {CriticalCode::kGeneralFailure, 57},
  };
  // The failing call is the same each time, so the address stays 0200:0004 and only the number and
  // the reset vary.
  for (const auto& c : criticals) {
    r.push_back({.what = "segment file: critical failure",
                 .atStart = onOpen(critical(c.code)),
                 .reports = {{c.error, "0200:0004"}},
                 .reset = c.code == CriticalCode::kWriteProtected});
  }

  // --- Reading it ---------------------------------------------------------------------
  r.push_back({.what = "first block read refused",
               .atStart = onRead(refusal(HostFailure::kAccessDenied)),
               .reports = {{75, "0200:0006"}}});
  r.push_back({.what = "first block read: lock violation",
               .atStart = onRead(refusal(HostFailure::kLockViolation)),
               .reports = {{70, "0200:0006"}}});
  r.push_back({.what = "first block read: read fault",
               .atStart = onRead(critical(CriticalCode::kReadFault)),
               .reports = {{57, "0200:0006"}}});
  r.push_back({.what = "closing it refused",
               .atStart = onClose(refusal(HostFailure::kAccessDenied)),
               .reports = {{75, "0200:0014"}}});
  // The stop closes the file it left open; that close failing too is a second report.
  r.push_back({.what = "read refused, then its close in the stop",
               .atStart =
                   [](FakeHost& h) {
                     // Both faults are armed together because the stop closes the file by itself.
                     // The exit status stays 75, the number of the first report.
                     h.refuseNextRead = HostStatus{HostFailure::kAccessDenied};
                     h.refuseNextClose = HostStatus{HostFailure::kSharingViolation};
                   },
               .reports = {{75, "0200:0006"}, {70, "0200:0014"}}});
  r.push_back({.what = "a line of 32767 bytes",
               .input = " " + std::string(32766, '1') + "\r\n",
               .reports = {{5, "0200:000A"}}});

  // --- Splitting the lines into fields ------------------------------------------------
  r.push_back({.what = "three blanks", .input = " 1 2 3\r\n", .reports = {{5, "0210:0003"}}});
  // This line has its four fields, so it gets past the check that stops the three-field line above
  // and fails on the value of the first field.
  r.push_back({.what = "type suffix not fitting",
               .input = " 1.5% 2 3 4\r\n",
               .reports = {{13, "0220:0003"}}});
  r.push_back(
      {.what = "malformed &K", .input = " &K9501 2 3 4\r\n", .reports = {{2, "0220:0006"}}});
  // The largest double is about 1.8E308, so the number fails while it is being read.
  r.push_back({.what = "beyond the double range",
               .input = " 1 2 3 1E400\r\n",
               .reports = {{6, "0220:0002"}}});
  // 1e39 fits a double but not a single, whose limit is about 3.4e38. The number is read without
  // trouble and fails later, hence the different address for the same error.
  r.push_back({.what = "x1 beyond the single range",
               .input = " 1e39 2 3 4\r\n",
               .reports = {{6, "0230:0006"}}});
  // The table holds 32767 segments. The run stops while still reading, so it does not matter that
  // the segments are all alike.
  r.push_back({.what = "one segment past the table's capacity",
               .input = repeated(" 1 2 3 4\r\n", 32768),
               .reports = {{6, "0230:0002"}}});

  // --- Cutting ------------------------------------------------------------------------
  r.push_back({.what = "product out of range",
               .input = " 0 0 3e38 3e38\r\n 0 3e38 3e38 0\r\n",
               .reports = {{6, "0310:0001"}}});
  // Both segments have direction (2, 2), so 2 * 2 - 2 * 2 = 0 and no single crossing point exists;
  // the run ends with a division by zero.
  r.push_back({.what = "overlap on one slanted line",
               .input = " 0 0 2 2\r\n 1 1 3 3\r\n",
               .reports = {{11, "0320:0005"}}});
  // The 256 input lines fit easily, but they are cut into 2 * 128 * 129 = 33024 pieces, more than
  // 32767. A grid of 127 would give 32512 and still fit.
  r.push_back({.what = "pieces past the table's capacity",
               .input = grid(128),
               .reports = {{6, "0340:0002"}}});

  // --- Opening or creating TEMP.TXT: it is left as it was --------------------------------
  // TEMP.TXT is the segment file under another name: refused, the input kept.
  r.push_back({.what = "plot file: a link to the segment file",
               .atStart = [](FakeHost& h) { h.links["TEMP.TXT"] = "KVN_TEMP.TXT"; },
               .plotBefore = std::nullopt,
               .reports = {{75, "0410:0004"}}});
  r.push_back({.what = "plot file: temp.txt, a link to kvn_temp.txt",
               .atStart =
                   [](FakeHost& h) {
                     h.files["kvn_temp.txt"] = std::exchange(h.files["KVN_TEMP.TXT"], {});
                     // The exchange leaves an empty entry under the old name; without the erase
                     // the host would hold two input files.
                     h.files.erase("KVN_TEMP.TXT");
                     h.links["temp.txt"] = "kvn_temp.txt";
                   },
               .plotBefore = std::nullopt,
               .reports = {{75, "0410:0004"}},
               .inputName = "kvn_temp.txt"});
  r.push_back({.what = "plot file: path not found",
               .atPlotFile = onOpen(refusal(HostFailure::kPathNotFound)),
               .reports = {{76, "0410:0004"}},
               .plotAfter = kOldPlot});
  r.push_back({.what = "plot file: access denied",
               .atPlotFile = onOpen(refusal(HostFailure::kAccessDenied)),
               .reports = {{75, "0410:0004"}},
               .plotAfter = kOldPlot});
  r.push_back({.what = "plot file: sharing violation",
               .atPlotFile = onOpen(refusal(HostFailure::kSharingViolation)),
               .reports = {{70, "0410:0004"}},
               .plotAfter = kOldPlot});
  // The same refusal gives 53 for the segment file, but 67 here.
  r.push_back({.what = "plot file: no free handle",
               .atPlotFile = onOpen(refusal(HostFailure::kTooManyOpenFiles)),
               .reports = {{67, "0410:0004"}},
               .plotAfter = kOldPlot});
  r.push_back({.what = "plot file: write-protected disk",
               .atPlotFile = onOpen(critical(CriticalCode::kWriteProtected)),
               .reports = {{70, "0410:0004"}},
               .plotAfter = kOldPlot,
               .reset = true});
  // With no TEMP.TXT the open finds nothing and the program goes on to create it, which is where
  // the fault waits. `plotAfter` is left out, so the row also checks that no file appears.
  r.push_back({.what = "creating it: directory full",
               .atPlotFile = onCreate(refusal(HostFailure::kDirectoryFull)),
               .plotBefore = std::nullopt,
               .reports = {{67, "0410:0005"}}});
  r.push_back({.what = "creating it: access denied",
               .atPlotFile = onCreate(refusal(HostFailure::kAccessDenied)),
               .plotBefore = std::nullopt,
               .reports = {{75, "0410:0005"}}});
  r.push_back({.what = "creating it: path not found",
               .atPlotFile = onCreate(refusal(HostFailure::kPathNotFound)),
               .plotBefore = std::nullopt,
               .reports = {{76, "0410:0005"}}});
  r.push_back({.what = "creating it: drive not ready",
               .atPlotFile = onCreate(critical(CriticalCode::kDriveNotReady)),
               .plotBefore = std::nullopt,
               .reports = {{71, "0410:0005"}}});

  // --- Cutting, writing and closing TEMP.TXT: exactly the bytes kept --------------------
  // The stop's close writes out the full buffer the refused cut held back, over the old bytes.
  r.push_back({.what = "cut refused",
               .atPlotFile = onCut(refusal(HostFailure::kAccessDenied)),
               .reports = {{75, "0410:0007"}},
               .plotAfter = plot.substr(0, 512) + kOldPlot.substr(512)});
  // The cut has already succeeded by now, so none of the 5000 old bytes remain. The fault refuses
  // one write only, so the empty file also shows that the stop's close does not try the block
  // again.
  r.push_back({.what = "first block refused",
               .atPlotFile = onWrite(refusal(HostFailure::kAccessDenied)),
               .reports = {{75, "0410:0007"}},
               .plotAfter = ""});
  r.push_back({.what = "first block: write fault",
               .atPlotFile = onWrite(critical(CriticalCode::kWriteFault)),
               .reports = {{25, "0410:0007"}},
               .plotAfter = ""});
  r.push_back({.what = "first block: out of paper",
               .atPlotFile = onWrite(critical(CriticalCode::kOutOfPaper)),
               .reports = {{27, "0410:0007"}},
               .plotAfter = ""});
  r.push_back({.what = "disk full at once",
               .atPlotFile = room(0),
               .reports = {{61, "0410:0007"}},
               .plotAfter = ""});
  r.push_back({.what = "disk full inside the first block",
               .atPlotFile = room(300),
               .reports = {{61, "0410:0007"}},
               .plotAfter = plot.substr(0, 300)});
  // 562 is 512 + 50: the first block goes out whole and the close gets only 50 bytes of the rest
  // onto the disk, which moves the address from 0410:0007 to 0410:0008.
  r.push_back({.what = "disk full in the block the close writes",
               .atPlotFile = room(562),
               .reports = {{61, "0410:0008"}},
               .plotAfter = plot.substr(0, 562)});
  // The close is refused only after the last bytes are written, so the plot is complete although
  // the run fails.
  r.push_back({.what = "closing it refused",
               .atPlotFile = onClose(refusal(HostFailure::kAccessDenied)),
               .reports = {{75, "0410:0009"}},
               .plotAfter = plot});
  r.push_back({.what = "closing it: drive not ready",
               .atPlotFile = onClose(critical(CriticalCode::kDriveNotReady)),
               .reports = {{71, "0410:0009"}},
               .plotAfter = plot});
  r.push_back(
      {.what = "first block refused, then its close in the stop",
       .atPlotFile =
           [](FakeHost& h) {
             h.refuseNextWrite = HostStatus{HostFailure::kAccessDenied};
             h.refuseNextClose = HostStatus{HostFailure::kCritical, CriticalCode::kDriveNotReady};
           },
       .reports = {{75, "0410:0007"}, {71, "0410:0009"}},
       .plotAfter = ""});
  return r;
}

// Each row gets a fresh host and program and runs from start-up to exit, then the host's state is
// compared with the row.
TEST(FailureMatrix, EveryFailureEndsWithItsReportStatusAndPlotFile) {
  for (const Row& row : rows()) {
    SCOPED_TRACE(row.what);
    MatrixHost host;
    if (!row.noInput) host.fake.files["KVN_TEMP.TXT"] = row.input;
    if (row.plotBefore) host.fake.files["TEMP.TXT"] = *row.plotBefore;
    if (row.atStart) row.atStart(host.fake);
    host.atPlotFile = row.atPlotFile;
    Program program(host);

    // The run ends through the host's `terminate`, which does not return, so the helper hands back
    // the exit status as an optional.
    const std::optional<int> exit = testing::exitStatusOf([&] { startUp(program); });

    // An assertion that ends the test, since `front()` on an empty vector is undefined.
    ASSERT_FALSE(row.reports.empty());
    EXPECT_EQ(exit, row.reports.front().error);
    EXPECT_EQ(host.fake.console, reportBytes(row.reports));
    // Looked up with `find`, because indexing the map would create the missing file that some rows
    // expect to stay missing.
    const auto plot = host.fake.files.find("TEMP.TXT");
    EXPECT_EQ(plot == host.fake.files.end() ? std::nullopt : std::optional(plot->second),
              row.plotAfter.has_value() ? row.plotAfter : row.plotBefore)
        << "TEMP.TXT afterwards";
    if (!row.noInput) {
      EXPECT_EQ(host.fake.files.at(row.inputName), row.input);
    }
    EXPECT_EQ(host.fake.openHandles(), 0);
    EXPECT_EQ(std::count(host.fake.events.begin(), host.fake.events.end(), "reset"),
              row.reset ? 1 : 0);
    // Start-up's settings are given back whatever the failure.
    EXPECT_TRUE(host.fake.breakSetting);
    EXPECT_FALSE(host.fake.criticalTakenOver);
  }
}

}  // namespace
}  // namespace meridot
