// FakeHost: an in-memory host for tests, with one switch per failure the program must meet.
//
// Files live in `files` (exact names; the same case rule as the real host applies) and
// `directories`. Every console byte lands in `console`; the console and keyboard services
// are logged in order in `events`. terminate throws HostExit, so a test catches the end of
// a run in-process.
#ifndef MERIDOT_HOST_FAKE_HOST_H_
#define MERIDOT_HOST_FAKE_HOST_H_

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/host.h"

namespace meridot {

// Thrown by FakeHost::terminate.
struct HostExit {
  int status;
};

class FakeHost final : public Host {
 public:
  // --- What the fake plays -------------------------------------------------------------
  SystemVersion version{3, 30};
  bool inputConsole = false;   // standard input is the console
  bool outputConsole = false;  // standard output is the console

  std::map<std::string, std::string> files;  // name -> content
  std::set<std::string> directories;         // names that are directories
  // Names that are other names of a file in `files` (a hard or a symbolic link): name ->
  // the file's name. Opening one opens that file.
  std::map<std::string, std::string> links;
  std::string workingDirectory = "/work";

  // Failure switches. Each applies once, to the next call of that service, unless noted.
  std::optional<HostStatus> refuseNextOpen;    // openForReading / openForWriting
  std::optional<HostStatus> refuseNextCreate;  // createFile
  std::optional<HostStatus> refuseNextRead;
  std::optional<HostStatus> refuseNextWrite;
  std::optional<HostStatus> refuseNextTruncate;
  std::optional<HostStatus> refuseNextClose;
  bool currentDirectoryUnavailable = false;  // every call
  // The disk takes this many more bytes in all, then every write falls short (disk full).
  std::optional<std::size_t> diskRoom;
  // The standard output takes this many more bytes in all, then refuses the rest of every
  // console write (a full disk, /dev/full, a closed pipe); the bytes refused are lost.
  std::optional<std::size_t> consoleRoom;
  // Another process creates the file named in the next createFile, with this content, just
  // before that call makes it: the call finds it there (kFileExists).
  std::optional<std::string> createdMeanwhile;

  // --- What the fake saw ---------------------------------------------------------------
  std::string console;  // bytes written to the standard output
  std::string errors;   // bytes written to the standard error
  // "output", "error output", "pause", "flush", "key", "reset", "exit N"
  std::vector<std::string> events;
  bool breakSetting = true;
  bool criticalTakenOver = false;
  // Changes of those two settings in order: "break on", "break off", "critical taken",
  // "critical restored".
  std::vector<std::string> settingChanges;
  int openHandles() const { return static_cast<int>(handles_.size()); }
  std::vector<std::size_t> writeSizes;  // size asked for by each write call
  std::vector<std::size_t> readSizes;   // size asked for by each read call

  // --- Host ----------------------------------------------------------------------------
  SystemVersion systemVersion() override { return version; }
  bool standardInputIsConsole() override { return inputConsole; }
  bool standardOutputIsConsole() override { return outputConsole; }
  bool breakChecking() override { return breakSetting; }
  void setBreakChecking(bool on) override {
    breakSetting = on;
    settingChanges.push_back(on ? "break on" : "break off");
  }
  void takeOverCriticalErrors() override {
    criticalTakenOver = true;
    settingChanges.push_back("critical taken");
  }
  void restoreCriticalErrors() override {
    criticalTakenOver = false;
    settingChanges.push_back("critical restored");
  }
  void resetDisk() override { events.push_back("reset"); }
  void consoleOutput(std::string_view bytes) override;
  bool consoleWrite(std::string_view bytes) override;
  void errorOutput(std::string_view bytes) override;
  void pause() override { events.push_back("pause"); }
  void flushKeyboard() override { events.push_back("flush"); }
  void readKeyWithoutEcho() override { events.push_back("key"); }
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
  struct Handle {
    std::string name;
    std::size_t position = 0;
    bool writing = false;
  };
  std::string resolve(std::string_view name) const;
  HostOpen open(std::string_view name, bool writing);

  std::map<HostHandle, Handle> handles_;
  std::set<std::string> filesRead_;  // files opened for reading during the run
  HostHandle nextHandle_ = 5;
};

}  // namespace meridot

#endif  // MERIDOT_HOST_FAKE_HOST_H_
