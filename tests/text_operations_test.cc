/*
 * Calls leftPart, textEquals, findText and substring at the edges of their argument ranges, one
 * table row per call. A row keeps the call twice: as text, to name it in a failure message, and as
 * a closure, so that it runs inside FakeRun's exitStatusOf and not while the table is built. The
 * first table expects the calls to return and compares their values. The second expects error 5
 * and compares the console with the report for the row's code location. Every row gets a FakeRun
 * of its own, so console output from one cannot reach the next.
 */
#include "input/text_operations.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "driver/error_report.h"
#include "program_fixture.h"

namespace meridot {
namespace {

// Results are held as text so that one table serves functions returning strings, numbers and truth
// values; number and truth do the conversion inside the closure.
struct TextCase {
  std::string call;
  std::function<std::string()> result;
  std::string expected;
};

std::string number(int n) { return std::to_string(n); }
std::string truth(bool b) { return b ? "true" : "false"; }

TEST(TextOperations, EdgeRows) {
  // Eight bytes: blanks at positions 1, 3, 5 and 7, digits at 2, 4, 6 and 8, counted from 1. A
  // search for a blank from 4 therefore gives 5, and one from 8 gives 0, not found.
  const std::string line = " 1 2 3 4";
  // Lengths past the end are cut: substring(line, 7, 32767) is " 4". An empty search text is found
  // at the start position while that lies within the text: 3 in "abc" gives 3, but 4 gives 0. The
  // strings with byte 0 need their explicit length 3; as plain literals both would end after "a"
  // and compare equal. Positions count bytes, so two bytes from 2 in 82 50 82 51 are 50 82, halves
  // of two characters.
  const std::vector<TextCase> cases = {
      {"leftPart(\"\", 1)", [] { return leftPart("", 1); }, ""},
      {"leftPart(\"\", 0)", [] { return leftPart("", 0); }, ""},
      {"leftPart(line, 0)", [&] { return leftPart(line, 0); }, ""},
      {"leftPart(line, 1)", [&] { return leftPart(line, 1); }, " "},
      {"leftPart(line, 7)", [&] { return leftPart(line, 7); }, " 1 2 3 "},
      {"leftPart(line, 8)", [&] { return leftPart(line, 8); }, line},
      {"leftPart(line, 32767)", [&] { return leftPart(line, 32767); }, line},
      {"textEquals(\"\", \" \")", [] { return truth(textEquals("", " ")); }, "false"},
      {"textEquals(\" \", \" \")", [] { return truth(textEquals(" ", " ")); }, "true"},
      {"textEquals(\"\", \"\")", [] { return truth(textEquals("", "")); }, "true"},
      {"textEquals(\"a\", \"A\")", [] { return truth(textEquals("a", "A")); }, "false"},
      {"textEquals(\"ab\", \"a\")", [] { return truth(textEquals("ab", "a")); }, "false"},
      {"textEquals with byte 0",
       [] { return truth(textEquals(std::string("a\0b", 3), std::string("a\0c", 3))); }, "false"},
      {"findText(1, line, \" \")", [&] { return number(findText(1, line, " ")); }, "1"},
      {"findText(2, line, \" \")", [&] { return number(findText(2, line, " ")); }, "3"},
      {"findText(4, line, \" \")", [&] { return number(findText(4, line, " ")); }, "5"},
      {"findText(7, line, \" \")", [&] { return number(findText(7, line, " ")); }, "7"},
      {"findText(8, line, \" \")", [&] { return number(findText(8, line, " ")); }, "0"},
      {"findText(9, line, \" \")", [&] { return number(findText(9, line, " ")); }, "0"},
      {"findText(32767, line, \" \")", [&] { return number(findText(32767, line, " ")); }, "0"},
      {"findText(2, \" \", \" \")", [] { return number(findText(2, " ", " ")); }, "0"},
      {"findText(1, \" \", \" \")", [] { return number(findText(1, " ", " ")); }, "1"},
      {"findText(1, \"\", \" \")", [] { return number(findText(1, "", " ")); }, "0"},
      {"findText(1, \"\", \"\")", [] { return number(findText(1, "", "")); }, "0"},
      {"findText(3, \"abc\", \"\")", [] { return number(findText(3, "abc", "")); }, "3"},
      {"findText(4, \"abc\", \"\")", [] { return number(findText(4, "abc", "")); }, "0"},
      {"findText(1, \"abcbc\", \"bc\")", [] { return number(findText(1, "abcbc", "bc")); }, "2"},
      {"findText(3, \"abcbc\", \"bc\")", [] { return number(findText(3, "abcbc", "bc")); }, "4"},
      {"findText(5, \"abcbc\", \"bc\")", [] { return number(findText(5, "abcbc", "bc")); }, "0"},
      {"findText(1, \"ab\", \"abc\")", [] { return number(findText(1, "ab", "abc")); }, "0"},
      {"findText(1, \"aBc\", \"b\")", [] { return number(findText(1, "aBc", "b")); }, "0"},
      {"findText(1, tab, \" \")", [] { return number(findText(1, "1\t2", " ")); }, "0"},
      {"substring(line, 1, 2)", [&] { return substring(line, 1, 2); }, " 1"},
      {"substring(line, 7, 32767)", [&] { return substring(line, 7, 32767); }, " 4"},
      {"substring(line, 8, 32767)", [&] { return substring(line, 8, 32767); }, "4"},
      {"substring(line, 3, 2)", [&] { return substring(line, 3, 2); }, " 2"},
      {"substring(line, 1, 8)", [&] { return substring(line, 1, 8); }, line},
      {"substring(line, 5, 100)", [&] { return substring(line, 5, 100); }, " 3 4"},
      {"substring(\" 1 2\", 9, 3)", [] { return substring(" 1 2", 9, 3); }, ""},
      {"substring(\" 1 2\", 5, 3)", [] { return substring(" 1 2", 5, 3); }, ""},
      {"substring(\" 1 2\", 3, 0)", [] { return substring(" 1 2", 3, 0); }, ""},
      {"substring(\"\", 1, 5)", [] { return substring("", 1, 5); }, ""},
      {"substring(\"\", 32767, 32767)", [] { return substring("", 32767, 32767); }, ""},
      {"substring of a two-byte character", [] { return substring("\x82\x50\x82\x51", 2, 2); },
       "\x50\x82"},
  };
  for (const TextCase& c : cases) {
    testing::FakeRun run;
    std::string got;
    // A call that stops leaves got empty, so in rows that expect "" only the status check below
    // can tell a stop from an empty result.
    const auto status = run.exitStatusOf([&] { got = c.result(); });
    EXPECT_EQ(status, std::nullopt) << c.call;
    EXPECT_EQ(got, c.expected) << c.call;
  }
}

struct ErrorCase {
  std::string call;
  std::function<void()> body;
  // The second value tells the checks apart: 1 for a negative count in leftPart, 2 for a findText
  // start below 1, 3 for a negative substring length, 4 for a substring start below 1.
  CodeLocation where;
};

// Rows with empty text show that the arguments are tested before the text is looked at:
// findText(0, "", "") stops, while findText(1, "", "") in the other table returns 0.
TEST(TextOperations, OutOfRangeArgumentsStopWithError5) {
  const std::vector<ErrorCase> cases = {
      {"leftPart(\"abc\", -1)", [] { leftPart("abc", -1); }, {code_segment::kTextOperations, 1}},
      {"leftPart(\"\", -32768)", [] { leftPart("", -32768); }, {code_segment::kTextOperations, 1}},
      {"findText(0, \" \", \" \")",
       [] { findText(0, " ", " "); },
       {code_segment::kTextOperations, 2}},
      {"findText(0, \"\", \"\")", [] { findText(0, "", ""); }, {code_segment::kTextOperations, 2}},
      {"findText(-1, \"abc\", \"b\")",
       [] { findText(-1, "abc", "b"); },
       {code_segment::kTextOperations, 2}},
      {"substring(\" 1 2\", 1, -1)",
       [] { substring(" 1 2", 1, -1); },
       {code_segment::kTextOperations, 3}},
      {"substring(\" 1 2\", 0, 2)",
       [] { substring(" 1 2", 0, 2); },
       {code_segment::kTextOperations, 4}},
      // The length is tested before the start.
      {"substring(\" 1 2\", 0, -1)",
       [] { substring(" 1 2", 0, -1); },
       {code_segment::kTextOperations, 3}},
      {"substring(\"\", 1, -1)", [] { substring("", 1, -1); }, {code_segment::kTextOperations, 3}},
      {"substring(\"abc\", 9, -3)",
       [] { substring("abc", 9, -3); },
       {code_segment::kTextOperations, 3}},
  };
  for (const ErrorCase& c : cases) {
    testing::FakeRun run;
    EXPECT_EQ(run.exitStatusOf(c.body), 5) << c.call;
    // The status is 5 in every row, so this comparison is what shows which check stopped the call.
    // It covers the whole console, so extra output fails too.
    EXPECT_EQ(run.host.console, errorReport(5, c.where)) << c.call;
  }
}

}  // namespace
}  // namespace meridot
