// A host whose file services are the real ones (PosixHost, on real files) and whose console,
// keyboard and end are the fake's, so a run that stops is caught in-process; and a scratch
// directory that is the current directory while it lives.
#ifndef MERIDOT_TESTS_REAL_FILES_HOST_H_
#define MERIDOT_TESTS_REAL_FILES_HOST_H_

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "fake_backed_host.h"
#include "frame/program.h"
#include "host/posix_host.h"
#include "program_fixture.h"

namespace meridot::testing {

class RealFilesHost final : public FakeBackedHost {
 public:
  PosixHost real;

  SystemVersion systemVersion() override { return real.systemVersion(); }
  HostStatus currentDirectory(std::string& path) override { return real.currentDirectory(path); }
  HostOpen openForReading(std::string_view name) override { return real.openForReading(name); }
  HostOpen openForWriting(std::string_view name) override { return real.openForWriting(name); }
  HostStatus createFile(std::string_view name) override { return real.createFile(name); }
  HostTransfer read(HostHandle handle, std::span<char> buffer) override {
    return real.read(handle, buffer);
  }
  HostTransfer write(HostHandle handle, std::span<const char> bytes) override {
    return real.write(handle, bytes);
  }
  HostStatus truncate(HostHandle handle) override { return real.truncate(handle); }
  HostStatus close(HostHandle handle) override { return real.close(handle); }
};

// A fresh directory under the system's temporary directory, made the current directory;
// the previous one is restored and the directory removed at the end.
class ScratchDirectory {
 public:
  ScratchDirectory() : previous_(std::filesystem::current_path()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "meridot-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
    std::filesystem::current_path(path_);
  }
  ~ScratchDirectory() {
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Writes a file of exactly these bytes in the directory.
  void write(const std::string& name, std::string_view bytes) const {
    std::ofstream out(path_ / name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

// A run on real files in a scratch directory.
struct RealFilesRun {
  ScratchDirectory directory;
  RealFilesHost host;
  Program program{host};
  ActiveProgram active{program};

  std::optional<int> exitStatusOf(const std::function<void()>& body) {
    return testing::exitStatusOf(body);
  }
};

}  // namespace meridot::testing

#endif  // MERIDOT_TESTS_REAL_FILES_HOST_H_
