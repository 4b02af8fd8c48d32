/*
 * Tests how numbered input files are opened, read line by line, tested for their end and closed,
 * and which exit status and console report follow a failure. Tables of cases drive the tests: for
 * each case a fresh run is built, on a fake host or on a real directory, and its program's file
 * table is passed to the calls under test. A call that stops the program is run through
 * exitStatusOf, which gives the status, or nullopt when the body ran to its end. After that the
 * tests look at what is left behind: lines, report, open numbers and host handles. Last, random
 * files are read and compared with a plain byte-by-byte reader that states the same rules
 * independently.
 */
#include "input/input_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "driver/close_files.h"
#include "driver/error_report.h"
#include "program_fixture.h"
#include "real_files_host.h"
#include "sanitized_build.h"

namespace meridot {
namespace {

using Lines = std::vector<std::string>;

// Every line of the file, read the way the segment reader reads: the end test before each
// line. The file is closed again.
Lines readAll(OpenFileTable& files, std::string_view name) {
  // Taking the lowest free number lets the helper run beside files the caller already has open.
  const std::int16_t number = lowestFreeFileNumber(files);
  openInputFile(files, name, number);
  Lines lines;
  while (atEndOfFile(files, number) == 0) lines.push_back(readLine(files, number));
  // The loop ended because the result was not 0; this asks again and requires exactly -1, so the
  // end must also be stable.
  EXPECT_EQ(atEndOfFile(files, number), -1);
  closeFile(files, number);
  return lines;
}

// The same through nextLineView.
Lines readAllViews(OpenFileTable& files, std::string_view name) {
  const std::int16_t number = lowestFreeFileNumber(files);
  openInputFile(files, name, number);
  Lines lines;
  std::string storage;
  // The view may point into `storage` or into the file's block, so it is valid only until the next
  // call; emplace_back copies the bytes before the loop goes on.
  std::string_view line;
  while (nextLineView(files, number, storage, line)) lines.emplace_back(line);
  EXPECT_EQ(atEndOfFile(files, number), -1);
  closeFile(files, number);
  return lines;
}

// The length is passed because a std::string built from the pointer alone would end at the first
// byte 0. "ab\n\0\rcd" needs 7 to keep its "\rcd".
std::string bytes(const char* text, std::size_t n) { return std::string(text, n); }

// One file content and the lines expected from it. Tests that expect a stop leave `lines` empty
// and do not compare it.
struct LineCase {
  std::string name;
  std::string content;
  Lines lines;
};

// Runs each content through both reading helpers on a real file, so readLine and nextLineView are
// held to the same expectations.
TEST(ReadLine, LineEndsAndDataEndOnRealFiles) {
  // One byte short of a 512-byte block: the first byte appended is the last of block one, and the
  // second opens block two. That splits CR LF and LF CR pairs across two reads.
  const std::string block(511, 'x');
  // What counts is the byte directly before a CR. In "a\n\n\rb\r\n" the first CR follows a LF and
  // is data, so one line "a\n\n\rb" results. In "ab\n\0\rcd" a byte 0 stands between them, so the
  // CR ends the line "ab\n", although the 0 itself is dropped.
  const std::vector<LineCase> cases = {
      {"CR LF", "abc\r\ndef\r\n", {"abc", "def"}},
      {"CR alone", "abc\rdef\r", {"abc", "def"}},
      {"CR alone, the next byte begins the next line", "abc\rdef\r\n", {"abc", "def"}},
      {"LF alone stays in the line", " 1 2 3 4\n 5 6 7 8\r\n", {" 1 2 3 4\n 5 6 7 8"}},
      {"LF alone throughout", "a\nb\nc\n", {"a\nb\nc\n"}},
      {"LF LF CR", "a\n\n\rb\r\n", {"a\n\n\rb"}},
      {"LF CR is data, the next CR ends", "ab\n\r\rcd\r\n", {"ab\n\r", "cd"}},
      {"LF CR LF is data", "ab\n\r\ncd\r\n", {"ab\n\r\ncd"}},
      {"LF, byte 0, CR ends", bytes("ab\n\0\rcd", 7), {"ab\n", "cd"}},
      {"CR CR gives an empty line", "a\r\rb", {"a", "", "b"}},
      {"CR LF LF", "a\r\n\nb\r\n", {"a", "\nb"}},
      {"CR LF alone", "\r\n", {""}},
      {"bytes 0 vanish, tabs stay", bytes("a\0b\tc\0\r\n", 8), {"ab\tc"}},
      {"a byte 0 after CR is given back and dropped", bytes("a\r\0b\r\n", 6), {"a", "b"}},
      {"a line of bytes 0 alone", bytes("\0\0\r\nz", 5), {"", "z"}},
      {"byte 26 in the middle ends the data",
       "abc\x1a"
       "def\r\nghi\r\n",
       {"abc"}},
      {"byte 26 after CR", "abc\r\x1a\r\nxyz\r\n", {"abc"}},
      {"byte 26 right after LF", "abc\n\x1a\r\n", {"abc\n"}},
      {"byte 26 first",
       "\x1a"
       "abc\r\n",
       {}},
      {"empty file", "", {}},
      {"no final line end", "abc\r\ndef", {"abc", "def"}},
      {"ends after a lone CR", "abc\r", {"abc"}},
      {"other control bytes and high bytes stay",
       "\x01\x7f\x82\x50\"q,\r\n",
       {"\x01\x7f\x82\x50\"q,"}},
      {"CR at the end of a block, LF first in the next", block + "\r\nnext\r\n", {block, "next"}},
      {"CR at the end of a block, next line in the next", block + "\rnext", {block, "next"}},
      {"LF at the end of a block, CR first in the next", block + "\n\rz\r\n", {block + "\n\rz"}},
      {"line across three blocks", std::string(1300, 'y') + "\r\nz", {std::string(1300, 'y'), "z"}},
      {"255 bytes", std::string(255, 'a') + "\r\n", {std::string(255, 'a')}},
      {"256 bytes",
       std::string(256, 'b') + "\r\n" + std::string(256, 'c'),
       {std::string(256, 'b'), std::string(256, 'c')}},
      {"32766 bytes", std::string(32766, 'd') + "\r\n", {std::string(32766, 'd')}},
      {"32766 bytes without line end", std::string(32766, 'd'), {std::string(32766, 'd')}},
      {"32766 bytes and bytes 0",
       std::string(32766, 'e') + std::string(5, '\0') + "\r\n",
       {std::string(32766, 'e')}},
  };
  for (const LineCase& c : cases) {
    for (const bool views : {false, true}) {
      const std::string name = c.name + (views ? ", as views" : "");
      // A new run for each pass keeps the file table, console and directory of one reading form
      // from reaching the other.
      testing::RealFilesRun run;
      run.directory.write("KVN_TEMP.TXT", c.content);
      OpenFileTable& files = run.program.files;
      Lines lines;
      const auto read = [&] {
        lines = views ? readAllViews(files, "KVN_TEMP.TXT") : readAll(files, "KVN_TEMP.TXT");
      };
      // nullopt means that no stop happened; otherwise the console text is printed to show which
      // error it was.
      EXPECT_EQ(run.exitStatusOf(read), std::nullopt) << name << "\n" << run.host.fake.console;
      EXPECT_EQ(lines, c.lines) << name;
      EXPECT_TRUE(files.openNumbers().empty()) << name;
    }
  }
}

// The longest line allowed has 32766 bytes. In the last case the LF after 32766 bytes is data, not
// a line end, so it is the byte that goes over the limit.
TEST(ReadLine, LinesOf32767BytesOrMoreStopWithError5) {
  const std::vector<LineCase> cases = {
      {"32767 bytes and CR LF", std::string(32767, 'a') + "\r\n", {}},
      {"32767 bytes at the end", std::string(32767, 'a'), {}},
      {"40000 bytes", std::string(40000, 'a') + "\r\n", {}},
      {"32766 bytes and a line feed", std::string(32766, 'a') + "\n\r\n", {}},
  };
  for (const LineCase& c : cases) {
    testing::RealFilesRun run;
    // A good line comes first, so the limit is met on a later line, after one has been read
    // normally.
    run.directory.write("KVN_TEMP.TXT", "first\r\n" + c.content);
    Lines lines;
    EXPECT_EQ(run.exitStatusOf([&] { lines = readAll(run.program.files, "KVN_TEMP.TXT"); }), 5)
        << c.name;
    EXPECT_EQ(run.host.fake.console, errorReport(5, {code_segment::kInputFile, 10})) << c.name;
    EXPECT_TRUE(run.program.files.openNumbers().empty()) << c.name;  // closed by the stop
  }
}

// Asks for the end twice in a row, both before the first line and after the last, to show that
// asking neither skips a byte nor changes the answer.
TEST(ReadLine, EndTestNeverConsumes) {
  testing::FakeRun run;
  run.host.files["IN.TXT"] = "ab\r\ncd";
  OpenFileTable& files = run.program.files;
  openInputFile(files, "IN.TXT", 1);
  EXPECT_EQ(atEndOfFile(files, 1), 0);
  EXPECT_EQ(atEndOfFile(files, 1), 0);
  EXPECT_EQ(readLine(files, 1), "ab");
  EXPECT_EQ(atEndOfFile(files, 1), 0);
  EXPECT_EQ(readLine(files, 1), "cd");
  EXPECT_EQ(atEndOfFile(files, 1), -1);
  EXPECT_EQ(atEndOfFile(files, 1), -1);
  // Past the end: error 62.
  EXPECT_EQ(run.exitStatusOf([&] { readLine(files, 1); }), 62);
  // The test never closes the file itself, so no open handles means the stop with error 62 did it.
  EXPECT_EQ(run.host.openHandles(), 0);
}

// Two numbers on one file keep separate positions: reading or closing one must not move or close
// the other.
TEST(ReadLine, AnInputFileMayBeOpenTwice) {
  testing::FakeRun run;
  run.host.files["IN.TXT"] = "ab\r\ncd\r\n";
  OpenFileTable& files = run.program.files;
  openInputFile(files, "IN.TXT", 1);
  // Number 1 is taken, so this opens under 2. The lower-case name reaches the same host entry,
  // since the lookup falls back to ignoring case.
  openInputFile(files, "in.txt", lowestFreeFileNumber(files));
  EXPECT_EQ(lowestFreeFileNumber(files), 3);
  EXPECT_EQ(readLine(files, 1), "ab");
  EXPECT_EQ(readLine(files, 2), "ab");
  EXPECT_EQ(readLine(files, 1), "cd");
  closeFile(files, 1);
  // The lowest gap is reused: 1 is free again although 2 is still open, so the answer is 1 and not
  // 3.
  EXPECT_EQ(lowestFreeFileNumber(files), 1);
  EXPECT_EQ(readLine(files, 2), "cd");
  closeFile(files, 2);
  EXPECT_EQ(run.host.openHandles(), 0);
}

// A call on the file table and the status it must stop with. The body runs with only number 1
// open, for input.
struct NumberCase {
  std::string name;
  std::function<void(OpenFileTable&)> body;
  int status;
};

TEST(ReadLine, BadFileNumbers) {
  const std::vector<NumberCase> cases = {
      {"end test, nothing open", [](OpenFileTable& f) { atEndOfFile(f, 2); }, 52},
      {"end test, 0", [](OpenFileTable& f) { atEndOfFile(f, 0); }, 52},
      {"readLine, nothing open", [](OpenFileTable& f) { readLine(f, 2); }, 52},
      {"readLine, 0", [](OpenFileTable& f) { readLine(f, 0); }, 52},
      {"readLine, 256", [](OpenFileTable& f) { readLine(f, 256); }, 52},
      {"readLine, -1", [](OpenFileTable& f) { readLine(f, -1); }, 52},
      {"end test on a file opened for writing",
       [](OpenFileTable& f) {
         // Put straight into the table, without opening anything on the host. The number is then
         // in use but in the wrong mode, which must give 54 rather than the 52 of an unused
         // number.
         f.add(3, OutputFile{});
         atEndOfFile(f, 3);
       },
       54},
      {"readLine on a file opened for writing",
       [](OpenFileTable& f) {
         f.add(3, OutputFile{});
         readLine(f, 3);
       },
       54},
  };
  for (const NumberCase& c : cases) {
    testing::FakeRun run;
    run.host.files["IN.TXT"] = "ab\r\n";
    // With a valid file under 1, the 52 cases fail because of the number they pass and not because
    // the table is empty.
    openInputFile(run.program.files, "IN.TXT", 1);
    EXPECT_EQ(run.exitStatusOf([&] { c.body(run.program.files); }), c.status) << c.name;
  }
}

// A refusal the host is told to give, the system version it reports, and the status expected. The
// version matters: a sharing violation gives 70 under {3, 30} but 75 under {2, 11}.
struct RefusalCase {
  std::string name;
  HostStatus refusal;
  SystemVersion version;
  int status;
};

// The two shapes of a failed HostStatus: a plain failure, or kCritical with a code. For critical
// errors the code picks the status, so drive not ready gives 71 and a read fault 57.
HostStatus refusal(HostFailure failure) { return HostStatus{failure}; }
HostStatus critical(CriticalCode code) { return HostStatus{HostFailure::kCritical, code}; }

// Refuses a block read at two points, in the end test and inside readLine. The status must be the
// same in both, while the report differs: the location has 6 for the end test and 9 for the line
// read.
TEST(ReadLine, RefusedBlockReads) {
  const std::vector<RefusalCase> cases = {
      {"sharing violation", refusal(HostFailure::kSharingViolation), {3, 30}, 70},
      {"lock violation", refusal(HostFailure::kLockViolation), {3, 10}, 70},
      {"sharing violation under version 2", refusal(HostFailure::kSharingViolation), {2, 11}, 75},
      {"access denied", refusal(HostFailure::kAccessDenied), {3, 30}, 75},
      {"other refusal", refusal(HostFailure::kOther), {3, 30}, 75},
      {"critical: drive not ready", critical(CriticalCode::kDriveNotReady), {3, 30}, 71},
      {"critical: read fault", critical(CriticalCode::kReadFault), {3, 30}, 57},
  };
  for (const RefusalCase& c : cases) {
    // The first block read, by the end test.
    {
      testing::FakeRun run;
      run.host.version = c.version;
      run.host.files["IN.TXT"] = "ab\r\n";
      openInputFile(run.program.files, "IN.TXT", 1);
      // Set after the open, so the open succeeds and the refusal is left for the first block read.
      run.host.refuseNextRead = c.refusal;
      EXPECT_EQ(run.exitStatusOf([&] { atEndOfFile(run.program.files, 1); }), c.status) << c.name;
      EXPECT_EQ(run.host.console, errorReport(c.status, {code_segment::kInputFile, 6})) << c.name;
      EXPECT_EQ(run.host.openHandles(), 0) << c.name;  // the stop closed the file
    }
    // The second block, in the middle of a line.
    {
      testing::FakeRun run;
      run.host.version = c.version;
      // 600 bytes without a line end fill the first 512-byte block and run into the second, so the
      // line cannot be finished from one read.
      run.host.files["IN.TXT"] = std::string(600, 'a') + "\r\n";
      openInputFile(run.program.files, "IN.TXT", 1);
      // This call loads the first block. Without it the refusal set next would hit block one
      // instead of the block needed in mid-line.
      ASSERT_EQ(atEndOfFile(run.program.files, 1), 0);
      run.host.refuseNextRead = c.refusal;
      EXPECT_EQ(run.exitStatusOf([&] { readLine(run.program.files, 1); }), c.status) << c.name;
      EXPECT_EQ(run.host.console, errorReport(c.status, {code_segment::kInputFile, 9})) << c.name;
      EXPECT_EQ(run.host.openHandles(), 0) << c.name;
    }
  }
}

// A refused close still stops the program with a status, but the number must already be gone from
// the table, or the stop would try to close the file again and meet it a second time.
TEST(ReadLine, RefusedCloseForgetsTheFile) {
  const std::vector<RefusalCase> cases = {
      {"sharing violation", refusal(HostFailure::kSharingViolation), {3, 30}, 70},
      {"sharing violation under version 2", refusal(HostFailure::kSharingViolation), {2, 11}, 75},
      {"other refusal", refusal(HostFailure::kOther), {3, 30}, 75},
      {"critical: write-protected", critical(CriticalCode::kWriteProtected), {3, 30}, 70},
      {"critical: unknown unit", critical(CriticalCode::kUnknownUnit), {3, 30}, 68},
  };
  for (const RefusalCase& c : cases) {
    testing::FakeRun run;
    run.host.version = c.version;
    run.host.files["IN.TXT"] = "ab\r\n";
    openInputFile(run.program.files, "IN.TXT", 1);
    run.host.refuseNextClose = c.refusal;
    EXPECT_EQ(run.exitStatusOf([&] { closeFile(run.program.files, 1); }), c.status) << c.name;
    // One report: the stop found nothing left to close.
    EXPECT_EQ(run.host.console, errorReport(c.status, {code_segment::kInputFile, 20})) << c.name;
    EXPECT_FALSE(run.program.files.isOpen(1)) << c.name;
  }
}

// Maps each reason for a refused open to its status. The fallback differs from reading and
// closing: an unnamed refusal gives 53 here, but 75 there.
TEST(OpenInputFile, RefusalsByReason) {
  const std::vector<RefusalCase> cases = {
      {"file not found", refusal(HostFailure::kFileNotFound), {3, 30}, 53},
      {"path not found", refusal(HostFailure::kPathNotFound), {3, 30}, 76},
      {"access denied", refusal(HostFailure::kAccessDenied), {3, 30}, 75},
      {"sharing violation", refusal(HostFailure::kSharingViolation), {3, 30}, 70},
      {"lock violation", refusal(HostFailure::kLockViolation), {3, 30}, 70},
      {"sharing violation under version 2", refusal(HostFailure::kSharingViolation), {2, 11}, 75},
      {"no free handle", refusal(HostFailure::kTooManyOpenFiles), {3, 30}, 53},
      {"directory full", refusal(HostFailure::kDirectoryFull), {3, 30}, 53},
      {"other refusal", refusal(HostFailure::kOther), {3, 30}, 53},
      {"critical: drive not ready", critical(CriticalCode::kDriveNotReady), {3, 30}, 71},
      {"critical: unknown media", critical(CriticalCode::kUnknownMedia), {3, 30}, 72},
  };
  for (const RefusalCase& c : cases) {
    testing::FakeRun run;
    run.host.version = c.version;
    // The file exists, so a 53 comes from the refusal set below and not from a failed lookup.
    run.host.files["KVN_TEMP.TXT"] = "ab\r\n";
    run.host.refuseNextOpen = c.refusal;
    EXPECT_EQ(run.exitStatusOf([&] { openInputFile(run.program.files, "KVN_TEMP.TXT", 1); }),
              c.status)
        << c.name;
    EXPECT_EQ(run.host.console, errorReport(c.status, {code_segment::kInputFile, 4})) << c.name;
    EXPECT_FALSE(run.program.files.isOpen(1)) << c.name;
  }
}

// Here `name` is the file name passed to the open, not a title for the case.
struct NameCase {
  std::string name;
  std::int16_t fileNumber;
  int status;
};

TEST(OpenInputFile, BadNamesAndNumbers) {
  // An empty name gives 52 like a bad number, while a malformed one gives 64. A colon is accepted
  // only after a drive letter with a name behind it: "A:" alone, "KVN:TEMP.TXT" and a second colon
  // are all refused. MISSING.TXT is well formed but has no entry, hence 53.
  const std::vector<NameCase> cases = {
      {"", 1, 52},
      {"KVN_TEMP.TXT", 0, 52},
      {"KVN_TEMP.TXT", 256, 52},
      {"KVN_TEMP.TXT", -1, 52},
      {"KVN_TEMP.TXT", 2, 52},  // in use
      {"*.TXT", 1, 64},
      {"KVN_TEMP.TX?", 1, 64},
      {"KVN\tTEMP.TXT", 1, 64},
      {"A:B:KVN_TEMP.TXT", 1, 64},
      {"KVN:TEMP.TXT", 1, 64},
      {"A:", 1, 64},
      {"\"KVN\"", 1, 64},
      {"K+V", 1, 64},
      {"K,V", 1, 64},
      {"K;V", 1, 64},
      {"K<V", 1, 64},
      {"K=V", 1, 64},
      {"K>V", 1, 64},
      {"K[V", 1, 64},
      {"K]V", 1, 64},
      {"K|V", 1, 64},
      {"MISSING.TXT", 1, 53},
  };
  for (const NameCase& c : cases) {
    testing::FakeRun run;
    run.host.files["KVN_TEMP.TXT"] = "ab\r\n";
    run.host.files["OTHER.TXT"] = "";
    // Occupies number 2 for the "in use" case and leaves 1 free, so cases under 1 fail on their
    // name alone.
    openInputFile(run.program.files, "OTHER.TXT", 2);
    EXPECT_EQ(run.exitStatusOf([&] { openInputFile(run.program.files, c.name, c.fileNumber); }),
              c.status)
        << '"' << c.name << "\" under " << c.fileNumber;
    // Also covers OTHER.TXT, which was opened successfully: the stop must close it along with
    // anything the refused open left.
    EXPECT_EQ(run.host.openHandles(), 0) << c.name;
  }
}

// A relative name has to be completed with the current directory, so losing that directory stops
// the open with 68 before the file matters.
TEST(OpenInputFile, CurrentDirectoryUnavailable) {
  testing::FakeRun run;
  run.host.files["KVN_TEMP.TXT"] = "ab\r\n";
  run.host.currentDirectoryUnavailable = true;
  EXPECT_EQ(run.exitStatusOf([&] { openInputFile(run.program.files, "KVN_TEMP.TXT", 1); }), 68);
  EXPECT_EQ(run.host.console, errorReport(68, {code_segment::kInputFile, 3}));
}

// A name as given and the path the table must keep for it.
struct PathCase {
  std::string name;
  std::string path;
};

// The kept path is built from the name given, not from the host's spelling: the entry is
// kvn_temp.txt, yet the path ends in KVN_TEMP.TXT. A drive prefix is dropped, backslashes become
// slashes, and the current directory /work keeps its own case.
TEST(OpenInputFile, CompletesTheNameToAFullUpperCasedPath) {
  // The host's entries, as the fake finds them: the one of exactly the name, else the first
  // that equals it ignoring case.
  const std::vector<PathCase> cases = {
      {"KVN_TEMP.TXT", "/work/KVN_TEMP.TXT"},
      {"kvn_temp.txt", "/work/KVN_TEMP.TXT"},
      {"A:kvn_temp.txt", "/work/KVN_TEMP.TXT"},
      {"/data/in.txt", "/DATA/IN.TXT"},
      {"\\data\\in.txt", "/DATA/IN.TXT"},
      // The second byte of a two-byte character keeps its case, and is never a separator.
      {"\x83\x61.txt", "/work/\x83\x61.TXT"},
      {"\x83\x5C"
       "a.txt",
       "/work/\x83\x5C"
       "A.TXT"},
  };
  for (const PathCase& c : cases) {
    testing::FakeRun run;
    run.host.files["kvn_temp.txt"] = "";
    run.host.files["/data/in.txt"] = "";
    run.host.files["\x83\x61.txt"] = "";
    // The literal is split because a hex escape takes every hex digit that follows: "\x5Ca" would
    // be read as one escape.
    run.host.files
        ["\x83\x5C"
         "a.txt"] = "";
    EXPECT_EQ(run.exitStatusOf([&] { openInputFile(run.program.files, c.name, 1); }), std::nullopt)
        << c.name;
    // Must be an assertion that ends the test, since the next line dereferences the pointer.
    ASSERT_NE(run.program.files.input(1), nullptr) << c.name;
    EXPECT_EQ(run.program.files.input(1)->path, c.path) << c.name;
  }
}

// Counterpart of the test above: with a full path the current directory is not needed, so its loss
// goes unnoticed.
TEST(OpenInputFile, AbsoluteNameNeedsNoCurrentDirectory) {
  testing::FakeRun run;
  run.host.files["/data/in.txt"] = "x";
  run.host.currentDirectoryUnavailable = true;
  openInputFile(run.program.files, "/data/in.txt", 1);
  EXPECT_EQ(readLine(run.program.files, 1), "x");
}

// Checks that errors from a real file system arrive as the same statuses: 75 for a directory in
// place of the file, 53 for a missing file, 76 for a missing directory.
TEST(OpenInputFile, RealHost) {
  {
    testing::RealFilesRun run;
    std::filesystem::create_directory(run.directory.path() / "KVN_TEMP.TXT");
    EXPECT_EQ(run.exitStatusOf([&] { openInputFile(run.program.files, "KVN_TEMP.TXT", 1); }), 75);
  }
  {
    testing::RealFilesRun run;
    EXPECT_EQ(run.exitStatusOf([&] { openInputFile(run.program.files, "KVN_TEMP.TXT", 1); }), 53);
    EXPECT_TRUE(std::filesystem::is_empty(run.directory.path()));  // nothing created
  }
  {
    testing::RealFilesRun run;
    EXPECT_EQ(run.exitStatusOf([&] { openInputFile(run.program.files, "NO_DIR/KVN_TEMP.TXT", 1); }),
              76);
  }
  {
    testing::RealFilesRun run;
    // The two names differ only in case, so this part needs a file system that tells them apart.
    // Neither equals KVN_TEMP.TXT, which forces the lookup that ignores case to choose.
    run.directory.write("Kvn_Temp.txt", "mixed\r\n");
    run.directory.write("kvn_temp.txt", "lower\r\n");
    EXPECT_EQ(readAll(run.program.files, "KVN_TEMP.TXT"), Lines{"mixed"});  // "K" sorts before "k"
    // From now on an entry with exactly the wanted name exists, and it must win over both others.
    run.directory.write("KVN_TEMP.TXT", "exact\r\n");
    EXPECT_EQ(readAll(run.program.files, "KVN_TEMP.TXT"), Lines{"exact"});
    EXPECT_EQ(run.program.files.openNumbers(), std::vector<int>{});
    std::string cwd;
    ASSERT_TRUE(run.host.currentDirectory(cwd).ok());
    openInputFile(run.program.files, "kvn_temp.txt", 1);
    // The directory part stays as the host reports it; only the name given is upper-cased.
    EXPECT_EQ(run.program.files.input(1)->path, cwd + "/KVN_TEMP.TXT");
    closeFile(run.program.files, 1);
  }
}

// The lines of `content` read one byte at a time straight from the rules: the data ends at the
// first byte 26; a CR ends a line unless a LF came right before it, and takes one LF after it
// along; bytes 0 vanish. `tooLong` is set, and the lines before it kept, when a line reaches
// 32767 bytes.
Lines referenceLines(const std::string& content, bool& tooLong) {
  // Without a byte 26, find gives npos and substr keeps the whole content.
  const std::string data = content.substr(0, content.find('\x1a'));
  Lines lines;
  tooLong = false;
  std::size_t i = 0;
  while (i < data.size()) {
    std::string line;
    // Starts afresh for each line, so a LF taken along with a CR does not protect the next CR.
    // "a\r\n\rb" gives "a", an empty line and "b".
    char previous = 0;
    while (i < data.size()) {
      const char c = data[i++];
      if (c == '\r' && previous != '\n') {
        if (i < data.size() && data[i] == '\n') ++i;
        break;
      }
      // Set before bytes 0 are skipped, so a byte 0 counts as the previous byte even though it
      // vanishes. That is why the CR in "\n\0\r" ends the line.
      previous = c;
      if (c == '\0') continue;
      // Tested after line ends and bytes 0 have been handled, so a line of 32766 bytes may still
      // be followed by either; only one more kept byte is too many.
      if (line.size() == 32766) {
        tooLong = true;
        return lines;
      }
      line += c;
    }
    // Also reached when the data ends without a CR, so a last unfinished line counts, even one
    // made of bytes 0 alone. After a final CR the outer loop stops, so no extra empty line
    // appears.
    lines.push_back(line);
  }
  return lines;
}

// Random files of line ends, bytes 0, bytes 26, blanks and letters, with runs long enough to
// cross one or more 512-byte blocks and now and then a line too long.
class LineFileGenerator {
 public:
  // Joins 1 to 40 random pieces. Of 20 equally likely picks, 16 add a few bytes from kBytes; the
  // other four are for long runs, block boundaries, overlong lines and byte 26.
  std::string next() {
    std::string s;
    const int pieces = pick(1, 40);
    for (int i = 0; i < pieces; ++i) {
      switch (pick(0, 19)) {
        case 0:
          s.append(static_cast<std::size_t>(pick(1, 1200)), pick(0, 1) ? 'a' : ' ');
          break;
        case 1: {  // up to just before or past the next block boundary
          // With 500 bytes so far, n is 12 plus -3 to 1, so the file grows to 509 to 513 bytes. At
          // 511 bytes n can drop to -2, which the max below turns into nothing.
          const int n = 512 - static_cast<int>(s.size() % 512) + pick(-3, 1);
          s.append(static_cast<std::size_t>(std::max(n, 0)), 'a');
          break;
        }
        case 2:
          // Rare, as such a run is costly. Its length lies on both sides of the 32766 limit, so
          // not every such run makes a line too long.
          if (pick(0, 199) == 0) s.append(static_cast<std::size_t>(pick(32760, 32800)), 'a');
          break;
        case 3:
          if (pick(0, 9) == 0) s += '\x1a';
          break;
        default: {
          static const char kBytes[] = {'\r', '\n', '\0', ' ', 'a'};
          const int n = pick(1, 6);
          for (int k = 0; k < n; ++k) s += kBytes[pick(0, 4)];
        }
      }
    }
    return s;
  }

 private:
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  // A fixed seed gives the same sequence on each run with the same standard library, so the file
  // number in a failure message can be used to find the file again.
  std::mt19937 random_{7};
};

constexpr int kLineFiles = testing::kSanitizedBuild ? 3000 : 30000;

// Compares lines, status, report and the sizes of the host reads with what the byte-by-byte reader
// and the block size predict.
TEST(ReadLine, RandomFilesReadAsByteByByte) {
  LineFileGenerator generator;
  // The loop gives up after ten differing files, which keeps one broken rule from flooding the
  // output.
  int tooLongFiles = 0, differences = 0;
  for (int i = 0; i < kLineFiles && differences < 10; ++i) {
    const std::string content = generator.next();
    bool tooLong = false;
    const Lines expected = referenceLines(content, tooLong);

    testing::FakeRun run;
    run.host.files["IN.TXT"] = content;
    OpenFileTable& files = run.program.files;
    // Declared outside the body so that lines read before a stop survive it; referenceLines
    // likewise returns those before the overlong one.
    Lines lines;
    // A third of the files through the form that reuses one string, left longer than the next
    // line; a third through nextLineView, which takes lines whole from the block where it can.
    const int form = i % 3;
    const auto status = run.exitStatusOf([&] {
      openInputFile(files, "IN.TXT", 1);
      // Longer than the longest legal line, so bytes left over from an earlier content would show
      // up as 'q' in form 0.
      std::string line(40000, 'q');
      if (form == 2) {
        std::string_view view;
        while (nextLineView(files, 1, line, view)) lines.emplace_back(view);
      }
      // In form 2 the loop above has already reached the end, so this one should find nothing
      // more.
      while (atEndOfFile(files, 1) == 0) {
        if (form == 0) {
          readLine(files, 1, line);
          lines.push_back(line);
        } else {
          lines.push_back(readLine(files, 1));
        }
      }
      closeFile(files, 1);
    });
    // The status must be 5 exactly when the reference met an overlong line, and no stop may happen
    // otherwise.
    const bool same =
        lines == expected && status == (tooLong ? std::optional<int>(5) : std::nullopt);
    if (!same) {
      ++differences;
      ADD_FAILURE() << "file " << i << " of " << content.size() << " bytes: " << lines.size()
                    << " lines against " << expected.size() << ", status "
                    << (status ? *status : 0);
      continue;
    }
    if (tooLong) {
      ++tooLongFiles;
      EXPECT_EQ(run.host.console, errorReport(5, {code_segment::kInputFile, 10}));
      // The stop cuts reading short, so the count of reads below does not apply.
      continue;
    }
    // One read per 512-byte block up to the end of the data, each asking for a whole block;
    // at the physical end one more that gives nothing.
    const std::size_t end = content.find('\x1a');
    // 600 bytes without byte 26 take 2 reads for the data and 1 that finds the end, so 3. A byte
    // 26 at offset 511 lies in the first block and needs 1 read; at offset 512 it needs 2, and no
    // read follows it.
    const std::size_t reads =
        end == std::string::npos ? (content.size() + 511) / 512 + 1 : end / 512 + 1;
    EXPECT_EQ(run.host.readSizes, std::vector<std::size_t>(reads, 512)) << "file " << i;
  }
  // Guards the test itself: if the generator or the number of files changes so that no line is too
  // long, the error 5 path would go unchecked without notice.
  EXPECT_GT(tooLongFiles, 0);
}

}  // namespace
}  // namespace meridot
