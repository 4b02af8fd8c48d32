// PosixHost: the host services on Linux and other POSIX systems.
//
// The console is a terminal (isatty); the keyboard is the terminal on the standard input;
// break checking and the takeover of critical disk failures have no counterpart and are kept
// as settings only (the terminal's interrupt key keeps its usual effect during the run; while
// a key is awaited it is read as a key). File failures are sorted from errno in one function.
#ifndef MERIDOT_HOST_POSIX_HOST_H_
#define MERIDOT_HOST_POSIX_HOST_H_

#include <cstdint>
#include <utility>
#include <vector>

#include "host/host.h"

namespace meridot {

class PosixHost final : public Host {
 public:
  // Opens the null device on each of the standard handles 0 to 2 that is closed, so that no
  // file the program opens takes one of them. Ignores SIGPIPE for the process (console output
  // to a closed pipe is dropped) and SIGXFSZ (a write beyond the file-size limit fails as on
  // a full disk).
  PosixHost();

  SystemVersion systemVersion() override;
  bool standardInputIsConsole() override;
  bool standardOutputIsConsole() override;
  bool breakChecking() override { return breakChecking_; }
  void setBreakChecking(bool on) override { breakChecking_ = on; }
  void takeOverCriticalErrors() override {}
  void restoreCriticalErrors() override {}
  void resetDisk() override {}
  void consoleOutput(std::string_view bytes) override;
  bool consoleWrite(std::string_view bytes) override;
  void errorOutput(std::string_view bytes) override;
  void pause() override;
  void flushKeyboard() override;
  void readKeyWithoutEcho() override;
  [[noreturn]] void terminate(int exitStatus) override;

  HostStatus currentDirectory(std::string& path) override;
  HostOpen openForReading(std::string_view name) override;
  HostOpen openForWriting(std::string_view name) override;
  HostStatus createFile(std::string_view name) override;
  HostTransfer read(HostHandle handle, std::span<char> buffer) override;
  HostTransfer write(HostHandle handle, std::span<const char> bytes) override;
  HostStatus truncate(HostHandle handle) override;
  HostStatus close(HostHandle handle) override;

 private:
  bool breakChecking_ = true;
  // Device and file number of each file opened for reading, which openForWriting refuses.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> filesRead_;
};

// The entry a plain name stands for in its directory: the entry of exactly that name if there
// is one, else the first entry in byte order whose name equals it ignoring ASCII case, else
// the name itself.
std::string resolveEntryName(std::string_view name);

}  // namespace meridot

#endif  // MERIDOT_HOST_POSIX_HOST_H_
