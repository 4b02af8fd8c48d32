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
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "binary_run.h"
#include "shift_jis.h"
#include "tests/support/twenty_horizontals.h"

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

// --- Symbolic links in place of TEMP.TXT -------------------------------------------------

// A link is followed only when it is the user's own; another's stops the run with 75 and
// nothing is written, its target untouched or not created. (The test runs the program as
// itself and gives the other links to the user nobody; only root may do that.)
TEST(RealFaults, SymbolicLinkAsThePlotFileIsFollowedOnlyWhenItIsOnesOwn) {
  const std::string input = twentyHorizontals();
  const std::string plot = plotOfTwentyHorizontals();
  struct Case {
    const char* what;
    bool targetExists;
    bool ownLink;
    int status;
  };
  const Case cases[] = {
      {"own link to a file", true, true, 0},
      {"own link to nothing: the target is created", false, true, 0},
      {"another's link to a file", true, false, 75},
      {"another's link to nothing", false, false, 75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BinaryRun run;
    run.files = {{"KVN_TEMP.TXT", input}};
    if (c.targetExists) run.files["target.txt"] = "kept";
    bool linked = false;
    run.prepare = [&](const fs::path& dir) {
      fs::create_symlink("target.txt", dir / "TEMP.TXT");
      linked = c.ownLink || ::lchown((dir / "TEMP.TXT").c_str(), 65534, 65534) == 0;
    };
    const BinaryResult r = runBinary(run);
    if (!linked) GTEST_SKIP() << "cannot give a link to another user (not root)";
    EXPECT_EQ(r.exitStatus, c.status);
    Files expected = {{"KVN_TEMP.TXT", input}};
    if (c.status == 0) {
      EXPECT_EQ(r.output, "");
      expected["target.txt"] = plot;
      expected["TEMP.TXT"] = plot;  // read through the link
    } else {
      EXPECT_EQ(r.output, report(75, "パス名が不適切です", "0410:0004"));
      if (c.targetExists) expected["target.txt"] = "kept";
      if (c.targetExists) expected["TEMP.TXT"] = "kept";
    }
    EXPECT_EQ(r.files, expected);
  }
}

// --- The same file under another name -----------------------------------------------------

// TEMP.TXT that is the segment file itself (a hard link, a symbolic link, or by the case rule
// a link to kvn_temp.txt) stops the run with 75 before anything is written: the input is kept.
TEST(RealFaults, PlotFileThatIsTheSegmentFileIsRefused) {
  const std::string input = twentyHorizontals();
  struct Case {
    const char* what;
    const char* inputName;
    bool hard;
  };
  const Case cases[] = {{"hard link", "KVN_TEMP.TXT", true},
                        {"symbolic link", "KVN_TEMP.TXT", false},
                        {"link to kvn_temp.txt", "kvn_temp.txt", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BinaryRun run;
    run.files = {{c.inputName, input}};
    run.prepare = [&](const fs::path& dir) {
      std::ofstream(dir / c.inputName, std::ios::binary) << input;
      if (c.hard) {
        fs::create_hard_link(dir / c.inputName, dir / "TEMP.TXT");
      } else {
        fs::create_symlink(c.inputName, dir / "TEMP.TXT");
      }
    };
    const BinaryResult r = runBinary(run);
    EXPECT_EQ(r.exitStatus, 75);
    EXPECT_EQ(r.output, report(75, "パス名が不適切です", "0410:0004"));
    EXPECT_EQ(r.files, (Files{{c.inputName, input}, {"TEMP.TXT", input}}));
  }
}

// --- Permissions, for an unprivileged user ------------------------------------------------

// A copy of the program that the user nobody may run (the build tree may be closed to it), in
// a directory of its own; removed at the end.
class ProgramForNobody {
 public:
  ProgramForNobody() {
    char pattern[] = "/tmp/meridot-nobody-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return;
    dir_ = pattern;
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::copy_file(MERIDOT_BINARY, dir_ / "meridot");
  }
  ~ProgramForNobody() {
    std::error_code ignored;
    if (!dir_.empty()) fs::remove_all(dir_, ignored);
  }
  std::vector<std::string> command() const {
    return {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
            (dir_ / "meridot").string()};
  }

 private:
  fs::path dir_;
};

bool canRunAsNobody() {
  BinaryRun probe;
  probe.command = {"/usr/bin/setpriv",         "--reuid=nobody", "--regid=nogroup",
                   "--clear-groups",           "/bin/sh",        "-c",
                   "test \"$(id -u)\" = 65534"};
  return runBinary(probe).exitStatus == 0;
}

// Run as nobody (CI runs as root, whom permissions refuse nothing): an unreadable
// KVN_TEMP.TXT, a read-only TEMP.TXT and a directory that cannot be written each stop the run
// with 75 and leave the files as they were.
TEST(RealFaults, PermissionsRefusedToAnUnprivilegedUser) {
  if (!canRunAsNobody()) GTEST_SKIP() << "setpriv cannot switch to the user nobody here";
  const ProgramForNobody program;
  const std::string input = twentyHorizontals();
  using fs::perms;
  const perms readable = perms::owner_read | perms::group_read | perms::others_read;
  const perms writable = readable | perms::owner_write;
  const perms openDirectory = perms::all;
  const perms closedDirectory =
      perms::all & ~(perms::owner_write | perms::group_write | perms::others_write);
  struct Case {
    const char* what;
    perms inputMode;
    std::optional<perms> plotMode;  // TEMP.TXT, owned by nobody, holding "old"; or none
    perms directoryMode;
    int status;
    const char* address;
  };
  const Case cases[] = {
      {"unreadable KVN_TEMP.TXT", perms::none, std::nullopt, openDirectory, 75, "0200:0004"},
      {"read-only TEMP.TXT", readable, perms::owner_read, openDirectory, 75, "0410:0004"},
      {"directory that cannot be written", readable, std::nullopt, closedDirectory, 75,
       "0410:0005"},
      {"all allowed", readable, writable, openDirectory, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BinaryRun run;
    run.command = program.command();
    run.prepare = [&](const fs::path& dir) {
      fs::permissions(dir.parent_path(), perms::owner_all | perms::others_exec);
      std::ofstream(dir / "KVN_TEMP.TXT", std::ios::binary) << input;
      fs::permissions(dir / "KVN_TEMP.TXT", c.inputMode);
      if (c.plotMode) {
        std::ofstream(dir / "TEMP.TXT", std::ios::binary) << "old";
        ASSERT_EQ(::chown((dir / "TEMP.TXT").c_str(), 65534, 65534), 0);
        fs::permissions(dir / "TEMP.TXT", *c.plotMode);
      }
      fs::permissions(dir, c.directoryMode);
    };
    run.cleanUp = [](const fs::path& dir) { fs::permissions(dir, perms::owner_all); };
    const BinaryResult r = runBinary(run);
    EXPECT_EQ(r.errors, "");
    EXPECT_EQ(r.exitStatus, c.status);
    Files expected = {{"KVN_TEMP.TXT", input}};
    if (c.status == 0) {
      EXPECT_EQ(r.output, "");
      expected["TEMP.TXT"] = plotOfTwentyHorizontals();
    } else {
      EXPECT_EQ(r.output, report(75, "パス名が不適切です", c.address));
      if (c.plotMode) expected["TEMP.TXT"] = "old";
    }
    EXPECT_EQ(r.files, expected);
  }
}

// --- Full, read-only and obstructed file systems ------------------------------------------

// On a small tmpfs mounted on the run's directory (root may mount one; elsewhere the test is
// skipped): no room for the data, no free inode for a new file, the file system read-only with
// and without TEMP.TXT. The segment file is written before a read-only remount.
TEST(RealFaults, FullAndReadOnlyFileSystems) {
  const std::string input = twentyHorizontals();
  const std::string_view full = "ディスクに書き込むスペースがありません";
  const std::string_view tooMany = "ファイルが多すぎます";
  const std::string_view protectedDisk = "ファイル･ディスクが書き込み禁止です";
  struct Case {
    const char* what;
    const char* options;
    bool plotFileThere;  // TEMP.TXT holding "old"
    bool readOnly;
    int status;
    std::string_view message;
    const char* address;
    std::optional<std::string> plotAfter;
  };
  const Case cases[] = {
      // The segment file fills the one page: TEMP.TXT is made, its first block finds no room.
      {"no room for the data", "size=4k", false, false, 61, full, "0410:0007", ""},
      // The directory and the segment file take both inodes: TEMP.TXT cannot be made.
      {"no free inode", "size=64k,nr_inodes=2", false, false, 67, tooMany, "0410:0005",
       std::nullopt},
      {"read-only, TEMP.TXT there", "size=64k", true, true, 70, protectedDisk, "0410:0004", "old"},
      {"read-only, no TEMP.TXT", "size=64k", false, true, 70, protectedDisk, "0410:0005",
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool mounted = false;
    BinaryRun run;
    run.prepare = [&](const fs::path& dir) {
      if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, c.options) != 0) return;
      mounted = true;
      std::ofstream(dir / "KVN_TEMP.TXT", std::ios::binary) << input;
      if (c.plotFileThere) std::ofstream(dir / "TEMP.TXT", std::ios::binary) << "old";
      if (c.readOnly) {
        ASSERT_EQ(::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, c.options), 0);
      }
    };
    run.cleanUp = [&](const fs::path& dir) {
      if (mounted) ::umount2(dir.c_str(), MNT_DETACH);
    };
    const BinaryResult r = runBinary(run);
    if (!mounted) GTEST_SKIP() << "cannot mount a tmpfs here";
    EXPECT_EQ(r.exitStatus, c.status);
    EXPECT_EQ(r.output, "\r\n" + shiftJis(c.message) + "(ERR=" + std::to_string(c.status) +
                            ")\r\nmodule=MERIDOT  at address " + c.address + "\r\n");
    Files expected = {{"KVN_TEMP.TXT", input}};
    if (c.plotAfter) expected["TEMP.TXT"] = *c.plotAfter;
    EXPECT_EQ(r.files, expected);
  }
}

// A directory where a file is expected: 75, and the directory stays.
TEST(RealFaults, DirectoryInTheWay) {
  const std::string input = twentyHorizontals();
  struct Case {
    const char* what;
    const char* directory;
    const char* address;
    Files files;
  };
  const Case cases[] = {
      {"KVN_TEMP.TXT a directory", "KVN_TEMP.TXT", "0200:0004", {}},
      {"TEMP.TXT a directory", "TEMP.TXT", "0410:0004", {{"KVN_TEMP.TXT", input}}},
      {"temp.txt a directory", "temp.txt", "0410:0004", {{"KVN_TEMP.TXT", input}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BinaryRun run;
    run.files = c.files;
    bool stillThere = false;
    run.prepare = [&](const fs::path& dir) { fs::create_directory(dir / c.directory); };
    run.cleanUp = [&](const fs::path& dir) { stillThere = fs::is_directory(dir / c.directory); };
    const BinaryResult r = runBinary(run);
    EXPECT_EQ(r.exitStatus, 75);
    EXPECT_EQ(r.output, report(75, "パス名が不適切です", c.address));
    EXPECT_EQ(r.files, c.files);
    EXPECT_TRUE(stillThere);
  }
}

}  // namespace
}  // namespace meridot::testing
