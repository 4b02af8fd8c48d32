// A host that hands every call to a FakeHost it holds: the base of test hosts that change
// a few services (the file services on real files, or written down as they are called) and
// keep the fake's console, keyboard, settings and end of the run.
#ifndef MERIDOT_TESTS_FAKE_BACKED_HOST_H_
#define MERIDOT_TESTS_FAKE_BACKED_HOST_H_

#include <span>
#include <string>
#include <string_view>

#include "host/fake_host.h"
#include "host/host.h"

namespace meridot::testing {

class FakeBackedHost : public Host {
 public:
  FakeHost fake;

  SystemVersion systemVersion() override { return fake.systemVersion(); }
  bool standardInputIsConsole() override { return fake.standardInputIsConsole(); }
  bool standardOutputIsConsole() override { return fake.standardOutputIsConsole(); }
  bool breakChecking() override { return fake.breakChecking(); }
  void setBreakChecking(bool on) override { fake.setBreakChecking(on); }
  void takeOverCriticalErrors() override { fake.takeOverCriticalErrors(); }
  void restoreCriticalErrors() override { fake.restoreCriticalErrors(); }
  void resetDisk() override { fake.resetDisk(); }
  void consoleOutput(std::string_view bytes) override { fake.consoleOutput(bytes); }
  bool consoleWrite(std::string_view bytes) override { return fake.consoleWrite(bytes); }
  void errorOutput(std::string_view bytes) override { fake.errorOutput(bytes); }
  void pause() override { fake.pause(); }
  void flushKeyboard() override { fake.flushKeyboard(); }
  void readKeyWithoutEcho() override { fake.readKeyWithoutEcho(); }
  [[noreturn]] void terminate(int exitStatus) override { fake.terminate(exitStatus); }

  HostStatus currentDirectory(std::string& path) override { return fake.currentDirectory(path); }
  HostOpen openForReading(std::string_view name) override { return fake.openForReading(name); }
  HostOpen openForWriting(std::string_view name) override { return fake.openForWriting(name); }
  HostStatus createFile(std::string_view name) override { return fake.createFile(name); }
  HostTransfer read(HostHandle handle, std::span<char> buffer) override {
    return fake.read(handle, buffer);
  }
  HostTransfer write(HostHandle handle, std::span<const char> bytes) override {
    return fake.write(handle, bytes);
  }
  HostStatus truncate(HostHandle handle) override { return fake.truncate(handle); }
  HostStatus close(HostHandle handle) override { return fake.close(handle); }
};

}  // namespace meridot::testing

#endif  // MERIDOT_TESTS_FAKE_BACKED_HOST_H_
