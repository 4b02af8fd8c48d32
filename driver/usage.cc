#include "driver/usage.h"

#include <cstring>

namespace meridot {
namespace {

constexpr std::string_view kMeridotHelp =
    "Usage: meridot [--help | --version]\n"
    "\n"
    "Cuts line segments where they meet. Reads the segments from KVN_TEMP.TXT in the\n"
    "current directory, one per line that begins with a blank (\" x1 y1 x2 y2\"; other\n"
    "lines are passed over), cuts every segment where it crosses or touches another,\n"
    "and writes the first 20 segments of the result to the plot file TEMP.TXT in the\n"
    "same directory, replacing it. A successful run prints nothing.\n"
    "\n"
    "  --help     print this text and exit\n"
    "  --version  print the version and exit\n"
    "Any other argument is ignored.\n"
    "\n"
    "Exit status: 0 after success. After a failure, meridot prints an error report\n"
    "in Japanese (Shift-JIS) and exits with its error number, for example 53 when\n"
    "KVN_TEMP.TXT is missing. On a UTF-8 terminal: meridot | iconv -f CP932\n"
    "\n"
    "More in the manual page: man meridot\n";

constexpr std::string_view kMeridotSvgHelp =
    "Usage: meridot-svg [--help | --version] > picture.svg\n"
    "\n"
    "Draws what meridot does to KVN_TEMP.TXT in the current directory. Reads the\n"
    "segments as meridot reads them, cuts them as meridot cuts them, and writes an\n"
    "SVG picture to the standard output: the segments as read, every piece after\n"
    "cutting (the 20 that reach TEMP.TXT coloured by their cycle number) and the cut\n"
    "points. It writes no file.\n"
    "\n"
    "  --help     print this text and exit\n"
    "  --version  print the version and exit\n"
    "Any other argument is ignored.\n"
    "\n"
    "Exit status: 0 after success. After a failure, meridot's error report\n"
    "(Shift-JIS) takes the place of the picture and the exit status is its error\n"
    "number.\n"
    "\n"
    "More in the manual page: man meridot\n";

}  // namespace

CommandLineRequest commandLineRequest(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) return CommandLineRequest::kHelp;
    if (std::strcmp(argv[i], "--version") == 0) return CommandLineRequest::kVersion;
  }
  return CommandLineRequest::kRun;
}

std::string_view helpText(Tool tool) {
  return tool == Tool::kMeridot ? kMeridotHelp : kMeridotSvgHelp;
}

std::string versionText(Tool tool) {
  std::string text = tool == Tool::kMeridot ? "meridot " : "meridot-svg ";
  text += MERIDOT_VERSION;
  text += '\n';
  return text;
}

void answerCommandLine(Host& host, Tool tool, CommandLineRequest request) {
  switch (request) {
    case CommandLineRequest::kRun:
      return;
    case CommandLineRequest::kHelp:
      host.consoleOutput(helpText(tool));
      break;
    case CommandLineRequest::kVersion:
      host.consoleOutput(versionText(tool));
      break;
  }
  endProcess(host, 0);
}

}  // namespace meridot
