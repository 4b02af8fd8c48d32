// meridot-svg's run on the fake host: its command line, its error line in place of the
// Shift-JIS report, and its output to the standard output or a named file.
#include "driver/companion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/error_line.h"
#include "frame/fatal_stop.h"
#include "output/piece_export.h"
#include "program_fixture.h"

namespace meridot {
namespace {

using testing::FakeRun;

// Puts the program name in front, so that the cases list just what a user types after it, while
// the count and the array have the form that main receives.
CompanionCommandLine parse(std::vector<const char*> args) {
  args.insert(args.begin(), "meridot-svg");
  return companionCommandLine(static_cast<int>(args.size()), args.data());
}

TEST(CompanionCommandLine, ReadsFormatOutputAndPath) {
  struct Case {
    std::vector<const char*> args;
    CompanionFormat format;
    std::string input, output;
  };
  // An empty output name stands for the standard output. A value may follow its option or be
  // joined to it, and of two formats the last one wins: svg, then wkt gives kWkt. After "--" even
  // "-o" is a file name, and so is a lone "-".
  const std::vector<Case> cases = {
      {{}, CompanionFormat::kSvg, "KVN_TEMP.TXT", ""},
      {{"--format=wkt"}, CompanionFormat::kWkt, "KVN_TEMP.TXT", ""},
      {{"--format", "geojson", "data/in.txt"}, CompanionFormat::kGeoJson, "data/in.txt", ""},
      {{"-o", "out.csv", "--format=csv"}, CompanionFormat::kCsv, "KVN_TEMP.TXT", "out.csv"},
      {{"-oout.svg", "in.txt"}, CompanionFormat::kSvg, "in.txt", "out.svg"},
      {{"--output=x.wkt", "--format=svg", "--format=wkt"},
       CompanionFormat::kWkt,
       "KVN_TEMP.TXT",
       "x.wkt"},
      {{"--", "-o"}, CompanionFormat::kSvg, "-o", ""},
      {{"-"}, CompanionFormat::kSvg, "-", ""},
  };
  for (const Case& c : cases) {
    const CompanionCommandLine r = parse(c.args);
    ASSERT_TRUE(r.options.has_value()) << r.mistake;
    EXPECT_EQ(r.options->format, c.format);
    EXPECT_EQ(r.options->inputName, c.input);
    EXPECT_EQ(r.options->outputName, c.output);
  }
}

TEST(CompanionCommandLine, NamesWhatIsWrong) {
  struct Case {
    std::vector<const char*> args;
    std::string mistake;
  };
  // Option names must match in full, so "--formats=svg" is not taken for "--format". An empty name
  // is refused for either file, instead of being read as the default or as the standard output.
  const std::vector<Case> cases = {
      {{"--format=png"}, "unknown format 'png' (svg, wkt, geojson or csv)"},
      {{"--format"}, "option '--format' needs a format (svg, wkt, geojson or csv)"},
      {{"-o"}, "option '-o' needs a file name"},
      {{"--output="}, "an empty output file name"},
      {{"a.txt", "b.txt"}, "more than one segment file: 'a.txt' and 'b.txt'"},
      {{"-x"}, "unrecognized option '-x'"},
      {{"--formats=svg"}, "unrecognized option '--formats=svg'"},
      {{""}, "an empty segment file name"},
  };
  for (const Case& c : cases) {
    const CompanionCommandLine r = parse(c.args);
    EXPECT_FALSE(r.options.has_value()) << c.mistake;
    EXPECT_EQ(r.mistake, c.mistake);
  }
}

TEST(CompanionCommandLine, ARefusalGoesToStandardErrorWithStatusOne) {
  FakeHost host;
  // refuseCommandLine ends the program, and exitStatusOf hands back the status it ended with
  // instead of ending the test.
  EXPECT_EQ(testing::exitStatusOf([&] { refuseCommandLine(host, "unrecognized option '-x'"); }),
            kCommandLineStatus);
  EXPECT_EQ(kCommandLineStatus, 1);
  EXPECT_EQ(host.console, "");
  EXPECT_EQ(host.errors,
            "meridot-svg: unrecognized option '-x'\n"
            "Try 'meridot-svg --help' for more information.\n");
}

TEST(ErrorLine, NamesTheFileTheFailingCallConcerns) {
  const ErrorLineReport report{"meridot-svg", "data/in.txt", "out.svg"};
  struct Case {
    ErrorNumber n;
    std::uint16_t segment;
    std::string line;
  };
  // The code segment picks the file named in the line: the input file for opening, reading and
  // number parsing, the output file for kOutputFile, and none for the split pass, the crossing
  // point and the frame. The 3 beside it appears in no line.
  const std::vector<Case> cases = {
      {53, code_segment::kInputFile, "meridot-svg: error 53: data/in.txt not found\n"},
      {76, code_segment::kInputFile, "meridot-svg: error 76: data/in.txt: path not found\n"},
      {5, code_segment::kSegmentReader,
       "meridot-svg: error 5: data/in.txt: argument out of range: a segment line with fewer "
       "than four fields, or a line of 32767 bytes or more\n"},
      {13, code_segment::kNumberParsing,
       "meridot-svg: error 13: data/in.txt: type mismatch: a field whose type suffix its value "
       "does not fit\n"},
      {6, code_segment::kSplitPass,
       "meridot-svg: error 6: overflow: a value beyond the single-precision range, or more "
       "than 32767 segments\n"},
      {11, code_segment::kCrossPoint,
       "meridot-svg: error 11: division by zero: overlapping segments on one slanted line\n"},
      {61, code_segment::kOutputFile, "meridot-svg: error 61: out.svg: disk full\n"},
      {75, code_segment::kOutputFile, "meridot-svg: error 75: out.svg: access denied\n"},
      {99, code_segment::kFrame, "meridot-svg: error 99: undefined error\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(errorLine(report, c.n, CodeLocation{c.segment, 3}), c.line);
  }
}

// The stop of a companion: its line on the standard error, nothing on the standard output, no
// key prompt even at a terminal, the files closed and the error number as the exit status.
TEST(CompanionStop, WritesItsLineToStandardErrorAndWaitsForNoKey) {
  FakeRun run;
  // Both handles count as a console, the condition under which a wait for a key would make sense;
  // without these two lines its absence would prove little.
  run.program.stop.inputIsConsole = true;
  run.program.stop.outputIsConsole = true;
  run.program.stop.errorLine = ErrorLineReport{"meridot-svg", "KVN_TEMP.TXT", ""};
  // This open file is in the program's table when the stop comes; the count of open handles at the
  // end shows that the stop closed it.
  run.host.files["open.txt"] = "x";
  const HostOpen in = run.host.openForReading("open.txt");
  ASSERT_TRUE(in.status.ok());
  InputFile file;
  file.handle = in.handle;
  run.program.files.add(1, std::move(file));

  EXPECT_EQ(run.exitStatusOf([] { fatalStop(53, CodeLocation{code_segment::kInputFile, 4}); }), 53);
  EXPECT_EQ(run.host.console, "");
  EXPECT_EQ(run.host.errors, "meridot-svg: error 53: KVN_TEMP.TXT not found\n");
  EXPECT_EQ(run.host.events, (std::vector<std::string>{"error output", "exit 53"}));
  EXPECT_EQ(run.host.openHandles(), 0);
}

// A close failing inside the stop writes a second line, as meridot writes a second report;
// the exit status stays the first error's.
TEST(CompanionStop, AFailingCloseAddsItsOwnLine) {
  FakeRun run;
  run.program.stop.errorLine = ErrorLineReport{"meridot-svg", "KVN_TEMP.TXT", "out.svg"};
  run.host.files["out.svg"] = "";
  const HostOpen out = run.host.openForWriting("out.svg");
  ASSERT_TRUE(out.status.ok());
  OutputFile file;
  file.handle = out.handle;
  run.program.files.add(1, std::move(file));
  // Meets the close that the stop makes, since nothing is closed between here and there. Access
  // denied on the output file is error 75.
  run.host.refuseNextClose = HostStatus{HostFailure::kAccessDenied};

  EXPECT_EQ(run.exitStatusOf([] { fatalStop(6, CodeLocation{code_segment::kSplitPass, 1}); }), 6);
  EXPECT_EQ(run.host.console, "");
  EXPECT_EQ(run.host.errors,
            "meridot-svg: error 6: overflow: a value beyond the single-precision range, or more "
            "than 32767 segments\n"
            "meridot-svg: error 75: out.svg: access denied\n");
}

// Six segments that meet in several ways: the first three pass through (4, 2), and the last one
// ends on the fourth at (7, 1).
const std::string kSample =
    " 0 0 8 4\r\n 0 4 8 0\r\n 4 5 4 0.5\r\n -1 1 9 1\r\n -1 3 9 3\r\n 7 -1 7 1\r\n";

// The run writes the document whole, to the standard output or into the named file, and the
// plot file never.
TEST(CompanionRun, WritesTheDocumentToStandardOutputOrTheNamedFile) {
  for (const bool toFile : {false, true}) {
    SCOPED_TRACE(toFile ? "-o" : "standard output");
    FakeRun run;
    run.host.files["in.txt"] = kSample;
    // Any of the old 2000 bytes left behind the shorter document would break the comparison below,
    // so the run must truncate the file.
    if (toFile) run.host.files["out.csv"] = std::string(2000, 'x');  // longer than the new
    CompanionOptions options;
    options.format = CompanionFormat::kCsv;
    options.inputName = "in.txt";
    if (toFile) options.outputName = "out.csv";
    EXPECT_EQ(run.exitStatusOf([&] { runCompanion(run.program, options); }), 0);
    const std::string written = toFile ? run.host.files.at("out.csv") : run.host.console;
    // The expected text comes from the program's own table after the run, so this checks where the
    // document goes and that it is whole, not its wording.
    EXPECT_EQ(written, pieceExport(run.program.table, PieceFormat::kCsv));
    // In the order of the input lines, the pieces are 4 + 5 + 4 + 5 + 4 + 2 = 24. The last segment
    // is cut by the second at y = 0.5, but not at its own end on the fourth.
    EXPECT_EQ(run.program.table.segmentCount, 24);
    if (toFile) {
      EXPECT_EQ(run.host.console, "");
    } else {
      EXPECT_FALSE(run.host.files.contains("out.csv"));
    }
    EXPECT_FALSE(run.host.files.contains("TEMP.TXT"));
    EXPECT_EQ(run.host.errors, "");
    EXPECT_EQ(run.host.openHandles(), 0);
  }
}

// A failure while reading or cutting leaves an existing output file as it was.
TEST(CompanionRun, AFailureBeforeWritingLeavesTheOutputFileAsItWas) {
  FakeRun run;
  // 1E30 fits a single, whose limit is about 3.4E38, so reading succeeds; products of two such
  // differences, about 1E60, do not fit, and cutting stops with error 6. The output file must not
  // have been emptied by then.
  run.host.files["KVN_TEMP.TXT"] = " 0 0 1E30 1E30\r\n 0 1E30 1E30 0\r\n";
  run.host.files["out.svg"] = "old picture";
  CompanionOptions options;
  options.outputName = "out.svg";
  EXPECT_EQ(run.exitStatusOf([&] { runCompanion(run.program, options); }), 6);
  EXPECT_EQ(run.host.files.at("out.svg"), "old picture");
  EXPECT_EQ(run.host.console, "");
  EXPECT_EQ(run.host.errors.rfind("meridot-svg: error 6: overflow", 0), 0u) << run.host.errors;
}

// A disk that fills while the document is written: error 61 naming the file, which keeps
// what the disk took.
TEST(CompanionRun, ADiskFullWhileWritingNamesTheOutputFile) {
  FakeRun run;
  run.host.files["KVN_TEMP.TXT"] = kSample;
  // The document for 24 pieces is longer than these 1000 bytes, so the disk fills partway. Unlike
  // a failure while cutting, this one comes after the output file was opened.
  run.host.diskRoom = 1000;
  CompanionOptions options;
  options.format = CompanionFormat::kGeoJson;
  options.outputName = "pieces.geojson";
  EXPECT_EQ(run.exitStatusOf([&] { runCompanion(run.program, options); }), 61);
  EXPECT_EQ(run.host.errors, "meridot-svg: error 61: pieces.geojson: disk full\n");
  EXPECT_EQ(run.host.files.at("pieces.geojson").size(), 1000u);
  EXPECT_EQ(run.host.console, "");
}

}  // namespace
}  // namespace meridot
