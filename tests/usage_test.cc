/*
 * Tests how meridot and meridot-svg answer --help and --version, both through the built programs
 * and by direct calls. The direct calls follow the two steps of a start: commandLineRequest picks
 * the request from the arguments, and answerCommandLine prints the answer through the host and
 * ends the run, or returns when the request is kRun. The expected help texts are written out here
 * in full, so a change of wording must be made here as well. Runs of the built programs start
 * beside the sample segment file, which lets the tests see whether a plot file was written.
 */
#include "driver/usage.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "binary_run.h"
#include "program_fixture.h"

namespace meridot {
namespace {

using testing::BinaryResult;
using testing::BinaryRun;
using testing::runBinary;

// Read in binary mode so that line ends stay as they are on disk; the tests compare these bytes
// with the file left after a run. A file that cannot be opened gives an empty string, not an
// error.
std::string sampleInput() {
  std::ifstream in(std::string(MERIDOT_SOURCE_DIR) + "/examples/KVN_TEMP.TXT", std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A run in a directory holding the sample input.
BinaryResult runOnSample(std::vector<std::string> command) {
  BinaryRun run;
  run.files = {{"KVN_TEMP.TXT", sampleInput()}};
  run.command = std::move(command);
  return runBinary(run);
}

// What --help prints, as a user reads it.
const std::string kMeridotHelp =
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
    "More in the manual page: man meridot\n"
    "\n"
    "Report bugs to: <meridot@example.org>\n"
    "meridot home page: <https://example.org/meridot>\n";

// Compared byte for byte, with the built program's output and with what answerCommandLine puts on
// the fake console.
const std::string kMeridotSvgHelp =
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
    "More in the manual page: man meridot-svg\n"
    "\n"
    "Report bugs to: <meridot@example.org>\n"
    "meridot home page: <https://example.org/meridot>\n";

// What --version prints: the program's name and the build's version, then the copyright,
// the licence and the warranty.
const std::string kVersionNotice =
    "Copyright (C) 2026 the meridot authors\n"
    "License MIT: <https://opensource.org/licenses/MIT>\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";
// This and the next string are built at start-up from kVersionNotice, so they must stay below it:
// within one source file such objects are initialised in the order of their definitions.
const std::string kMeridotVersion =
    std::string("meridot ") + MERIDOT_VERSION + "\n" + kVersionNotice;
const std::string kMeridotSvgVersion =
    std::string("meridot-svg ") + MERIDOT_VERSION + "\n" + kVersionNotice;

// The command starts with the program's path and needs at least one argument after it, because the
// trace message reads command[1].
struct AnswerCase {
  std::vector<std::string> command;
  std::string expected;
};

// Rows with both options show that the first one wins, wherever it stands: "extra --version
// --help" prints the version. Unknown arguments before it are passed over.
TEST(CommandLine, HelpAndVersionAnswerOnStandardOutputAndTouchNoFile) {
  const std::string version = MERIDOT_VERSION;
  const std::vector<AnswerCase> cases = {
      {{MERIDOT_BINARY, "--help"}, kMeridotHelp},
      {{MERIDOT_BINARY, "--version"}, kMeridotVersion},
      {{MERIDOT_BINARY, "extra", "--version", "--help"}, kMeridotVersion},
      {{MERIDOT_BINARY, "-x", "--help", "--version"}, kMeridotHelp},
      {{MERIDOT_SVG_BINARY, "--help"}, kMeridotSvgHelp},
      {{MERIDOT_SVG_BINARY, "--version"}, kMeridotSvgVersion},
  };
  // Were the sample missing, the file comparison below would match empty against empty and hide
  // it, so the test ends here instead.
  ASSERT_FALSE(sampleInput().empty());
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.command[0] + " " + c.command[1]);
    const BinaryResult r = runOnSample(c.command);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.output, c.expected);
    EXPECT_EQ(r.errors, "");
    // A run that went on would have written TEMP.TXT beside the input.
    EXPECT_EQ(r.files, (std::map<std::string, std::string>{{"KVN_TEMP.TXT", sampleInput()}}));
  }
  // regex_match must cover the whole string, so "1.2" and "1.2.3-x" both fail.
  EXPECT_TRUE(std::regex_match(version, std::regex("[0-9]+\\.[0-9]+\\.[0-9]+"))) << version;
}

// The arguments are near misses of the real options, a lone dash and the input file's own name;
// the run must equal one without arguments in status, output and files.
TEST(CommandLine, OtherArgumentsAreIgnored) {
  const BinaryResult plain = runOnSample({MERIDOT_BINARY});
  const BinaryResult withArguments =
      runOnSample({MERIDOT_BINARY, "-h", "--helpme", "-", "KVN_TEMP.TXT"});
  EXPECT_EQ(plain.exitStatus, 0);
  // Without this, two runs that both wrote no plot file would also compare equal.
  EXPECT_TRUE(plain.files.contains("TEMP.TXT"));
  EXPECT_EQ(withArguments.exitStatus, plain.exitStatus);
  EXPECT_EQ(withArguments.output, plain.output);
  EXPECT_EQ(withArguments.files, plain.files);
}

TEST(CommandLine, RequestIsTheFirstOfHelpAndVersion) {
  // Matching is exact and case-sensitive, so "--help=x" and "--Version" leave the request at kRun.
  // These arrays lack the null pointer that ends main's argv, so argc alone must bound the search.
  const std::vector<std::pair<std::vector<const char*>, CommandLineRequest>> cases = {
      {{"meridot"}, CommandLineRequest::kRun},
      {{"meridot", "--help"}, CommandLineRequest::kHelp},
      {{"meridot", "--version"}, CommandLineRequest::kVersion},
      {{"meridot", "--version", "--help"}, CommandLineRequest::kVersion},
      {{"meridot", "a", "--help", "--version"}, CommandLineRequest::kHelp},
      {{"meridot", "-h", "-V", "--help=x", "--Version", "help"}, CommandLineRequest::kRun},
      // The program's own name is not an argument.
      {{"--help"}, CommandLineRequest::kRun},
  };
  for (const auto& [argv, request] : cases) {
    EXPECT_EQ(commandLineRequest(static_cast<int>(argv.size()), argv.data()), request)
        << argv.size() << " " << argv.back();
  }
}

TEST(CommandLine, AnswerGoesThroughTheHost) {
  for (Tool tool : {Tool::kMeridot, Tool::kMeridotSvg}) {
    for (CommandLineRequest request : {CommandLineRequest::kHelp, CommandLineRequest::kVersion}) {
      testing::FakeRun run;
      EXPECT_EQ(run.exitStatusOf([&] { answerCommandLine(run.host, tool, request); }), 0);
      const bool meridot = tool == Tool::kMeridot;
      const std::string& help = meridot ? kMeridotHelp : kMeridotSvgHelp;
      const std::string& version = meridot ? kMeridotVersion : kMeridotSvgVersion;
      // Checked twice: here against the text functions, to show that the answer is their text
      // unchanged, and then against the literals above, which fix the wording.
      EXPECT_EQ(run.host.console, request == CommandLineRequest::kHelp ? std::string(helpText(tool))
                                                                       : versionText(tool));
      EXPECT_EQ(run.host.console, request == CommandLineRequest::kHelp ? help : version);
      EXPECT_TRUE(run.host.files.empty());
    }
    testing::FakeRun run;
    // With kRun the call must return, giving no exit status, and print nothing, so that the caller
    // can go on with its work.
    EXPECT_EQ(
        run.exitStatusOf([&] { answerCommandLine(run.host, tool, CommandLineRequest::kRun); }),
        std::nullopt);
    EXPECT_EQ(run.host.console, "");
  }
}

// An answer that does not reach the standard output ends with status 1, not 0: a script that
// reads `meridot --version > file` on a full disk must see it fail. The fake refuses every
// byte, or the rest after the first few.
TEST(CommandLine, AnswerThatCannotBeWrittenExitsWithOne) {
  for (Tool tool : {Tool::kMeridot, Tool::kMeridotSvg}) {
    for (CommandLineRequest request : {CommandLineRequest::kHelp, CommandLineRequest::kVersion}) {
      // Room for 0 bytes refuses the answer at once; room for 10 breaks it off midway, since each
      // of the texts is longer than that.
      for (std::size_t room : {std::size_t{0}, std::size_t{10}}) {
        SCOPED_TRACE(room);
        testing::FakeRun run;
        run.host.consoleRoom = room;
        EXPECT_EQ(run.exitStatusOf([&] { answerCommandLine(run.host, tool, request); }), 1);
        // Exactly the bytes that fit have arrived, so a partly written answer still counts as a
        // failure.
        EXPECT_EQ(run.host.console.size(), room);
        EXPECT_TRUE(run.host.files.empty());
      }
    }
  }
}

// The same with the built programs and /dev/full, which refuses every write (ENOSPC).
TEST(CommandLine, AnswerToAFullDeviceExitsWithOne) {
  for (const char* binary : {MERIDOT_BINARY, MERIDOT_SVG_BINARY}) {
    for (const char* option : {"--help", "--version"}) {
      SCOPED_TRACE(std::string(binary) + " " + option);
      const BinaryResult r =
          runOnSample({"/bin/sh", "-c", "exec \"$0\" \"$1\" > /dev/full", binary, option});
      EXPECT_EQ(r.exitStatus, 1);
      EXPECT_EQ(r.errors, "");
      EXPECT_EQ(r.files, (std::map<std::string, std::string>{{"KVN_TEMP.TXT", sampleInput()}}));
    }
  }
}

// The usage texts go to terminals of 80 columns, without wrapping: plain ASCII lines ended by LF.
// Each names what it reads and where to read more.
TEST(CommandLine, HelpTextsArePlainAsciiLinesForATerminal) {
  for (Tool tool : {Tool::kMeridot, Tool::kMeridotSvg}) {
    const std::string_view text = helpText(tool);
    // An assertion that ends the test, because back() on an empty view is undefined.
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    std::size_t column = 0;
    for (char c : text) {
      // Where char is signed, a byte from 0x80 up is negative and fails the lower bound; where it
      // is unsigned, it fails the upper one. The cast prints the byte as a number.
      EXPECT_TRUE(c == '\n' || (c >= 32 && c < 127)) << static_cast<int>(c);
      column = c == '\n' ? 0 : column + 1;
      // A line may hold 79 characters, which leaves the last of the 80 columns free; the count
      // returns to 0 at each LF.
      EXPECT_LE(column, 79u);
    }
    EXPECT_NE(text.find("KVN_TEMP.TXT"), std::string_view::npos);
    // One pattern serves both tools, as "man meridot" also begins "man meridot-svg".
    EXPECT_NE(text.find("man meridot"), std::string_view::npos);
    EXPECT_NE(text.find("Exit status"), std::string_view::npos);
  }
  EXPECT_NE(helpText(Tool::kMeridot).find("TEMP.TXT in the"), std::string_view::npos);
}

}  // namespace
}  // namespace meridot
