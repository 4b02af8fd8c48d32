// Whole runs of a program as separate processes: a scratch directory holding a family's segment
// file, and runs of a binary in it. The benchmarks of meridot's whole run and of the sweep
// program's use the same directory and the same way of starting a process, so their times
// compare.
#ifndef MERIDOT_BENCH_PROCESS_RUNS_H_
#define MERIDOT_BENCH_PROCESS_RUNS_H_

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/segment_families.h"

namespace meridot::bench {

// A scratch directory holding the family's segment file, made the current directory for the
// life of the object (the reader and the writer work in the current directory).
class ScratchDirectory {
 public:
  explicit ScratchDirectory(const std::vector<families::SegmentXY>& segments)
      : previous_(std::filesystem::current_path()) {
    char pattern[] = "/tmp/meridot-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    path_ = pattern;
    std::ofstream(path_ / "KVN_TEMP.TXT", std::ios::binary) << families::segmentFile(segments);
    std::filesystem::current_path(path_);
  }
  ~ScratchDirectory() {
    if (path_.empty()) return;
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(path_);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  bool ready() const { return !path_.empty(); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

// Runs of a binary in a directory, without arguments, its standard output to `output`
// (/dev/null unless told), as separate processes started without copying this process
// (posix_spawn), whose families fill much memory: the time is the program's own start, run and
// end.
class ProgramRuns {
 public:
  ProgramRuns(const char* binary, const std::filesystem::path& directory,
              const char* output = "/dev/null")
      : binary_(binary) {
    posix_spawn_file_actions_init(&actions_);
    posix_spawn_file_actions_addchdir_np(&actions_, directory.c_str());
    posix_spawn_file_actions_addopen(&actions_, STDOUT_FILENO, output, O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
  }
  ~ProgramRuns() { posix_spawn_file_actions_destroy(&actions_); }
  ProgramRuns(const ProgramRuns&) = delete;
  ProgramRuns& operator=(const ProgramRuns&) = delete;

  // One run: its exit status (127 when it could not start, -1 when a signal ended it).
  int run() {
    char* const argv[] = {const_cast<char*>(binary_), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, binary_, &actions_, nullptr, argv, environ) != 0) return 127;
    int wstatus = 0;
    waitpid(child, &wstatus, 0);
    return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  }
  // One run's wall time in seconds, its exit status in `status`.
  double timed(int& status) {
    const auto start = std::chrono::steady_clock::now();
    status = run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

 private:
  const char* binary_;
  posix_spawn_file_actions_t actions_;
};

}  // namespace meridot::bench

#endif  // MERIDOT_BENCH_PROCESS_RUNS_H_
