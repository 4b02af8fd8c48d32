/*
 * Checks writing text files by number: openOutputFile makes an entry in the program's file table,
 * writeLine adds CR LF and gathers the bytes into blocks of 512, and closeFile writes the
 * remainder and cuts the file to what was written. The first group runs against a real temporary
 * directory. The second uses a fake host whose files live in a map and which can be told to refuse
 * a call or run out of room. Errors end in a stop, seen as an exit status; the last tests follow
 * what that stop does with lines still in the buffer.
 */
#include "output/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "driver/close_files.h"
#include "driver/error_report.h"
#include "frame/fatal_stop.h"
#include "host/posix_host.h"
#include "program_fixture.h"

namespace meridot {
namespace {

namespace fs = std::filesystem;

// An arbitrary place handed both to fatalStop and to errorReport, so a test can compare the
// console with the whole expected report.
constexpr CodeLocation kTestPoint{0x0999, 1};

// The search resumes one character after each hit, so overlapping hits count too: "aa" occurs
// twice in "aaa".
std::size_t count(const std::string& haystack, const std::string& needle) {
  std::size_t n = 0;
  for (auto at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + 1)) {
    ++n;
  }
  return n;
}

// --- Through the real file system ----------------------------------------------------------

class OutputFileOnDisk : public ::testing::Test {
 protected:
  // The old directory must be read before the change, as the current directory belongs to the
  // whole process and TearDown has to put it back. mkdtemp overwrites the X's of the pattern in
  // place, which is why the pattern is a mutable string and is copied to dir_ afterwards.
  void SetUp() override {
    saved_ = fs::current_path();
    std::string pattern = (fs::temp_directory_path() / "meridot-output-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    fs::current_path(dir_);
  }
  // Leaves the temporary directory before deleting it, so that the process is not left in a
  // directory that no longer exists.
  void TearDown() override {
    fs::current_path(saved_);
    fs::remove_all(dir_);
  }

  // The stream is a temporary, so it is flushed and closed at the end of the statement and the
  // content is on disk when put returns. Binary mode keeps CR LF as given.
  static void put(const std::string& name, const std::string& content) {
    std::ofstream(name, std::ios::binary) << content;
  }
  static std::string contentOf(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // The order of these three matters: program_ is built on host_ and active_ on program_, and they
  // are destroyed in the reverse order.
  PosixHost host_;
  Program program_{host_};
  ActiveProgram active_{program_};
  fs::path saved_, dir_;
};

TEST_F(OutputFileOnDisk, ReplacesALongerFileWithExactlyTheBytesWritten) {
  put("TEMP.TXT", std::string(5000, 'o'));
  openOutputFile(program_.files, "TEMP.TXT", 1);
  // Looked at between the open and the first line; the cut from 5000 bytes has to come later, with
  // the writing or the close.
  EXPECT_EQ(contentOf("TEMP.TXT").size(), 5000u) << "opening alone must not cut the file";
  // 329 bytes are less than one block of 512, so all of them wait in the buffer until the close
  // writes them.
  for (int i = 0; i < 47; ++i) writeLine(program_.files, 1, "abcde");  // 47 * 7 = 329 bytes
  closeFile(program_.files, 1);
  std::string expected;
  for (int i = 0; i < 47; ++i) expected += "abcde\r\n";
  EXPECT_EQ(contentOf("TEMP.TXT"), expected);
  EXPECT_EQ(fs::file_size("TEMP.TXT"), 329u);
  EXPECT_FALSE(program_.files.isOpen(1));
}

TEST_F(OutputFileOnDisk, OpenThenCloseLeavesAnEmptyFile) {
  // The file exists in the first round and is missing in the second; the remove at the end of the
  // loop sets up the latter. Both must end with an empty file, though no line was written.
  for (const bool existed : {true, false}) {
    if (existed) put("TEMP.TXT", "old content\r\n");
    openOutputFile(program_.files, "TEMP.TXT", 1);
    closeFile(program_.files, 1);
    ASSERT_TRUE(fs::is_regular_file("TEMP.TXT")) << existed;
    EXPECT_EQ(fs::file_size("TEMP.TXT"), 0u) << existed;
    fs::remove("TEMP.TXT");
  }
}

TEST_F(OutputFileOnDisk, WritesLinesVerbatimWithCrLfAndNoEndByte) {
  // All 256 byte values in one line, CR and LF among them, so a translation or an end-of-file rule
  // for any byte would show. The long line starts at byte 4 and runs past byte 512, so it is split
  // over two blocks.
  std::string everyByte;
  for (int b = 0; b < 256; ++b) everyByte += static_cast<char>(b);
  const std::string longLine(600, 'x');
  openOutputFile(program_.files, "TEMP.TXT", 1);
  writeLine(program_.files, 1, "hd");
  writeLine(program_.files, 1, longLine);
  writeLine(program_.files, 1, "");
  writeLine(program_.files, 1, everyByte);  // byte 26 and all others pass untouched
  writeLine(program_.files, 1, "lc2");
  closeFile(program_.files, 1);
  EXPECT_EQ(contentOf("TEMP.TXT"),
            "hd\r\n" + longLine + "\r\n" + "\r\n" + everyByte + "\r\n" + "lc2\r\n");
}

TEST_F(OutputFileOnDisk, TwoLinesGiveNineBytesWithoutByte26) {
  openOutputFile(program_.files, "TEMP.TXT", 1);
  writeLine(program_.files, 1, "hd");
  writeLine(program_.files, 1, "lc2");
  closeFile(program_.files, 1);
  EXPECT_EQ(contentOf("TEMP.TXT"), std::string("hd\r\nlc2\r\n"));
}

// A second hard link shows whether the same file is rewritten. Writing a new file and renaming it
// over the old one would give another inode and a link count of 1, and would leave the old content
// under OTHER.TXT.
TEST_F(OutputFileOnDisk, KeepsTheFilesLinksAndPermissions) {
  put("TEMP.TXT", std::string(2000, 'o'));
  ASSERT_EQ(::chmod("TEMP.TXT", 0640), 0);
  ASSERT_EQ(::link("TEMP.TXT", "OTHER.TXT"), 0);
  struct stat before {};
  ASSERT_EQ(::stat("TEMP.TXT", &before), 0);

  openOutputFile(program_.files, "TEMP.TXT", 1);
  writeLine(program_.files, 1, "hd");
  closeFile(program_.files, 1);

  struct stat after {};
  ASSERT_EQ(::stat("TEMP.TXT", &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_nlink, 2u);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(contentOf("OTHER.TXT"), "hd\r\n");
}

TEST_F(OutputFileOnDisk, ADirectoryOfThatNameIs75) {
  fs::create_directory("TEMP.TXT");
  // EXPECT_EXIT runs the statement in a child process, so the stop ends the child and this process
  // goes on to look at what is left on disk.
  EXPECT_EXIT(openOutputFile(program_.files, "TEMP.TXT", 1), ::testing::ExitedWithCode(75), "");
  EXPECT_TRUE(fs::is_directory("TEMP.TXT"));
}

TEST_F(OutputFileOnDisk, AMissingDirectoryIs76) {
  EXPECT_EXIT(openOutputFile(program_.files, "NODIR/TEMP.TXT", 1), ::testing::ExitedWithCode(76),
              "");
  EXPECT_FALSE(fs::exists("NODIR"));
}

// --- Through the fake host -----------------------------------------------------------------

struct DiskFullCase {
  // Names the case in failure messages.
  const char* what;
  int lines;              // lines of 98 bytes and CR LF
  std::size_t room;       // bytes the disk takes in all
  std::size_t fileBytes;  // what the file holds afterwards
  bool inClose;           // the failing block is the one written by the close
};

// Each line takes 100 bytes. Eleven lines fill a second block of 512; with room for 612 the disk
// takes 100 bytes of it, with room for 512 none. Eight lines make 800 bytes, so the close writes
// the last 288, of which room for 700 leaves 188.
TEST(OutputFile, DiskFullKeepsWhatTheDiskTookAndStopsWith61) {
  const DiskFullCase cases[] = {
      {"second block, written by a line", 11, 612, 612, false},
      {"second block, nothing of it taken", 11, 512, 512, false},
      {"last block, written by the close", 8, 700, 700, true},
  };
  const std::string line(98, 'z');
  for (const DiskFullCase& c : cases) {
    testing::FakeRun run;
    run.host.files["TEMP.TXT"] = std::string(5000, 'o');
    openOutputFile(run.program.files, "TEMP.TXT", 1);
    run.host.diskRoom = c.room;
    const std::optional<int> exit = run.exitStatusOf([&] {
      for (int i = 0; i < c.lines; ++i) writeLine(run.program.files, 1, line);
      // Reached when no line caused a stop, which is a failure for the cases whose second block
      // should fail inside writeLine.
      if (!c.inClose) ADD_FAILURE() << c.what << ": the lines were all taken";
      closeFile(run.program.files, 1);
    });
    EXPECT_EQ(exit, 61) << c.what;
    std::string all;
    for (int i = 0; i < c.lines; ++i) all += line + "\r\n";
    // The old file held 5000 bytes, so this also shows that the rest of the old content is cut off
    // even when the write fails.
    EXPECT_EQ(run.host.files["TEMP.TXT"], all.substr(0, c.fileBytes)) << c.what;
    EXPECT_EQ(run.host.writeSizes,
              (std::vector<std::size_t>{512, std::min<std::size_t>(512, all.size() - 512)}))
        << c.what << ": blocks of 512, the failing one not written again";
    EXPECT_EQ(run.host.openHandles(), 0) << c.what;
    EXPECT_FALSE(run.program.files.isOpen(1)) << c.what;
    EXPECT_EQ(count(run.host.console, "(ERR="), 1u) << c.what;
    EXPECT_NE(run.host.console.find("(ERR=61)"), std::string::npos) << c.what;
  }
}

// One refusal by the host and the error it must become. The system version is part of the case
// because the same status can map to different errors: a sharing violation gives 70 under 3.30 but
// 75 under 2.11.
struct RefusalCase {
  const char* what;
  SystemVersion version;
  HostStatus status;
  int error;
};

const RefusalCase kRefusals[] = {
    {"sharing violation", {3, 30}, {HostFailure::kSharingViolation}, 70},
    {"lock violation", {3, 30}, {HostFailure::kLockViolation}, 70},
    {"sharing violation before version 3", {2, 11}, {HostFailure::kSharingViolation}, 75},
    {"access denied", {3, 30}, {HostFailure::kAccessDenied}, 75},
    {"other refusal", {3, 30}, {HostFailure::kOther}, 75},
    {"write-protected disk", {3, 30}, {HostFailure::kCritical, CriticalCode::kWriteProtected}, 70},
    {"drive not ready", {3, 30}, {HostFailure::kCritical, CriticalCode::kDriveNotReady}, 71},
};

// A refused block write inside writeLine leaves the file to the stop, which closes it and
// has nothing left to write: the file keeps the first block and nothing more.
TEST(OutputFile, RefusedBlockWriteInALine) {
  for (const RefusalCase& c : kRefusals) {
    testing::FakeRun run;
    run.host.version = c.version;
    openOutputFile(run.program.files, "TEMP.TXT", 1);
    const std::string line(98, 'z');
    const std::optional<int> exit = run.exitStatusOf([&] {
      for (int i = 0; i < 6; ++i) writeLine(run.program.files, 1, line);  // 600 bytes
      // Set once the first block is out and 88 bytes wait in the buffer. The second block is full
      // at byte 1024, in the fifth line of the next loop, and that write meets the refusal.
      run.host.refuseNextWrite = c.status;
      for (int i = 0; i < 6; ++i) writeLine(run.program.files, 1, line);
    });
    EXPECT_EQ(exit, c.error) << c.what;
    std::string first;
    for (int i = 0; i < 6; ++i) first += line + "\r\n";
    EXPECT_EQ(run.host.files["TEMP.TXT"], first.substr(0, 512)) << c.what;
    // The refused attempt is counted as well; a third entry would mean that the stop had tried the
    // block again.
    EXPECT_EQ(run.host.writeSizes, (std::vector<std::size_t>{512, 512})) << c.what;
    EXPECT_EQ(run.host.openHandles(), 0) << c.what;
    EXPECT_EQ(count(run.host.console, "(ERR="), 1u) << c.what;
  }
}

// Inside the close, the file is closed and forgotten before the error is raised.
TEST(OutputFile, RefusedBlockWriteAndRefusedCloseInsideTheClose) {
  for (const bool refuseClose : {false, true}) {
    for (const RefusalCase& c : kRefusals) {
      testing::FakeRun run;
      run.host.version = c.version;
      openOutputFile(run.program.files, "TEMP.TXT", 1);
      writeLine(run.program.files, 1, "hd");
      (refuseClose ? run.host.refuseNextClose : run.host.refuseNextWrite) = c.status;
      EXPECT_EQ(run.exitStatusOf([&] { closeFile(run.program.files, 1); }), c.error) << c.what;
      // When the close is refused, the 4 bytes were already written and stay; when the write is
      // refused, the file stays empty.
      EXPECT_EQ(run.host.files["TEMP.TXT"], refuseClose ? "hd\r\n" : "") << c.what;
      EXPECT_EQ(run.host.openHandles(), 0) << c.what;
      EXPECT_FALSE(run.program.files.isOpen(1)) << c.what;
      EXPECT_EQ(count(run.host.console, "(ERR="), 1u) << c.what << ": no second report";
    }
  }
}

// The two refusals apply to different steps: refuseOpen to opening a file that is there,
// refuseCreate to making one that is not. The field exists decides both the set-up and the check
// afterwards. Cases with neither refusal must fail on the name or the number alone.
struct OpenCase {
  const char* what;
  std::string name;
  std::int16_t number;
  std::optional<HostStatus> refuseOpen, refuseCreate;
  bool exists;
  int error;
};

TEST(OutputFile, OpeningFailuresLeaveTheFileAndMakeNoEntry) {
  const OpenCase cases[] = {
      {"empty name", "", 1, {}, {}, true, 52},
      {"wildcard", "TEMP*.TXT", 1, {}, {}, true, 64},
      {"bad character", "TEMP|.TXT", 1, {}, {}, true, 64},
      {"number 0", "TEMP.TXT", 0, {}, {}, true, 52},
      {"number 256", "TEMP.TXT", 256, {}, {}, true, 52},
      {"number in use", "TEMP.TXT", 2, {}, {}, true, 52},
      {"held by another process",
       "TEMP.TXT",
       1,
       HostStatus{HostFailure::kSharingViolation},
       {},
       true,
       70},
      {"read-only", "TEMP.TXT", 1, HostStatus{HostFailure::kAccessDenied}, {}, true, 75},
      {"path not found", "TEMP.TXT", 1, HostStatus{HostFailure::kPathNotFound}, {}, true, 76},
      {"no free handle", "TEMP.TXT", 1, HostStatus{HostFailure::kTooManyOpenFiles}, {}, true, 67},
      {"directory full", "TEMP.TXT", 1, {}, HostStatus{HostFailure::kDirectoryFull}, false, 67},
      {"creating refused", "TEMP.TXT", 1, {}, HostStatus{HostFailure::kAccessDenied}, false, 75},
      {"creating: drive not ready",
       "TEMP.TXT",
       1,
       {},
       HostStatus{HostFailure::kCritical, CriticalCode::kDriveNotReady},
       false,
       71},
  };
  for (const OpenCase& c : cases) {
    testing::FakeRun run;
    if (c.exists) run.host.files["TEMP.TXT"] = "old\r\n";
    // Number 2 is taken by a file opened before.
    run.host.files["OTHER.TXT"] = "";
    openOutputFile(run.program.files, "OTHER.TXT", 2);
    // Set after OTHER.TXT is open, since a refusal meets the next call of its kind and would
    // otherwise hit that one.
    run.host.refuseNextOpen = c.refuseOpen;
    run.host.refuseNextCreate = c.refuseCreate;
    EXPECT_EQ(run.exitStatusOf([&] { openOutputFile(run.program.files, c.name, c.number); }),
              c.error)
        << c.what;
    // Had an entry been made, the stop would have closed it and cut the file.
    if (c.exists) {
      EXPECT_EQ(run.host.files["TEMP.TXT"], "old\r\n") << c.what;
    } else {
      EXPECT_FALSE(run.host.files.contains("TEMP.TXT")) << c.what;
    }
  }
}

// The name is relative, so its full path depends on the current directory.
TEST(OutputFile, CurrentDirectoryUnavailableIs68) {
  testing::FakeRun run;
  run.host.currentDirectoryUnavailable = true;
  EXPECT_EQ(run.exitStatusOf([&] { openOutputFile(run.program.files, "TEMP.TXT", 1); }), 68);
}

// The table keeps the upper-cased path, while the host is given the name as it was written: the
// file made is temp.txt.
TEST(OutputFile, OpeningRecordsTheUpperCasedFullPath) {
  testing::FakeRun run;
  run.host.workingDirectory = "/work/plots";
  openOutputFile(run.program.files, "temp.txt", 3);
  ASSERT_NE(run.program.files.output(3), nullptr);
  EXPECT_EQ(run.program.files.output(3)->path, "/work/plots/TEMP.TXT");
  EXPECT_TRUE(run.host.files.contains("temp.txt"));
}

TEST(OutputFile, WriteLineNeedsAnOutputFileUnderTheNumber) {
  struct Case {
    const char* what;
    std::int16_t number;
    int error;
  };
  const Case cases[] = {
      {"number 0", 0, 52}, {"number 256", 256, 52}, {"nothing open", 3, 52}, {"input file", 2, 54}};
  for (const Case& c : cases) {
    testing::FakeRun run;
    run.host.files["KVN_TEMP.TXT"] = "data\r\n";
    // Puts an input file under number 2 by hand, so that the number is in use but not for output.
    // That gives error 54, where a number out of range or with nothing open gives 52.
    InputFile input;
    input.handle = run.host.openForReading("KVN_TEMP.TXT").handle;
    run.program.files.add(2, std::move(input));
    EXPECT_EQ(run.exitStatusOf([&] { writeLine(run.program.files, c.number, "hd"); }), c.error)
        << c.what;
    EXPECT_EQ(run.host.files["KVN_TEMP.TXT"], "data\r\n") << c.what;
  }
}

TEST(OutputFile, ClosingANumberWithNothingOpenDoesNothing) {
  testing::FakeRun run;
  // No exit status means that no stop took place.
  EXPECT_EQ(run.exitStatusOf([&] { closeFile(run.program.files, 7); }), std::nullopt);
  EXPECT_EQ(run.host.console, "");
  EXPECT_TRUE(run.host.writeSizes.empty());
}

// --- The stop and the open plot file -------------------------------------------------------

TEST(OutputFile, AFatalStopWritesTheBufferedLinesOut) {
  testing::FakeRun run;
  run.host.files["TEMP.TXT"] = std::string(3000, 'o');
  openOutputFile(run.program.files, "TEMP.TXT", 1);
  writeLine(run.program.files, 1, "hd");
  writeLine(run.program.files, 1, "lc 1");
  EXPECT_TRUE(run.host.writeSizes.empty()) << "lines wait in the buffer";
  // The exit status is that of the error raised, and the 10 buffered bytes still replace the 3000
  // old ones.
  EXPECT_EQ(run.exitStatusOf([&] { fatalStop(error::kOverflow, kTestPoint); }), 6);
  EXPECT_EQ(run.host.files["TEMP.TXT"], "hd\r\nlc 1\r\n");
  EXPECT_EQ(run.host.openHandles(), 0);
  EXPECT_EQ(run.host.console, errorReport(error::kOverflow, kTestPoint));
}

TEST(OutputFile, AFailureWhileTheStopWritesTheLinesOutGivesASecondReportAndOnePrompt) {
  testing::FakeRun run;
  // With both ends a console the stop asks for a key, which lets the test count the prompts and
  // see where they fall.
  run.host.inputConsole = run.host.outputConsole = true;
  run.program.stop.inputIsConsole = run.program.stop.outputIsConsole = true;
  openOutputFile(run.program.files, "TEMP.TXT", 1);
  writeLine(run.program.files, 1, "hd");
  writeLine(run.program.files, 1, "lc 1");
  // The stop has 10 bytes to write and the disk takes 3, "hd" and the CR. The disk-full error is
  // raised while the first stop is under way, yet the exit status stays 6, that of the first
  // error.
  run.host.diskRoom = 3;
  EXPECT_EQ(run.exitStatusOf([&] { fatalStop(error::kOverflow, kTestPoint); }), 6);
  EXPECT_EQ(run.host.files["TEMP.TXT"], "hd\r");
  EXPECT_EQ(run.host.openHandles(), 0);
  EXPECT_FALSE(run.program.files.isOpen(1));

  const std::string first = errorReport(error::kOverflow, kTestPoint);
  // Must hold before the next line, which takes the text after the first report.
  ASSERT_EQ(run.host.console.substr(0, first.size()), first);
  const std::string rest = run.host.console.substr(first.size());
  // Position 0 means that the second report follows the first directly, with no prompt between
  // them.
  EXPECT_EQ(rest.find("\r\n" + std::string(errorMessage(error::kDiskFull)) + "\r\nmodule="), 0u);
  EXPECT_EQ(count(run.host.console, "(ERR="), 2u);
  EXPECT_EQ(count(run.host.console, std::string(kKeyPrompt)), 1u);
  EXPECT_LT(run.host.console.find("(ERR=61)"), run.host.console.find(std::string(kKeyPrompt)));
  EXPECT_EQ(std::count(run.host.events.begin(), run.host.events.end(), "key"), 1);
}

}  // namespace
}  // namespace meridot
