// The command-line conventions around the run: --help and --version. Both answer on the
// standard output and end the process before anything else happens, with status 0, or 1 when
// the answer could not be written; no file is opened. Every other argument is ignored, and the
// program runs as without arguments.
#ifndef MERIDOT_DRIVER_USAGE_H_
#define MERIDOT_DRIVER_USAGE_H_

#include <string>
#include <string_view>

#include "host/host.h"

namespace meridot {

enum class CommandLineRequest {
  kRun,      // no --help or --version: the program's own run
  kHelp,     // --help: the usage text
  kVersion,  // --version: "<program> <version>"
};

// The first of "--help" and "--version" among argv[1] to argv[argc - 1]; kRun when neither
// is there. Arguments are compared whole, so "--helpme" or "-h" is just ignored.
CommandLineRequest commandLineRequest(int argc, const char* const* argv);

// Which of the two programs built from the library answers.
enum class Tool { kMeridot, kMeridotSvg };

// The usage text: what the program reads and writes, its exit statuses, where to read more
// and where to report bugs (the build's MERIDOT_BUG_ADDRESS and MERIDOT_HOME_PAGE). Plain
// ASCII, lines ended by LF.
std::string_view helpText(Tool tool);

// "meridot 1.0.0" (or "meridot-svg 1.0.0"; the version is the build's MERIDOT_VERSION), then
// the copyright, the licence and the warranty lines. Lines ended by LF.
std::string versionText(Tool tool);

// For kHelp and kVersion: writes the text through host.consoleWrite and ends the process with
// status 0, or 1 when not all of it was taken. For kRun: returns at once.
void answerCommandLine(Host& host, Tool tool, CommandLineRequest request);

}  // namespace meridot

#endif  // MERIDOT_DRIVER_USAGE_H_
