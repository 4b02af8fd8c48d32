/*
 * Decides from the arguments whether the process only has to print a text, and if so prints it and
 * ends with a status that tells whether the writing worked. The scan and the answer are separate
 * steps joined by a CommandLineRequest, and the Tool value picks which program's wording is used.
 */
#include "driver/usage.h"

#include <cstring>

namespace meridot {
namespace {

// Where to report bugs and read more, the last lines of both usage texts; the addresses are
// the build's settings (CMakeLists.txt).
#define MERIDOT_REPORTING_LINES           \
  "\n"                                    \
  "Report bugs to: <" MERIDOT_BUG_ADDRESS \
  ">\n"                                   \
  "meridot home page: <" MERIDOT_HOME_PAGE ">\n"

// What --version prints below the program's name and version.
constexpr std::string_view kVersionNotice =
    "Copyright (C) 2026 the meridot authors\n"
    "License MIT: <https://opensource.org/licenses/MIT>\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

// Fixed text, joined from adjacent literals when compiled. The file names, the limit of 20 and
// status 53 are written out, so a change to them in the code has to be repeated here.
constexpr std::string_view kMeridotHelp =
    "Usage: meridot [--help | --version]\n"
    "\n"
    "Cuts line segments where they meet. Reads the segments from KVN_TEMP.TXT in the\n"
    "current directory, one per line that begins with a blank (\" x1 y1 x2 y2\"; other\n"
    "lines are passed over), cuts every segment where it crosses or touches another,\n"
    "and writes the first 20 segments of the result to the plot file TEMP.TXT in the\n"
    "same directory, over what it held. A successful run prints nothing.\n"
    "\n"
    "  --help     print this text and exit\n"
    "  --version  print the version and exit\n"
    "Any other argument is ignored.\n"
    "\n"
    "Exit status: 0 after success. After a failure, meridot prints an error report\n"
    "in Japanese and exits with its error number, for example 53 when KVN_TEMP.TXT\n"
    "is missing. The report is in Shift-JIS, shown in UTF-8 on a UTF-8 terminal.\n"
    "\n"
    "More in the manual page: man meridot\n" MERIDOT_REPORTING_LINES;

// The format names and the default must agree with companionCommandLine and CompanionOptions. As
// an example of the cycle number, entry 8 has 8 mod 6 = 2.
constexpr std::string_view kMeridotSvgHelp =
    "Usage: meridot-svg [OPTION]... [PATH]\n"
    "\n"
    "Draws what meridot does to a segment file. Reads PATH (KVN_TEMP.TXT in the\n"
    "current directory when no PATH is given) as meridot reads it, cuts the segments\n"
    "as meridot cuts them, and writes an SVG picture: the segments as read, every\n"
    "piece after cutting (the 20 that reach TEMP.TXT coloured by their cycle number)\n"
    "and the cut points, with entries 1 to 20 enlarged; or exports every piece as\n"
    "WKT, GeoJSON or CSV, with its entry number, its cycle number (entry mod 6) and\n"
    "whether it reaches TEMP.TXT. It writes no plot file.\n"
    "\n"
    "  --format=FORMAT  svg (the default), wkt, geojson or csv\n"
    "  -o FILE          write to FILE instead of the standard output\n"
    "  --help           print this text and exit\n"
    "  --version        print the version and exit\n"
    "\n"
    "Exit status: 0 after success, 1 for a wrong command line. After a failure,\n"
    "meridot-svg prints one line on the standard error, nothing on the standard\n"
    "output, and exits with meridot's error number, for example 53 when the segment\n"
    "file is missing.\n"
    "\n"
    "More in the manual page: man meridot-svg\n" MERIDOT_REPORTING_LINES;

#undef MERIDOT_REPORTING_LINES

}  // namespace

// The scan knows nothing of options that take a value, so "-o --help" asks for help. With both
// words present the earlier wins: "--version --help" gives the version. Without arguments the loop
// does not run and the result is kRun.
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

// Returns a string of its own, unlike helpText, because the text is put together at run time.
std::string versionText(Tool tool) {
  std::string text = tool == Tool::kMeridot ? "meridot " : "meridot-svg ";
  text += MERIDOT_VERSION;
  text += '\n';
  text += kVersionNotice;
  return text;
}

void answerCommandLine(Host& host, Tool tool, CommandLineRequest request) {
  // Starts false, so status 0 is given only after a write has reported success.
  bool written = false;
  switch (request) {
    case CommandLineRequest::kRun:
      // Must leave before endProcess below, since the program's own run is still to come.
      return;
    case CommandLineRequest::kHelp:
      written = host.consoleWrite(helpText(tool));
      break;
    case CommandLineRequest::kVersion:
      // The temporary string lives until the call has returned, long enough for consoleWrite to
      // take its bytes.
      written = host.consoleWrite(versionText(tool));
      break;
  }
  // An answer that did not reach the standard output (a full disk, a closed pipe) is a failure.
  endProcess(host, written ? 0 : 1);
}

}  // namespace meridot
