// The body of the fatal stop declared in frame/fatal_stop.h.
#include "frame/fatal_stop.h"

#include "driver/close_files.h"
#include "driver/error_line.h"
#include "driver/error_report.h"
#include "driver/start_up.h"
#include "frame/program.h"

namespace meridot {
namespace {

// Thrown by a fatal stop that begins while another is closing the files: its report is
// written, and the outer stop goes on closing.
struct NestedStop {};

void waitForKey(Host& host) {
  host.consoleOutput("\r\n");
  host.consoleOutput(kKeyPrompt);
  host.pause();
  host.flushKeyboard();
  host.readKeyWithoutEcho();
  host.consoleOutput("\r\n");
}

// closeAllFiles inside the stop: a failure while a file is closed reports itself through a
// nested stop and the walk goes on with the files still open. Each kind's close forgets its
// file before it raises, so no file is closed twice.
void closeAllFilesInStop(OpenFileTable& files) {
  for (int number : files.openNumbers()) {
    try {
      closeFile(files, static_cast<std::int16_t>(number));
    } catch (const NestedStop&) {
    }
  }
}

}  // namespace

void fatalStop(ErrorNumber n, CodeLocation where) {
  Program& program = activeProgram();
  Host& host = program.host;
  StopState& stop = program.stop;
  const bool nested = stop.stopping;
  stop.stopping = true;
  stop.stopError = n;
  if (stop.firstError == 0) stop.firstError = n;
  if (stop.errorLine) {
    host.errorOutput(errorLine(*stop.errorLine, n, where));
  } else {
    host.consoleOutput(errorReport(n, where));
  }
  if (nested) throw NestedStop{};

  closeAllFilesInStop(program.files);
  if (!stop.errorLine && stop.stopError != 0 && stop.inputIsConsole && stop.outputIsConsole) {
    waitForKey(host);
  }
  restoreSettings(program);
  endProcess(host, stop.firstError);
}

}  // namespace meridot
