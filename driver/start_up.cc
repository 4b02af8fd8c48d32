/*
 * Frames the driver's run: the system settings are saved and changed before it and put back after
 * it, with settingsChanged telling whether there is anything to undo.
 */
#include "driver/start_up.h"

#include "driver/close_files.h"
#include "driver/driver.h"
#include "driver/error_report.h"

namespace meridot {

void restoreSettings(Program& program) {
  if (!program.stop.settingsChanged) return;
  program.host.setBreakChecking(program.stop.savedBreakSetting);
  program.host.restoreCriticalErrors();
  program.stop.settingsChanged = false;
}

void normalEnd() {
  Program& program = activeProgram();
  program.stop.stopError = 0;
  closeAllFiles(program.files);
  restoreSettings(program);
  endProcess(program.host, 0);
}

void startUp(Program& program) {
  // Needed before anything can fail, since normalEnd and the fatal stop find the program through
  // activeProgram.
  ActiveProgram active(program);
  Host& host = program.host;
  const SystemVersion version = host.systemVersion();
  if (version.major < 2) endProcess(host, 1);
  if (version.major == 2 && version.minor < 10) {
    host.consoleOutput("\r\n");
    host.consoleOutput(kVersionMessage);
    host.consoleOutput("\r\n");
    endProcess(host, 1);
  }
  program.stop.inputIsConsole = host.standardInputIsConsole();
  program.stop.outputIsConsole = host.standardOutputIsConsole();
  // Read before the next line switches checking off, or the value to give back would be lost.
  program.stop.savedBreakSetting = host.breakChecking();
  host.setBreakChecking(false);
  host.takeOverCriticalErrors();
  program.stop.settingsChanged = true;

  runDriver(program);
  normalEnd();
}

}  // namespace meridot
