#include "host/posix_host.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/console_text.h"

namespace meridot {
namespace {

HostStatus fail(HostFailure failure, CriticalCode code = CriticalCode::kGeneralFailure) {
  return HostStatus{failure, code};
}

// The one place where errno becomes a host failure.
HostStatus sortError(int err) {
  switch (err) {
    case ENOENT:
      return fail(HostFailure::kFileNotFound);
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return fail(HostFailure::kPathNotFound);
    case EACCES:
    case EPERM:
    case EISDIR:
      return fail(HostFailure::kAccessDenied);
    case ETXTBSY:
    case EBUSY:
      return fail(HostFailure::kSharingViolation);
    case EAGAIN:
    case EDEADLK:
    case ENOLCK:
      return fail(HostFailure::kLockViolation);
    case EMFILE:
    case ENFILE:
      return fail(HostFailure::kTooManyOpenFiles);
    case ENOSPC:
    case EDQUOT:
      return fail(HostFailure::kDirectoryFull);
    case EEXIST:
      return fail(HostFailure::kFileExists);
    case EROFS:
      return fail(HostFailure::kCritical, CriticalCode::kWriteProtected);
    case ENXIO:
    case ENODEV:
      return fail(HostFailure::kCritical, CriticalCode::kUnknownUnit);
    case ENOMEDIUM:
      return fail(HostFailure::kCritical, CriticalCode::kDriveNotReady);
    case EIO:
      return fail(HostFailure::kCritical, CriticalCode::kGeneralFailure);
    default:
      return fail(HostFailure::kOther);
  }
}

bool entryExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// The directory part of a name has no entry (or is no directory): the path is not found.
bool directoryMissing(const std::string& name) {
  const auto slash = name.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : name.substr(0, slash + 1);
  struct stat st;
  return ::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode);
}

HostStatus openFailure(int err, const std::string& name) {
  if (err == ENOENT && directoryMissing(name)) return fail(HostFailure::kPathNotFound);
  return sortError(err);
}

HostOpen openExisting(std::string_view name, int flags) {
  const std::string path = resolveEntryName(name);
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return HostOpen{openFailure(errno, path), -1};
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return HostOpen{fail(HostFailure::kAccessDenied), -1};
  }
  return HostOpen{HostStatus{}, fd};
}

// The terminal's settings while the key read has it out of line mode, for the handler below.
termios gSettingsBeforeKeyRead;
volatile std::sig_atomic_t gKeyReadChangedTerminal = 0;

// The signals that end the process by default and may come from outside while the key read
// waits (the terminal's own keys do not send them then).
constexpr int kEndingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGALRM, SIGUSR1, SIGUSR2};
constexpr std::size_t kEndingSignalCount = std::size(kEndingSignals);

// Gives the terminal its settings back, then lets the signal end the process as it would
// have: default action, unblocked, raised again. Only async-signal-safe calls.
extern "C" void endWithTerminalRestored(int signal) {
  if (gKeyReadChangedTerminal != 0) ::tcsetattr(STDIN_FILENO, TCSANOW, &gSettingsBeforeKeyRead);
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  ::sigemptyset(&byDefault.sa_mask);
  ::sigaction(signal, &byDefault, nullptr);
  sigset_t only;
  ::sigemptyset(&only);
  ::sigaddset(&only, signal);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
}

// While it lives, the ending signals (those not ignored) restore the terminal first.
class TerminalGuard {
 public:
  explicit TerminalGuard(const termios& settings) {
    gSettingsBeforeKeyRead = settings;
    gKeyReadChangedTerminal = 1;
    struct sigaction restoring {};
    restoring.sa_handler = endWithTerminalRestored;
    ::sigemptyset(&restoring.sa_mask);
    for (const int signal : kEndingSignals) ::sigaddset(&restoring.sa_mask, signal);
    for (std::size_t i = 0; i < kEndingSignalCount; ++i) {
      installed_[i] = ::sigaction(kEndingSignals[i], nullptr, &previous_[i]) == 0 &&
                      previous_[i].sa_handler != SIG_IGN &&
                      ::sigaction(kEndingSignals[i], &restoring, nullptr) == 0;
    }
  }
  ~TerminalGuard() {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &gSettingsBeforeKeyRead);
    gKeyReadChangedTerminal = 0;
    for (std::size_t i = 0; i < kEndingSignalCount; ++i) {
      if (installed_[i]) ::sigaction(kEndingSignals[i], &previous_[i], nullptr);
    }
  }
  TerminalGuard(const TerminalGuard&) = delete;
  TerminalGuard& operator=(const TerminalGuard&) = delete;

 private:
  struct sigaction previous_[kEndingSignalCount] {};
  bool installed_[kEndingSignalCount] = {};
};

}  // namespace

std::string resolveEntryName(std::string_view name) {
  std::string path(name);
  if (entryExists(path)) return path;
  const auto slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
  const std::string prefix = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string_view base =
      std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
  DIR* d = ::opendir(dir.empty() ? "/" : dir.c_str());
  if (d == nullptr) return path;
  std::vector<std::string> matches;
  while (const dirent* e = ::readdir(d)) {
    if (sameIgnoringAsciiCase(e->d_name, base)) matches.emplace_back(e->d_name);
  }
  ::closedir(d);
  if (matches.empty()) return path;
  return prefix + *std::min_element(matches.begin(), matches.end());
}

PosixHost::PosixHost() {
  // A standard handle that was closed would be taken by the first file opened, and a report
  // meant for the console would land in it: each closed one is the null device instead.
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0 && null != fd) {
      ::dup2(null, fd);
      ::close(null);
    }
  }
  // A report written to a pipe whose reader has gone is lost, as on a console that is not
  // there; the run still ends with its own exit status.
  ::signal(SIGPIPE, SIG_IGN);
  // A write beyond the file-size limit fails as on a full disk (the program's error 61)
  // instead of ending the process without a report.
  ::signal(SIGXFSZ, SIG_IGN);
}

SystemVersion PosixHost::systemVersion() { return SystemVersion{3, 30}; }
bool PosixHost::standardInputIsConsole() { return ::isatty(STDIN_FILENO) == 1; }
bool PosixHost::standardOutputIsConsole() { return ::isatty(STDOUT_FILENO) == 1; }

void PosixHost::consoleOutput(std::string_view bytes) {
  consoleWrite(bytes);  // a refused byte has nowhere left to be reported to
}

bool PosixHost::consoleWrite(std::string_view bytes) {
  // The program's Shift-JIS texts are shown converted on a terminal that decodes UTF-8.
  const bool terminal = ::isatty(STDOUT_FILENO) == 1;
  const std::string shown =
      terminal ? consoleText(bytes, true, environmentCodeset()) : std::string(bytes);
  std::string_view rest = shown;
  while (!rest.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, rest.data(), rest.size());
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return false;
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void PosixHost::errorOutput(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // nowhere left to report to
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void PosixHost::pause() { std::this_thread::sleep_for(std::chrono::milliseconds(200)); }

void PosixHost::flushKeyboard() { ::tcflush(STDIN_FILENO, TCIFLUSH); }

void PosixHost::readKeyWithoutEcho() {
  termios saved;
  std::optional<TerminalGuard> guard;
  if (::tcgetattr(STDIN_FILENO, &saved) == 0) {
    // No line mode, no echo, and no break checking: the interrupt, quit and suspend keys and
    // the flow-control keys are keys like any other here, so no key typed can stop the
    // process while the terminal is in this state. A signal sent from outside still can: the
    // guard gives the terminal its settings back first.
    guard.emplace(saved);
    termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
  char key;
  while (::read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
  }
}

void PosixHost::terminate(int exitStatus) { std::exit(exitStatus); }

HostStatus PosixHost::currentDirectory(std::string& path) {
  std::vector<char> buffer(4096);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return fail(HostFailure::kPathNotFound);
    buffer.resize(buffer.size() * 2);
  }
  path = buffer.data();
  return HostStatus{};
}

HostOpen PosixHost::openForReading(std::string_view name) {
  const HostOpen opened = openExisting(name, O_RDONLY);
  struct stat st;
  if (opened.status.ok() && ::fstat(opened.handle, &st) == 0) {
    filesRead_.emplace_back(st.st_dev, st.st_ino);
  }
  return opened;
}

// A symbolic link is followed only when it is the user's own (the kernel's rule for links in
// sticky directories): anyone who may write the directory could have made it point at a file
// of the user's. An entry that is no link is opened without following one, so a link put in
// its place meanwhile is refused too. Without waiting: a named pipe that no process reads is
// refused (a device that is not there), not waited on. Writes wait as usual.
HostOpen PosixHost::openForWriting(std::string_view name) {
  const std::string path = resolveEntryName(name);
  const HostOpen refused{fail(HostFailure::kAccessDenied), -1};
  struct stat link;
  const bool isLink = ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
  if (isLink && link.st_uid != ::geteuid()) return refused;
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | (isLink ? 0 : O_NOFOLLOW));
  if (fd < 0) {
    if (errno == ELOOP && !isLink) return refused;
    return HostOpen{openFailure(errno, path), -1};
  }
  // Refused after all: a directory, a link changed since it was looked at, or a file that was
  // opened for reading (the segment file under another name; a device may be both).
  struct stat st = {};
  struct stat again = {};
  const bool linkKept = !isLink || (::lstat(path.c_str(), &again) == 0 &&
                                    again.st_dev == link.st_dev && again.st_ino == link.st_ino);
  const bool known = ::fstat(fd, &st) == 0;
  const std::pair<std::uint64_t, std::uint64_t> identity(st.st_dev, st.st_ino);
  const bool read = known && S_ISREG(st.st_mode) &&
                    std::find(filesRead_.begin(), filesRead_.end(), identity) != filesRead_.end();
  if (!known || S_ISDIR(st.st_mode) || !linkKept || read) {
    ::close(fd);
    return refused;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return HostOpen{HostStatus{}, fd};
}

// An entry already there that is a link of the user's own to nothing is followed, and its
// target created, as a shell's `>` would; someone else's link is refused.
HostStatus PosixHost::createFile(std::string_view name) {
  const std::string path = resolveEntryName(name);
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0 && errno == EEXIST) {
    struct stat link;
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return sortError(EEXIST);
    if (link.st_uid != ::geteuid()) return fail(HostFailure::kAccessDenied);
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    // The link is there, so a missing entry is a directory on the way to its target.
    if (fd < 0) return errno == ENOENT ? fail(HostFailure::kPathNotFound) : sortError(errno);
  } else if (fd < 0) {
    return openFailure(errno, path);
  }
  ::close(fd);
  return HostStatus{};
}

HostTransfer PosixHost::read(HostHandle handle, std::span<char> buffer) {
  for (;;) {
    const ssize_t n = ::read(handle, buffer.data(), buffer.size());
    if (n >= 0) return HostTransfer{HostStatus{}, static_cast<std::size_t>(n)};
    if (errno != EINTR) {
      HostStatus status = sortError(errno);
      if (status.failure == HostFailure::kCritical) status.criticalCode = CriticalCode::kReadFault;
      return HostTransfer{status, 0};
    }
  }
}

HostTransfer PosixHost::write(HostHandle handle, std::span<const char> bytes) {
  std::size_t taken = 0;
  while (taken < bytes.size()) {
    const ssize_t n = ::write(handle, bytes.data() + taken, bytes.size() - taken);
    if (n > 0) {
      taken += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // A full disk (or quota, or file size limit): the bytes taken so far stay in the file.
    if (n == 0 || errno == ENOSPC || errno == EDQUOT || errno == EFBIG) break;
    HostStatus status = sortError(errno);
    if (status.failure == HostFailure::kCritical) status.criticalCode = CriticalCode::kWriteFault;
    return HostTransfer{status, taken};
  }
  return HostTransfer{HostStatus{}, taken};
}

HostStatus PosixHost::truncate(HostHandle handle) {
  // A device or a pipe has no length to cut: what is written goes to it as it is written.
  struct stat st;
  if (::fstat(handle, &st) != 0) return sortError(errno);
  if (!S_ISREG(st.st_mode)) return HostStatus{};
  const off_t position = ::lseek(handle, 0, SEEK_CUR);
  if (position < 0 || ::ftruncate(handle, position) != 0) return sortError(errno);
  return HostStatus{};
}

HostStatus PosixHost::close(HostHandle handle) {
  if (::close(handle) != 0 && errno != EINTR) return sortError(errno);
  return HostStatus{};
}

}  // namespace meridot
