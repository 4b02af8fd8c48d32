// A host on the fake's files, console and end that writes down every file service in order as
// it is called, and refuses one chosen block read: what the segment reader's two forms are
// compared by, in the differential test and in the fuzz target.
#ifndef MERIDOT_TESTS_SUPPORT_RECORDING_HOST_H_
#define MERIDOT_TESTS_SUPPORT_RECORDING_HOST_H_

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "tests/fake_backed_host.h"

namespace meridot::testing {

class RecordingHost final : public FakeBackedHost {
 public:
  std::vector<std::string> calls;
  int refusedRead = 0;  // which read (from 1) is refused; 0: none
  HostStatus refusal;

  void resetDisk() override {
    calls.push_back("reset");
    fake.resetDisk();
  }
  [[noreturn]] void terminate(int exitStatus) override {
    calls.push_back("exit " + std::to_string(exitStatus));
    fake.terminate(exitStatus);
  }

  HostStatus currentDirectory(std::string& path) override {
    calls.push_back("directory");
    return fake.currentDirectory(path);
  }
  HostOpen openForReading(std::string_view name) override {
    const HostOpen opened = fake.openForReading(name);
    calls.push_back("open " + std::string(name) + " " + std::to_string(opened.handle));
    return opened;
  }
  HostOpen openForWriting(std::string_view name) override {
    calls.push_back("open for writing " + std::string(name));
    return fake.openForWriting(name);
  }
  HostStatus createFile(std::string_view name) override {
    calls.push_back("create " + std::string(name));
    return fake.createFile(name);
  }
  HostTransfer read(HostHandle handle, std::span<char> buffer) override {
    if (++reads_ == refusedRead) fake.refuseNextRead = refusal;
    const HostTransfer got = fake.read(handle, buffer);
    calls.push_back("read " + std::to_string(handle) + " " + std::to_string(buffer.size()) +
                    " -> " + std::to_string(got.count) + (got.status.ok() ? "" : " refused"));
    return got;
  }
  HostTransfer write(HostHandle handle, std::span<const char> bytes) override {
    calls.push_back("write " + std::to_string(handle));
    return fake.write(handle, bytes);
  }
  HostStatus truncate(HostHandle handle) override {
    calls.push_back("truncate " + std::to_string(handle));
    return fake.truncate(handle);
  }
  HostStatus close(HostHandle handle) override {
    const HostStatus status = fake.close(handle);
    calls.push_back("close " + std::to_string(handle) + (status.ok() ? "" : " refused"));
    return status;
  }

 private:
  int reads_ = 0;
};

}  // namespace meridot::testing

#endif  // MERIDOT_TESTS_SUPPORT_RECORDING_HOST_H_
