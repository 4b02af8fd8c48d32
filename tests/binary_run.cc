/*
 * Runs a program as a child process in a fresh temporary directory and collects its output, error
 * text, exit state and the files it leaves behind. The parent prepares files, pipes and an
 * optional pseudo-terminal, then forks; the child wires its standard streams and executes the
 * command. The parent then loops over reading output, feeding the key script and polling for the
 * child's end until the child ends or the deadline passes. Leftover output is drained before the
 * descriptors are closed and the result is filled in.
 */
#include "binary_run.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace meridot::testing {
namespace {

namespace fs = std::filesystem;

// Missing parent directories are created first, so a name such as "sub/a.txt" works. Binary mode
// keeps the bytes as given.
void writeFile(const fs::path& path, const std::string& content) {
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// A file that cannot be opened gives an empty string, not an exception.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// The old descriptor flags are read and kept. Descriptors marked this way vanish at exec, so the
// program under test sees just the copies made with dup2.
void setCloseOnExec(int fd) { ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC); }

// Appends what is available on fd; false once it reports its end (or an error).
bool drain(int fd, std::string& into) {
  char buffer[4096];
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  if (n > 0) {
    into.append(buffer, static_cast<std::size_t>(n));
    return true;
  }
  // An interrupted read or an empty non-blocking descriptor is not the end: the caller keeps the
  // stream open and polls again. A result of 0 is the end of the stream.
  return n < 0 && (errno == EINTR || errno == EAGAIN);
}

// Compares the four flag words and the control characters field by field; line speeds are not part
// of the comparison.
bool sameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// A write may take just part of the bytes, so the loop goes on with the remainder.
void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Calls the run's clean-up and removes its directories when the run is over, however it ends.
class RunDirectory {
 public:
  // Keeps a reference to the run, which must outlive this object.
  RunDirectory(const fs::path& base, const BinaryRun& run) : base_(base), run_(run) {}
  ~RunDirectory() {
    // The callback comes before the removal because it is given the run directory, which must
    // still exist.
    if (run_.cleanUp) run_.cleanUp(base_ / "run");
    // The error code overload reports failures without throwing, as a destructor needs.
    std::error_code ignored;
    fs::remove_all(base_, ignored);
  }
  RunDirectory(const RunDirectory&) = delete;
  RunDirectory& operator=(const RunDirectory&) = delete;

 private:
  fs::path base_;
  const BinaryRun& run_;
};

}  // namespace

BinaryResult runBinary(const BinaryRun& run) {
  char pattern[] = "/tmp/meridot-run-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  const fs::path base = pattern;
  const fs::path dir = base / "run";
  fs::create_directory(dir);
  const RunDirectory cleanUp(base, run);
  if (run.prepare) run.prepare(dir);
  for (const auto& [name, content] : run.files) writeFile(dir / name, content);
  // The redirected streams lie beside the run directory, not in it, so they do not turn up among
  // the collected files.
  const fs::path inputPath = base / "stdin";
  const fs::path outputPath = base / "stdout";
  if (run.input == StandardInput::kFile) writeFile(inputPath, run.inputBytes);

  const bool terminal =
      run.input == StandardInput::kTerminal || run.output == StandardOutput::kTerminal;
  int master = -1, slave = -1;
  termios initial{};
  if (terminal) {
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
      throw std::runtime_error("openpty failed");
    }
    setCloseOnExec(master);
    setCloseOnExec(slave);
    ::tcgetattr(slave, &initial);
    // Without output processing a "\n" from the program arrives as "\n", not as "\r\n".
    initial.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    if (run.terminalEcho) {
      initial.c_lflag |= ECHO;
    } else {
      initial.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    }
    ::tcsetattr(slave, TCSANOW, &initial);
    ::tcgetattr(slave, &initial);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  }
  int outPipe[2] = {-1, -1}, errPipe[2];
  if (run.output == StandardOutput::kPipe && ::pipe2(outPipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  if (::pipe2(errPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");

  // Everything the child needs, prepared before the fork.
  std::vector<std::string> command = run.command;
  if (command.empty()) command.push_back(MERIDOT_BINARY);
  std::vector<char*> argv;
  // The pointers refer into the strings of command, which must stay unchanged until the exec. The
  // same holds for envp and variables below.
  for (std::string& arg : command) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // The test's own environment less its locale, then the run's variables.
  std::vector<std::string> variables;
  for (char** v = environ; *v != nullptr; ++v) {
    const std::string_view variable = *v;
    const std::string_view name = variable.substr(0, variable.find('='));
    if (name == "LANG" || name == "LANGUAGE" || name.starts_with("LC_")) continue;
    // Inherited variables that the run sets itself are dropped, so no name is passed twice.
    if (run.environment.contains(std::string(name))) continue;
    variables.emplace_back(variable);
  }
  for (const auto& [name, value] : run.environment) variables.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  const std::string dirName = dir.string(), inName = inputPath.string(),
                    outName = outputPath.string();

  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // A new session has no controlling terminal, which is what lets the child take the slave as
    // its own.
    if (terminal) {
      ::setsid();
      ::ioctl(slave, TIOCSCTTY, 0);
    }
    int in = -1;
    switch (run.input) {
      case StandardInput::kNull:
        in = ::open("/dev/null", O_RDONLY);
        break;
      case StandardInput::kFile:
        in = ::open(inName.c_str(), O_RDONLY);
        break;
      case StandardInput::kTerminal:
        in = slave;
        break;
      // A stream to be closed is first opened on /dev/null, so the shared dup2 step below
      // succeeds; descriptor 0 is closed after it.
      case StandardInput::kClosed:
        in = ::open("/dev/null", O_RDONLY);
        break;
    }
    int out = -1;
    switch (run.output) {
      case StandardOutput::kPipe:
        out = outPipe[1];
        break;
      case StandardOutput::kFile:
        out = ::open(outName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        break;
      case StandardOutput::kTerminal:
        out = slave;
        break;
      case StandardOutput::kClosed:
        out = ::open("/dev/null", O_WRONLY);
        break;
    }
    // The copies on 0, 1 and 2 do not inherit close-on-exec, so they survive the exec. Exit status
    // 126 means this setup failed, 127 that the exec did.
    if (in < 0 || out < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(errPipe[1], 2) < 0 ||
        ::chdir(dirName.c_str()) != 0) {
      ::_exit(126);
    }
    if (run.input == StandardInput::kClosed) ::close(0);
    if (run.output == StandardOutput::kClosed) ::close(1);
    // A core file could otherwise land in the run directory and be collected as one of its files.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    if (run.fileSizeLimit) {
      const rlimit size{*run.fileSizeLimit, *run.fileSizeLimit};
      ::setrlimit(RLIMIT_FSIZE, &size);
    }
    ::signal(SIGPIPE, SIG_DFL);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }

  BinaryResult result;
  // The parent must give up its write ends, or the pipes would not report their end after the
  // child has gone.
  if (outPipe[1] >= 0) ::close(outPipe[1]);
  ::close(errPipe[1]);
  // The key script can watch the output unless it goes to a file.
  const bool outputWatched = run.output != StandardOutput::kFile;
  std::string shownOnTerminal;  // the terminal's bytes when the output is not the terminal
  std::string& terminalBytes =
      run.output == StandardOutput::kTerminal ? result.output : shownOnTerminal;
  // Where the search for the next step's text starts in the output.
  std::size_t searchFrom = 0;
  bool outOpen = run.output == StandardOutput::kPipe, errOpen = true;
  int status = 0;
  bool ended = false;
  const auto deadline = std::chrono::steady_clock::now() + run.timeout;

  // Waits up to waitMs and reads once from each descriptor that has an event. Returns false on a
  // timeout or a failed poll.
  auto readAvailable = [&](int waitMs) {
    pollfd fds[3];
    nfds_t count = 0;
    // A stream that has ended is left out, since its hang-up would make poll return at once each
    // time.
    if (outOpen) fds[count++] = {outPipe[0], POLLIN, 0};
    if (errOpen) fds[count++] = {errPipe[0], POLLIN, 0};
    if (terminal) fds[count++] = {master, POLLIN, 0};
    if (::poll(fds, count, waitMs) <= 0) return false;
    bool any = false;
    for (nfds_t i = 0; i < count; ++i) {
      if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      any = true;
      if (fds[i].fd == master) {
        drain(master, terminalBytes);
      } else if (fds[i].fd == errPipe[0]) {
        errOpen = drain(errPipe[0], result.errors);
      } else {
        outOpen = drain(outPipe[0], result.output);
      }
    }
    return any;
  };

  while (!ended) {
    readAvailable(10);
    // Runs as many steps as are ready; a step that is not ready breaks out and is tried again on
    // the next turn.
    while (result.keyStepsDone < run.keys.size() && terminal) {
      const KeyStep& step = run.keys[result.keyStepsDone];
      std::size_t found = searchFrom;
      if (!step.after.empty()) {
        if (!outputWatched) break;
        found = result.output.find(step.after, searchFrom);
        if (found == std::string::npos) break;
        found += step.after.size();
      }
      if (step.whenReadingKey) {
        // Line mode still being on means the program is not yet reading single keys, so the step
        // waits. The slave shares its settings with the child.
        termios now;
        if (::tcgetattr(slave, &now) != 0 || (now.c_lflag & ICANON) != 0) break;
      }
      if (step.signal != 0) {
        ::kill(pid, step.signal);
      } else {
        writeAll(master, step.keys);
      }
      // The next search begins behind the match: text of 3 bytes found at 10 moves it to 13, so a
      // repeated prompt must appear again. A step without text leaves it where it was.
      searchFrom = found;
      ++result.keyStepsDone;
    }
    // WNOHANG keeps the loop turning while the child runs. After a kill at the deadline the
    // blocking wait reaps the child, and status then tells how it ended.
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      ended = true;
    } else if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      result.timedOut = true;
      ended = true;
    }
  }
  // The pipes end when the process has gone; the terminal stays open on our side, so it is
  // read until it stays quiet.
  while (outOpen || errOpen) {
    // A descendant holding a write end could keep a pipe open after the child's end, so a second
    // without any event stops the wait.
    if (!readAvailable(1000)) break;
  }
  if (terminal) {
    while (readAvailable(50)) {
    }
    termios after;
    // Compared with the settings read back after setup, and done before the slave is closed.
    result.terminalSettingsKept = ::tcgetattr(slave, &after) == 0 && sameSettings(initial, after);
    ::close(master);
    ::close(slave);
  }
  if (outPipe[0] >= 0) ::close(outPipe[0]);
  ::close(errPipe[0]);

  // An exit and a death by signal exclude each other, so at most one of these two fields is set.
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  if (run.output == StandardOutput::kFile) result.output = readFile(outputPath);
  // Looks at the top level of the run directory; files in subdirectories are not collected.
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    if (entry.is_regular_file())
      result.files[entry.path().filename().string()] = readFile(entry.path());
  }
  return result;
}

}  // namespace meridot::testing
