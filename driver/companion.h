// meridot-svg's run: its command line, and the run from the segment file to the picture or
// the export of every piece.
//
// It reads and cuts exactly as meridot does, but is a program of today: it names its input
// and output on the command line, writes no plot file, and reports a failure as one English
// line on the standard error, with nothing on the standard output and meridot's exit status.
#ifndef MERIDOT_DRIVER_COMPANION_H_
#define MERIDOT_DRIVER_COMPANION_H_

#include <optional>
#include <string>

#include "frame/program.h"

namespace meridot {

enum class CompanionFormat { kSvg, kWkt, kGeoJson, kCsv };

struct CompanionOptions {
  CompanionFormat format = CompanionFormat::kSvg;
  std::string inputName = "KVN_TEMP.TXT";  // the path argument, if any
  std::string outputName;                  // -o FILE; empty: the standard output
};

// The command line, argv[1] to argv[argc - 1]:
//   --format=FORMAT or --format FORMAT   svg (the default), wkt, geojson or csv
//   -o FILE, -oFILE or --output=FILE     write to FILE instead of the standard output
//   PATH                                 the segment file instead of KVN_TEMP.TXT
//   --                                   every argument after it is a PATH
// --help and --version are answered before (driver/usage.h) and passed over here.
struct CompanionCommandLine {
  std::optional<CompanionOptions> options;  // empty when the command line is wrong
  std::string mistake;                      // then: what is wrong, in a few words
};
CompanionCommandLine companionCommandLine(int argc, const char* const* argv);

// The exit status of a wrong command line: 1, which no failure of the run gives.
inline constexpr int kCommandLineStatus = 1;

// For a wrong command line: "meridot-svg: <mistake>" and a pointer to --help on the standard
// error, and the end with kCommandLineStatus.
[[noreturn]] void refuseCommandLine(Host& host, const std::string& mistake);

// The run of the active program: chooses the error line as the stop's report, reads
// options.inputName, cuts, and writes the picture or the export to the standard output or,
// with outputName, to that file (opened only once the document is complete, so a failure
// before leaves it as it was); ends through normalEnd, or the fatal stop with meridot's error
// number.
[[noreturn]] void runCompanion(Program& program, const CompanionOptions& options);

}  // namespace meridot

#endif  // MERIDOT_DRIVER_COMPANION_H_
