// The real host's console and keyboard on a pseudo-terminal, and its file-name case rule on
// real files.
#include "host/posix_host.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace meridot {
namespace {

// A child process whose standard handles are the slave side of a new pseudo-terminal. The
// body's result string comes back through a pipe; `notify` lets the body tell the parent when
// it has reached a point.
class TerminalChild {
 public:
  explicit TerminalChild(const std::function<std::string(int notify)>& body) {
    int result[2], notify[2];
    if (::pipe(result) != 0 || ::pipe(notify) != 0) throw std::runtime_error("pipe");
    pid_ = ::forkpty(&master_, nullptr, nullptr, nullptr);
    if (pid_ < 0) throw std::runtime_error("forkpty");
    if (pid_ == 0) {
      ::close(result[0]);
      ::close(notify[0]);
      const std::string r = body(notify[1]);
      writeAll(result[1], r);
      ::_exit(0);
    }
    ::close(result[1]);
    ::close(notify[1]);
    result_ = result[0];
    notify_ = notify[0];
  }
  ~TerminalChild() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(master_);
    ::close(result_);
    ::close(notify_);
  }

  int master() const { return master_; }

  // Waits (up to 5 s) until the body has written a byte to its notify end.
  bool waitForNotice() {
    pollfd p{notify_, POLLIN, 0};
    char c;
    return ::poll(&p, 1, 5000) == 1 && ::read(notify_, &c, 1) == 1;
  }

  // Waits (up to 5 s) until the terminal is out of line mode: the child reads single keys.
  bool waitForKeyRead() {
    for (int i = 0; i < 1000; ++i) {
      termios t;
      if (::tcgetattr(master_, &t) == 0 && (t.c_lflag & ICANON) == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  void type(std::string_view keys) { writeAll(master_, keys); }

  // The body's result, once the child has ended (killed after 10 s), and everything the
  // terminal showed.
  std::string finish(std::string& shown) {
    std::string r;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool resultOpen = true, masterOpen = true;
    while ((resultOpen || masterOpen) && std::chrono::steady_clock::now() < deadline) {
      pollfd p[2] = {{result_, POLLIN, 0}, {master_, POLLIN, 0}};
      if (::poll(p, 2, 100) < 0) break;
      char buf[256];
      if (resultOpen && (p[0].revents & (POLLIN | POLLHUP)) != 0) {
        const ssize_t n = ::read(result_, buf, sizeof buf);
        if (n > 0) r.append(buf, n);
        if (n <= 0) resultOpen = false;
      }
      if (masterOpen && (p[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n > 0) shown.append(buf, n);
        if (n <= 0) masterOpen = false;  // EIO: the slave side is closed
      }
    }
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
    }
    pid_ = -1;
    return r;
  }

  static void writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::write(fd, bytes.data(), bytes.size());
      if (n <= 0) return;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }

 private:
  pid_t pid_ = -1;
  int master_ = -1, result_ = -1, notify_ = -1;
};

bool sameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

std::string flags(PosixHost& host) {
  return std::string(host.standardInputIsConsole() ? "1" : "0") +
         (host.standardOutputIsConsole() ? "1" : "0");
}

TEST(PosixHostConsole, OnlyAHandleOnTheTerminalIsTheConsole) {
  TerminalChild child([](int) {
    PosixHost host;
    std::string r = "terminal " + flags(host);
    const int terminal = ::dup(STDIN_FILENO);
    const int null = ::open("/dev/null", O_RDWR);
    char fileName[] = "/tmp/meridot-console-XXXXXX";
    const int file = ::mkstemp(fileName);
    ::unlink(fileName);
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return std::string("pipe failed");

    ::dup2(null, STDIN_FILENO);
    ::dup2(file, STDOUT_FILENO);
    r += ", null/file " + flags(host);
    ::dup2(pipeEnds[0], STDIN_FILENO);
    ::dup2(terminal, STDOUT_FILENO);
    r += ", pipe/terminal " + flags(host);
    ::dup2(terminal, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    r += ", terminal/null " + flags(host);
    return r;
  });
  std::string shown;
  EXPECT_EQ(child.finish(shown), "terminal 11, null/file 00, pipe/terminal 01, terminal/null 10");
}

// Keys typed before the flush are discarded; the key read takes one key typed after it,
// without echo, and leaves the terminal's settings as they were.
TEST(PosixHostConsole, FlushThenReadOneKeyWithoutEcho) {
  TerminalChild child([](int notify) {
    PosixHost host;
    std::string r;
    pollfd in{STDIN_FILENO, POLLIN, 0};
    r += ::poll(&in, 1, 5000) == 1 ? "pending" : "nothing pending";
    host.flushKeyboard();
    r += ::poll(&in, 1, 200) == 0 ? ", flushed" : ", still pending";

    termios before;
    ::tcgetattr(STDIN_FILENO, &before);
    TerminalChild::writeAll(notify, "F");
    host.readKeyWithoutEcho();
    termios after;
    ::tcgetattr(STDIN_FILENO, &after);
    r += sameSettings(before, after) ? ", settings kept" : ", settings changed";

    // What the key read left: read it without line mode, waiting at most 0.3 s.
    termios peek = after;
    peek.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    peek.c_cc[VMIN] = 0;
    peek.c_cc[VTIME] = 3;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &peek);
    char rest[32];
    const ssize_t n = ::read(STDIN_FILENO, rest, sizeof rest);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &after);
    r += ", left \"" + std::string(rest, n > 0 ? n : 0) + "\"";
    return r;
  });
  // A complete line, so that the child sees it pending while the terminal is in line mode.
  child.type("zz\n");
  ASSERT_TRUE(child.waitForNotice());
  ASSERT_TRUE(child.waitForKeyRead());
  child.type("xy");
  std::string shown;
  EXPECT_EQ(child.finish(shown), "pending, flushed, settings kept, left \"y\"");
  // The terminal echoed the line typed in line mode, but neither key typed for the key read.
  EXPECT_NE(shown.find("zz"), std::string::npos) << shown;
  EXPECT_EQ(shown.find_first_of("xy"), std::string::npos) << shown;
}

// The interrupt key answers the key read like any other key; the process is not stopped by it.
TEST(PosixHostConsole, InterruptKeyIsReadAsAKey) {
  TerminalChild child([](int) {
    PosixHost host;
    termios before;
    ::tcgetattr(STDIN_FILENO, &before);
    host.readKeyWithoutEcho();
    termios after;
    ::tcgetattr(STDIN_FILENO, &after);
    return std::string(sameSettings(before, after) ? "read, settings kept"
                                                   : "read, settings changed");
  });
  ASSERT_TRUE(child.waitForKeyRead());
  termios t;
  ASSERT_EQ(::tcgetattr(child.master(), &t), 0);
  child.type(std::string(1, static_cast<char>(t.c_cc[VINTR])));
  std::string shown;
  EXPECT_EQ(child.finish(shown), "read, settings kept");
}

// Each closed standard handle is the null device once the host is made; open ones stay what
// they are, and a file opened then takes a descriptor above them.
TEST(PosixHostStart, ClosedStandardHandlesBecomeTheNullDevice) {
  struct Case {
    std::vector<int> closed;
  };
  const Case cases[] = {{{1}}, {{0}}, {{2}}, {{0, 1, 2}}, {{0, 2}}};
  struct stat null;
  ASSERT_EQ(::stat("/dev/null", &null), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.closed));
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (const int fd : c.closed) ::close(fd);
      PosixHost host;
      // Bit fd: handle fd is the null device; bit 3: the next file opened is above 2.
      int bits = 0;
      for (int fd = 0; fd <= 2; ++fd) {
        struct stat st;
        if (::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == null.st_rdev) {
          bits |= 1 << fd;
        }
      }
      const HostOpen opened = host.openForReading("/dev/null");
      if (opened.status.ok() && opened.handle > 2) bits |= 8;
      ::_exit(bits);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    int expected = 8;
    for (const int fd : c.closed) expected |= 1 << fd;
    // The test's own handles are pipes or terminals or files, not the null device, unless the
    // test runner made them so.
    for (int fd = 0; fd <= 2; ++fd) {
      struct stat st;
      if (::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == null.st_rdev) {
        expected |= 1 << fd;
      }
    }
    EXPECT_EQ(WEXITSTATUS(status), expected);
  }
}

TEST(ResolveEntryName, ExactNameElseFirstCaseInsensitiveMatchElseTheName) {
  struct Case {
    std::vector<std::string> entries;
    std::string name;
    std::string expected;
  };
  const Case cases[] = {
      {{"TEMP.TXT", "temp.txt"}, "temp.txt", "temp.txt"},
      {{"TEMP.TXT", "temp.txt"}, "TEMP.TXT", "TEMP.TXT"},
      {{"TEMP.TXT", "temp.txt"}, "Temp.Txt", "TEMP.TXT"},  // 'T' (54) before 't' (74)
      {{"temp.TXT", "Temp.txt", "tEMP.TXT"}, "TEMP.TXT", "Temp.txt"},
      {{"kvn_temp.txt"}, "KVN_TEMP.TXT", "kvn_temp.txt"},
      {{"TEMP.TXT.BAK", "TEMP.TX"}, "temp.txt", "temp.txt"},  // no entry of that name in any case
      {{}, "KVN_TEMP.TXT", "KVN_TEMP.TXT"},
      {{"\xC4"
        "EMP.TXT"},
       "\xE4"
       "emp.txt",
       "\xE4"
       "emp.txt"},  // only ASCII letters fold
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char pattern[] = "/tmp/meridot-names-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::filesystem::path dir = pattern;
    for (const std::string& entry : c.entries) std::ofstream(dir / entry) << entry;
    EXPECT_EQ(resolveEntryName((dir / c.name).string()), (dir / c.expected).string());
    std::filesystem::remove_all(dir);
  }
}

}  // namespace
}  // namespace meridot
