// Runs the built program (or another command) as a separate process, for end-to-end tests.
//
// Each run gets a fresh temporary directory as its working directory, holding the files the
// test gives and nothing else; afterwards the regular files found there come back with the
// output bytes and the exit status, and the directory is removed.
//
// The standard input is /dev/null, a file with given bytes (kept outside the run's directory),
// or a pseudo-terminal; the standard output is a pipe, a file (outside the directory) or that
// same pseudo-terminal. The terminal passes bytes through unchanged in both directions
// (output processing is off, so "\r\n" arrives as written and "\n" is not widened), and
// echoes typed keys while it is in line mode, as a terminal does; turn echo off with
// `terminalEcho = false`. The standard error is always a pipe of its own.
//
// Keys are typed by a script of steps, each run in turn once its conditions hold:
//
//   BinaryRun run;
//   run.input = StandardInput::kTerminal;
//   run.output = StandardOutput::kTerminal;
//   // Type "a" as soon as the prompt is shown (during the pause, before the flush), then "b"
//   // once the program reads single keys.
//   run.keys = {{.after = prompt, .whenReadingKey = false, .keys = "a"},
//               {.after = "", .whenReadingKey = true, .keys = "b"}};
//   BinaryResult r = runBinary(run);
//   // r.output: everything the terminal showed; r.keyStepsDone == 2 if both were typed.
//
// "Reads single keys" means the terminal is out of line mode, as the program's key read puts
// it; a key typed in that state is the one the read takes. A key typed on seeing a text alone
// may arrive before or after the program flushes the keyboard: use whenReadingKey for a key
// that must answer a prompt.
//
// A step may send a signal to the program instead of typing keys (`signal`), under the same
// conditions.
//
// `prepare` makes in the run's directory what the files map cannot express (links, devices,
// pipes, a mount, permissions) before the files are put there; `cleanUp` undoes it after the
// files were collected, whatever happened, before the directory is removed. The program runs
// with no core dumps and, if `fileSizeLimit` is set, with that limit on the size of files it
// writes.
//
// A run that outlasts `timeout` is killed (timedOut). Nothing here throws on the program's
// behaviour; a failure to set the run up (no temporary directory, fork failed) throws
// std::runtime_error.
#ifndef MERIDOT_TESTS_BINARY_RUN_H_
#define MERIDOT_TESTS_BINARY_RUN_H_

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace meridot::testing {

enum class StandardInput {
  kNull,      // /dev/null
  kFile,      // a file holding BinaryRun::inputBytes
  kTerminal,  // the pseudo-terminal
  kClosed,    // no descriptor 0 at all
};

enum class StandardOutput {
  kPipe,      // read as it comes
  kFile,      // a regular file, read after the run
  kTerminal,  // the pseudo-terminal
  kClosed,    // no descriptor 1 at all
};

// One step of the key script. Its conditions are checked after the previous step was typed.
struct KeyStep {
  // Wait until this text has appeared in the output, after the place where the previous
  // step's text was found. Empty: no text to wait for. Not available with StandardOutput::kFile.
  std::string after;
  // Then also wait until the program reads single keys (the terminal is out of line mode).
  bool whenReadingKey = true;
  // The bytes typed on the terminal.
  std::string keys;
  // When not 0: this signal is sent to the program instead of typing `keys`.
  int signal = 0;
};

struct BinaryRun {
  // Files put in the run's directory before it starts: name (relative) -> content.
  std::map<std::string, std::string> files;
  StandardInput input = StandardInput::kNull;
  std::string inputBytes;  // for StandardInput::kFile
  StandardOutput output = StandardOutput::kPipe;
  std::vector<KeyStep> keys;  // typed on the terminal; needs StandardInput::kTerminal
  bool terminalEcho = true;
  std::chrono::milliseconds timeout{10000};
  // The program and its arguments; empty: the built meridot binary without arguments.
  std::vector<std::string> command;
  // Called with the run's directory before its files are written, and after they were
  // collected (also when the run could not start).
  std::function<void(const std::filesystem::path&)> prepare;
  std::function<void(const std::filesystem::path&)> cleanUp;
  // The largest file the program may write, in bytes (RLIMIT_FSIZE).
  std::optional<std::size_t> fileSizeLimit;
  // The program's environment is the test's own without its locale variables (LANG, LANGUAGE,
  // LC_*), so that it runs in the C locale, plus these variables (name -> value), such as
  // {"LANG", "C.UTF-8"}.
  std::map<std::string, std::string> environment;
};

struct BinaryResult {
  // The standard output's bytes. On the terminal: everything it showed, echoes included.
  std::string output;
  std::string errors;   // the standard error's bytes
  int exitStatus = -1;  // the exit status; -1 when ended by a signal
  int signal = 0;       // the signal that ended the process, or 0
  bool timedOut = false;
  std::size_t keyStepsDone = 0;  // steps of the key script whose keys were typed
  // With a terminal: its settings after the run equal those before it.
  bool terminalSettingsKept = true;
  // The regular files in the run's directory after the run: name -> content.
  std::map<std::string, std::string> files;
};

BinaryResult runBinary(const BinaryRun& run);

}  // namespace meridot::testing

#endif  // MERIDOT_TESTS_BINARY_RUN_H_
