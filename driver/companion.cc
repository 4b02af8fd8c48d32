/*
 * Turns the arguments into options, or into a message about the first mistake, and carries out the
 * run those options describe. In the run, data goes one way: the segment file fills program.table,
 * the cutting pass changes that table in place, and one string built from it is written at the
 * end. Command-line mistakes end in refuseCommandLine, a successful run in normalEnd.
 */
#include "driver/companion.h"

#include <string_view>

#include "driver/start_up.h"
#include "geometry/split_pass.h"
#include "input/segment_file_reader.h"
#include "output/document_file.h"
#include "output/piece_export.h"
#include "output/svg_picture.h"

namespace meridot {
namespace {

constexpr std::string_view kProgramName = "meridot-svg";

// Names are compared whole and case matters: "SVG" or an empty name gives nullopt, which the
// caller turns into a mistake.
std::optional<CompanionFormat> formatNamed(std::string_view name) {
  if (name == "svg") return CompanionFormat::kSvg;
  if (name == "wkt") return CompanionFormat::kWkt;
  if (name == "geojson") return CompanionFormat::kGeoJson;
  if (name == "csv") return CompanionFormat::kCsv;
  return std::nullopt;
}

CompanionCommandLine wrong(std::string mistake) { return {std::nullopt, std::move(mistake)}; }

}  // namespace

CompanionCommandLine companionCommandLine(int argc, const char* const* argv) {
  CompanionOptions options;
  bool pathGiven = false;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool last = i + 1 == argc;
    // A lone "-" is taken as a path, and after "--" so is "-o". An empty argument also lands here,
    // to be refused below.
    if (optionsEnded || arg == "-" || !arg.starts_with("-")) {
      if (pathGiven) {
        return wrong("more than one segment file: '" + options.inputName + "' and '" +
                     std::string(arg) + "'");
      }
      if (arg.empty()) return wrong("an empty segment file name");
      options.inputName = arg;
      pathGiven = true;
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--help" || arg == "--version") {
      // answered before the run
    } else if (arg == "--format" || arg.starts_with("--format=")) {
      std::string_view name;
      if (arg == "--format") {
        if (last) return wrong("option '--format' needs a format (svg, wkt, geojson or csv)");
        // Takes the next argument whatever it looks like: "--format -o" fails with "-o" as an
        // unknown format.
        name = argv[++i];
      } else {
        name = arg.substr(std::string_view("--format=").size());
      }
      const auto format = formatNamed(name);
      if (!format) {
        return wrong("unknown format '" + std::string(name) + "' (svg, wkt, geojson or csv)");
      }
      // A repeated option overwrites the earlier one, so the last format given counts.
      options.format = *format;
    } else if (arg == "-o" || arg.starts_with("--output=") || arg.starts_with("-o")) {
      std::string_view name;
      if (arg == "-o") {
        if (last) return wrong("option '-o' needs a file name");
        name = argv[++i];
      } else if (arg.starts_with("--output=")) {
        name = arg.substr(std::string_view("--output=").size());
      } else {
        // Whatever follows "-o" is the name: "-oa.svg" gives "a.svg", and "-o=a.svg" gives
        // "=a.svg".
        name = arg.substr(2);
      }
      // An empty outputName means the standard output to runCompanion, so an empty name must not
      // get through as a file.
      if (name.empty()) return wrong("an empty output file name");
      options.outputName = name;
    } else {
      return wrong("unrecognized option '" + std::string(arg) + "'");
    }
  }
  return {options, {}};
}

void refuseCommandLine(Host& host, const std::string& mistake) {
  host.errorOutput(std::string(kProgramName) + ": " + mistake + "\nTry '" +
                   std::string(kProgramName) + " --help' for more information.\n");
  endProcess(host, kCommandLineStatus);
}

void runCompanion(Program& program, const CompanionOptions& options) {
  // Set before the first call that can fail: the fatal stop looks here to choose its report, and
  // without it would write the Shift-JIS one to the standard output.
  program.stop.errorLine =
      ErrorLineReport{std::string(kProgramName), options.inputName, options.outputName};
  readSegmentFile(program, options.inputName);
  // The picture shows the segments as read beside the pieces: keep them before the pass.
  std::optional<SegmentTable> asRead;
  // Copied for SVG alone; the kSvg case below dereferences asRead, so the two conditions must stay
  // in step.
  if (options.format == CompanionFormat::kSvg) asRead = program.table;
  splitAll(program.table, program.work);

  std::string document;
  switch (options.format) {
    case CompanionFormat::kSvg:
      document = svgPicture(*asRead, program.table, options.inputName);
      break;
    case CompanionFormat::kWkt:
      document = pieceExport(program.table, PieceFormat::kWkt);
      break;
    case CompanionFormat::kGeoJson:
      document = pieceExport(program.table, PieceFormat::kGeoJson);
      break;
    case CompanionFormat::kCsv:
      document = pieceExport(program.table, PieceFormat::kCsv);
      break;
  }
  if (options.outputName.empty()) {
    program.host.consoleOutput(document);
  } else {
    writeDocumentFile(program.files, options.outputName, document);
  }
  normalEnd();
}

}  // namespace meridot
