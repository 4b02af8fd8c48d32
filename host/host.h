// The host layer: the operating-system services that meridot uses, and nothing else.
//
// The program was written for a disk operating system whose console, keyboard, break
// checking, critical-error handling and file services it calls directly. This interface
// stands in their place, shaped by what the program expects of them. The program's code
// reaches the operating system only through it: PosixHost is the real one, FakeHost
// (tests) plays every failure on demand.
#ifndef MERIDOT_HOST_HOST_H_
#define MERIDOT_HOST_HOST_H_

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

namespace meridot {

struct SystemVersion {
  int major = 0;
  int minor = 0;
};

// Why the host refused a file service. Each implementation sorts its operating system's
// error codes into these conditions in exactly one place; callers never see errno.
enum class HostFailure : std::uint8_t {
  kNone,              // the service succeeded
  kFileNotFound,      // no entry of that name
  kPathNotFound,      // a directory of the path does not exist
  kAccessDenied,      // access denied, and no sharing or lock violation is known
  kSharingViolation,  // access denied: another process holds the file (extended error info)
  kLockViolation,     // access denied: a region of the file is locked by another process
  kDirectoryFull,     // the directory has no room for a new entry
  kFileExists,        // creating: an entry of that name is there already (made meanwhile)
  kTooManyOpenFiles,  // no free file handle
  kCritical,          // a critical disk failure; HostStatus::criticalCode tells which
  kOther,             // any other refusal (invalid access, invalid handle, ...)
};

// Failure codes of the critical-error interface, for HostFailure::kCritical.
enum class CriticalCode : std::uint8_t {
  kWriteProtected = 0,
  kUnknownUnit = 1,
  kDriveNotReady = 2,
  kUnknownCommand = 3,
  kDataError = 4,
  kBadRequestLength = 5,
  kSeekError = 6,
  kUnknownMedia = 7,
  kSectorNotFound = 8,
  kOutOfPaper = 9,
  kWriteFault = 10,
  kReadFault = 11,
  kGeneralFailure = 12,
};

struct HostStatus {
  HostFailure failure = HostFailure::kNone;
  CriticalCode criticalCode = CriticalCode::kGeneralFailure;  // only for kCritical

  bool ok() const { return failure == HostFailure::kNone; }
  bool sharingOrLock() const {
    return failure == HostFailure::kSharingViolation || failure == HostFailure::kLockViolation;
  }
};

using HostHandle = int;

struct HostOpen {
  HostStatus status;
  HostHandle handle = -1;  // valid only when status.ok()
};

struct HostTransfer {
  HostStatus status;
  std::size_t count =
      0;  // bytes delivered or taken; a write taking fewer than asked is a full disk
};

class Host {
 public:
  virtual ~Host() = default;

  // --- Process and console -------------------------------------------------------------

  // The system's version. PosixHost reports 3.30, so the sharing/lock distinction applies.
  virtual SystemVersion systemVersion() = 0;

  // Device information of the standard handles: true only for a character device that is the
  // console itself (a terminal). A file, a pipe, the null device or any other device: false.
  virtual bool standardInputIsConsole() = 0;
  virtual bool standardOutputIsConsole() = 0;

  // The extended break-checking setting.
  virtual bool breakChecking() = 0;
  virtual void setBreakChecking(bool on) = 0;

  // Take over, and later give back, the system's handling of critical disk failures: while
  // taken over, such failures come back from the file services as HostFailure::kCritical
  // instead of the system asking the user how to go on.
  virtual void takeOverCriticalErrors() = 0;
  virtual void restoreCriticalErrors() = 0;

  // Reset the disk buffers (asked for after a write-protected disk).
  virtual void resetDisk() = 0;

  // Direct console output of bytes to the standard output handle, without break checking;
  // follows redirection of the standard output. Bytes the standard output refuses are lost.
  // On a terminal whose locale decodes UTF-8, PosixHost shows the program's Shift-JIS texts
  // converted (host/console_text.h); anywhere else the bytes go out as they are.
  virtual void consoleOutput(std::string_view bytes) = 0;

  // Console output as above that tells whether it got through: true only when every byte was
  // taken. For texts whose loss the program reports by its exit status (--help, --version),
  // where the standard output may be a full disk or a closed pipe.
  virtual bool consoleWrite(std::string_view bytes) = 0;

  // Bytes to the standard error handle, for the companion programs' messages; follows
  // redirection of the standard error. Written whole where the system takes them, else lost.
  virtual void errorOutput(std::string_view bytes) = 0;

  // A short fixed pause of busy work (a fraction of a second).
  virtual void pause() = 0;

  // Discard every keystroke waiting in the keyboard buffer.
  virtual void flushKeyboard() = 0;

  // Wait for one key and read it without echo and without break checking; the terminal's
  // settings are as before afterwards. The key's value is of no interest to the program.
  virtual void readKeyWithoutEcho() = 0;

  // End the process with this exit status. Never returns (the fake throws HostExit).
  [[noreturn]] virtual void terminate(int exitStatus) = 0;

  // --- Files ---------------------------------------------------------------------------
  // Names are plain names relative to the current directory. The host maps them onto its
  // file system: an entry of exactly that name, else the first entry (in byte order) whose
  // name equals it ignoring ASCII case, else (creating only) a new entry of exactly that name.

  // The current directory, for completing a name to a full path. Fails when the system
  // cannot report it.
  virtual HostStatus currentDirectory(std::string& path) = 0;

  // Open an existing file for reading only, with no sharing restriction asked for.
  virtual HostOpen openForReading(std::string_view name) = 0;

  // Open an existing file for writing without changing it: not cut, not re-created; it keeps
  // its attributes, links and owner. An absent file: kFileNotFound. A directory: kAccessDenied.
  // A device or a named pipe is opened as it is; a pipe that nobody reads is refused at once
  // (a critical failure, kUnknownUnit) rather than waited on. A symbolic link is followed only
  // when it belongs to the user running the program; another's: kAccessDenied. A file that was
  // opened for reading during the run, under whatever name (the same device and file, through
  // a hard or symbolic link): kAccessDenied, so the input is never overwritten.
  virtual HostOpen openForWriting(std::string_view name) = 0;

  // Create a new empty file with ordinary attributes and close it again. Fails with
  // kDirectoryFull when the directory has no room, kAccessDenied when creating is refused.
  // The name's entry may be a symbolic link to nothing: the user's own is followed and its
  // target created; another's: kAccessDenied.
  virtual HostStatus createFile(std::string_view name) = 0;

  // Read up to buffer.size() bytes at the current position. count 0: the physical end.
  virtual HostTransfer read(HostHandle handle, std::span<char> buffer) = 0;

  // Write bytes at the current position. A count below bytes.size() with an ok status means
  // the disk is full: the bytes counted were taken and stay in the file.
  virtual HostTransfer write(HostHandle handle, std::span<const char> bytes) = 0;

  // Cut the file at its current position (the zero-length write). A device or a pipe has no
  // length: nothing is cut, and the call succeeds.
  virtual HostStatus truncate(HostHandle handle) = 0;

  // Close the handle. On failure the handle is released all the same.
  virtual HostStatus close(HostHandle handle) = 0;
};

// The case rule of names: equal when they have the same length and their bytes are equal
// once ASCII capitals are read as small letters. No other byte folds.
inline bool sameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Ends the process through the host; the guard below is never reached.
[[noreturn]] inline void endProcess(Host& host, int exitStatus) {
  host.terminate(exitStatus);
  std::abort();
}

}  // namespace meridot

#endif  // MERIDOT_HOST_HOST_H_
