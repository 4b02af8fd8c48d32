// The built program on the segment input file: the absent file and the case of its name.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "binary_run.h"
#include "shift_jis.h"

namespace meridot::testing {
namespace {

using Files = std::map<std::string, std::string>;

TEST(SegmentInputRun, AbsentSegmentFileStopsWith53AndTouchesNoPlotFile) {
  const std::string report = "\r\n" + shiftJis("ファイルが見つかりません(ERR=53)") +
                             "\r\nmodule=MERIDOT  at address 0200:0004\r\n";
  const Files before[] = {{}, {{"TEMP.TXT", "old plot\r\n"}}, {{"KVN_TEMP.TX", " 1 2 3 4\r\n"}}};
  for (const StandardOutput output : {StandardOutput::kPipe, StandardOutput::kFile}) {
    for (const Files& files : before) {
      BinaryRun run;
      run.files = files;
      run.output = output;
      const BinaryResult r = runBinary(run);
      EXPECT_EQ(r.exitStatus, 53);
      EXPECT_EQ(r.output, report);
      EXPECT_EQ(r.errors, "");
      EXPECT_EQ(r.files, files);  // no TEMP.TXT created, an existing one unchanged
    }
  }
}

TEST(SegmentInputRun, ReadsALowerCaseSegmentFile) {
  {
    BinaryRun run;
    run.files = {{"kvn_temp.txt", " 1 2 3 4\r\n 0 4 4 0\r\n"}};
    const BinaryResult r = runBinary(run);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.output, "");
  }
  {
    // Its short segment line proves it is the file read.
    BinaryRun run;
    run.files = {{"kvn_temp.txt", " 1 2 3\r\n"}};
    const BinaryResult r = runBinary(run);
    EXPECT_EQ(r.exitStatus, 5);
    const std::string tail = "(ERR=5)\r\nmodule=MERIDOT  at address 0210:0003\r\n";
    ASSERT_GE(r.output.size(), tail.size());
    EXPECT_EQ(r.output.substr(r.output.size() - tail.size()), tail);
    EXPECT_EQ(r.files, run.files);
  }
}

}  // namespace
}  // namespace meridot::testing
