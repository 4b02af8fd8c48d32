// Opening the plot file when another process or another name gets in the way: a file made by
// another run between the look and the create is opened all the same; the segment file under
// another name (a hard or symbolic link, the case rule) is never opened for writing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "driver/close_files.h"
#include "host/fake_host.h"
#include "input/input_file.h"
#include "output/output_file.h"
#include "program_fixture.h"
#include "real_files_host.h"

namespace meridot {
namespace {

std::string contentOf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// Real files, with another run creating TEMP.TXT right before this one's create.
class RaceHost final : public testing::FakeBackedHost {
 public:
  PosixHost real;
  HostStatus currentDirectory(std::string& path) override { return real.currentDirectory(path); }
  HostOpen openForWriting(std::string_view name) override { return real.openForWriting(name); }
  HostStatus createFile(std::string_view name) override {
    std::ofstream(std::string(name), std::ios::binary) << "the other run's longer plot file";
    return real.createFile(name);
  }
  HostTransfer write(HostHandle handle, std::span<const char> bytes) override {
    return real.write(handle, bytes);
  }
  HostStatus truncate(HostHandle handle) override { return real.truncate(handle); }
  HostStatus close(HostHandle handle) override { return real.close(handle); }
};

// The loser of the race to create TEMP.TXT opens the file the winner made and writes it.
TEST(PlotFileRace, AFileCreatedMeanwhileIsOpenedAndWritten) {
  {
    testing::FakeRun run;
    run.host.createdMeanwhile = "the other run's longer plot file";
    const std::optional<int> exit = run.exitStatusOf([&] {
      openOutputFile(run.program.files, "TEMP.TXT", 1);
      writeLine(run.program.files, 1, "hd");
      closeFile(run.program.files, 1);
    });
    EXPECT_EQ(exit, std::nullopt) << run.host.console;
    EXPECT_EQ(run.host.files.at("TEMP.TXT"), "hd\r\n");
  }
  {
    testing::ScratchDirectory directory;
    RaceHost host;
    Program program(host);
    ActiveProgram active(program);
    const std::optional<int> exit = testing::exitStatusOf([&] {
      openOutputFile(program.files, "TEMP.TXT", 1);
      writeLine(program.files, 1, "hd");
      closeFile(program.files, 1);
    });
    EXPECT_EQ(exit, std::nullopt) << host.fake.console;
    EXPECT_EQ(contentOf(directory.path() / "TEMP.TXT"), "hd\r\n");
  }
}

// PosixHost refuses to open for writing any file it opened for reading, under whatever name;
// another file, or the null device read and written, is opened.
TEST(PlotFileIdentity, TheHostRefusesToWriteAFileItRead) {
  namespace fs = std::filesystem;
  struct Case {
    const char* what;
    void (*make)(const fs::path& dir);
    const char* written;
    bool refused;
  };
  const Case cases[] = {
      {"the same name", [](const fs::path&) {}, "KVN_TEMP.TXT", true},
      {"a hard link",
       [](const fs::path& d) { fs::create_hard_link(d / "KVN_TEMP.TXT", d / "TEMP.TXT"); },
       "TEMP.TXT", true},
      {"a symbolic link",
       [](const fs::path& d) { fs::create_symlink("KVN_TEMP.TXT", d / "TEMP.TXT"); }, "TEMP.TXT",
       true},
      {"another file", [](const fs::path& d) { std::ofstream(d / "TEMP.TXT") << "x"; }, "TEMP.TXT",
       false},
      {"a copy", [](const fs::path& d) { fs::copy_file(d / "KVN_TEMP.TXT", d / "TEMP.TXT"); },
       "TEMP.TXT", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::ScratchDirectory directory;
    directory.write("KVN_TEMP.TXT", " 1 2 3 4\r\n");
    c.make(directory.path());
    PosixHost host;
    const HostOpen in = host.openForReading("KVN_TEMP.TXT");
    ASSERT_TRUE(in.status.ok());
    EXPECT_TRUE(host.close(in.handle).ok());  // closed: still the file that was read
    const HostOpen out = host.openForWriting(c.written);
    EXPECT_EQ(out.status.failure, c.refused ? HostFailure::kAccessDenied : HostFailure::kNone);
    if (out.status.ok()) host.close(out.handle);
  }
  PosixHost host;
  const HostOpen in = host.openForReading("/dev/null");
  ASSERT_TRUE(in.status.ok());
  const HostOpen out = host.openForWriting("/dev/null");
  EXPECT_TRUE(out.status.ok());
  host.close(in.handle);
  if (out.status.ok()) host.close(out.handle);
}

}  // namespace
}  // namespace meridot
