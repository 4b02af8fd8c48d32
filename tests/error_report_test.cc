// The error report's bytes, against Shift-JIS encoded here by iconv from the texts as a user
// reads them, never from the program's own stored bytes.
#include "driver/error_report.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "shift_jis.h"

namespace meridot {
namespace {

using testing::shiftJis;

struct MessageCase {
  int number;
  std::string_view utf8;
};

// Every number the program can meet, and a few without an entry of their own.
constexpr MessageCase kMessages[] = {
    {2, "構文に誤りがあります(ERR=2)"},
    {5, "引数が許される範囲ではありません(ERR=5)"},
    {6, "計算結果がオーバーフローしました(ERR=6)"},
    {7, "メモリが足りません(ERR=7)"},
    {11, "0 で除算しました(ERR=11)"},
    {13, "変数,式の型が一致しません(ERR=13)"},
    {14, "文字領域が足りません(ERR=14)"},
    {25, "デバイスが異常です(ERR=25)"},
    {27, "用紙がありません(ERR=27)"},
    {52, "ファイル名･ファイル番号が不適切です(ERR=52)"},
    {53, "ファイルが見つかりません(ERR=53)"},
    {54, "ファイルモードが不適切です(ERR=54)"},
    {57, "I/O デバイス に異常があります(ERR=57)"},
    {61, "ディスクに書き込むスペースがありません(ERR=61)"},
    {62, "ファイルの終わりに達しました(ERR=62)"},
    {64, "ファイル名が不適切です(ERR=64)"},
    {67, "ファイルが多すぎます(ERR=67)"},
    {68, "デバイスが準備されていません(ERR=68)"},
    {70, "ファイル･ディスクが書き込み禁止です(ERR=70)"},
    {71, "ディスクが準備されていません(ERR=71)"},
    {72, "ディスクが異常です(ERR=72)"},
    {75, "パス名が不適切です(ERR=75)"},
    {76, "パス名が見つかりません(ERR=76)"},
    {1, "未定義のエラーが発生しました(ERR=?\?)"},
    {3, "未定義のエラーが発生しました(ERR=?\?)"},
    {60, "未定義のエラーが発生しました(ERR=?\?)"},
    {255, "未定義のエラーが発生しました(ERR=?\?)"},
};

TEST(ErrorMessage, IsTheShiftJisTextOfEachNumber) {
  for (const MessageCase& c : kMessages) {
    EXPECT_EQ(errorMessage(static_cast<ErrorNumber>(c.number)), shiftJis(c.utf8))
        << "error " << c.number;
  }
}

TEST(ErrorMessage, MiddleDotIsTheSingleHalfWidthByte) {
  // Each character before the dot is two bytes: "ファイル名" ten, "ファイル" eight.
  struct Case {
    int number;
    std::size_t dotAt;
    std::string_view before;
  };
  for (const Case c : {Case{52, 10, "ファイル名"}, Case{70, 8, "ファイル"}}) {
    const std::string_view text = errorMessage(static_cast<ErrorNumber>(c.number));
    ASSERT_GT(text.size(), c.dotAt + 1);
    EXPECT_EQ(static_cast<unsigned char>(text[c.dotAt]), 0xA5) << "error " << c.number;
    EXPECT_EQ(text.substr(0, c.dotAt), shiftJis(c.before)) << "error " << c.number;
  }
}

struct ReportCase {
  int number;
  std::string_view utf8;
  CodeLocation where;
  std::string_view address;  // as the module line must show it
};

TEST(ErrorReport, MessageLineAndModuleLineBetweenLineEnds) {
  const ReportCase cases[] = {
      {53, "ファイルが見つかりません(ERR=53)", {0x0230, 0x0001}, "0230:0001"},
      {6, "計算結果がオーバーフローしました(ERR=6)", {0xBEEF, 0x0A0F}, "BEEF:0A0F"},
      {52, "ファイル名･ファイル番号が不適切です(ERR=52)", {0x0000, 0x0000}, "0000:0000"},
      {70, "ファイル･ディスクが書き込み禁止です(ERR=70)", {0xFFFF, 0xFFFF}, "FFFF:FFFF"},
      {200, "未定義のエラーが発生しました(ERR=?\?)", {0x00AB, 0xCDEF}, "00AB:CDEF"},
  };
  for (const ReportCase& c : cases) {
    const std::string expected = "\r\n" + shiftJis(c.utf8) + "\r\nmodule=MERIDOT  at address " +
                                 std::string(c.address) + "\r\n";
    EXPECT_EQ(errorReport(static_cast<ErrorNumber>(c.number), c.where), expected)
        << "error " << c.number;
  }
}

TEST(ConsoleTexts, VersionMessageAndKeyPromptAreShiftJis) {
  EXPECT_EQ(kVersionMessage, shiftJis("MS-DOS 2.10 以降が必要です"));
  EXPECT_EQ(kKeyPrompt, shiftJis("何かキーを押してください"));
}

}  // namespace
}  // namespace meridot
