#include "frame/fatal_stop.h"

#include <array>
#include <cstdio>
#include <utility>

#include "frame/driver.h"

namespace meridot {
namespace {

Program* gActive = nullptr;

// Thrown by a fatal stop that begins while another is closing the files: its report is
// written, and the outer stop goes on closing.
struct NestedStop {};

// clang-format off
constexpr std::pair<ErrorNumber, std::string_view> kErrorMessageTable[] = {
    {2, "\x8D\x5C\x95\xB6\x82\xC9\x8C\xEB\x82\xE8\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB7(ERR=2)"},  // 構文に誤りがあります
    {5, "\x88\xF8\x90\x94\x82\xAA\x8B\x96\x82\xB3\x82\xEA\x82\xE9\x94\xCD\x88\xCD\x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1(ERR=5)"},  // 引数が許される範囲ではありません
    {6, "\x8Cv\x8EZ\x8C\x8B\x89\xCA\x82\xAA\x83I\x81[\x83o\x81[\x83t\x83\x8D\x81[\x82\xB5\x82\xDC\x82\xB5\x82\xBD(ERR=6)"},  // 計算結果がオーバーフローしました
    {7, "\x83\x81\x83\x82\x83\x8A\x82\xAA\x91\xAB\x82\xE8\x82\xDC\x82\xB9\x82\xF1(ERR=7)"},  // メモリが足りません
    {11, "0 \x82\xC5\x8F\x9C\x8EZ\x82\xB5\x82\xDC\x82\xB5\x82\xBD(ERR=11)"},  // 0 で除算しました
    {13, "\x95\xCF\x90\x94,\x8E\xAE\x82\xCC\x8C^\x82\xAA\x88\xEA\x92v\x82\xB5\x82\xDC\x82\xB9\x82\xF1(ERR=13)"},  // 変数,式の型が一致しません
    {14, "\x95\xB6\x8E\x9A\x97\xCC\x88\xE6\x82\xAA\x91\xAB\x82\xE8\x82\xDC\x82\xB9\x82\xF1(ERR=14)"},  // 文字領域が足りません
    {25, "\x83" "f\x83o\x83" "C\x83X\x82\xAA\x88\xD9\x8F\xED\x82\xC5\x82\xB7(ERR=25)"},  // デバイスが異常です
    {27, "\x97p\x8E\x86\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1(ERR=27)"},  // 用紙がありません
    {52, "\x83t\x83@\x83" "C\x83\x8B\x96\xBC\xA5\x83t\x83@\x83" "C\x83\x8B\x94\xD4\x8D\x86\x82\xAA\x95s\x93K\x90\xD8\x82\xC5\x82\xB7(ERR=52)"},  // ファイル名･ファイル番号が不適切です
    {53, "\x83t\x83@\x83" "C\x83\x8B\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1(ERR=53)"},  // ファイルが見つかりません
    {54, "\x83t\x83@\x83" "C\x83\x8B\x83\x82\x81[\x83h\x82\xAA\x95s\x93K\x90\xD8\x82\xC5\x82\xB7(ERR=54)"},  // ファイルモードが不適切です
    {57, "I/O \x83" "f\x83o\x83" "C\x83X \x82\xC9\x88\xD9\x8F\xED\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB7(ERR=57)"},  // I/O デバイス に異常があります
    {61, "\x83" "f\x83" "B\x83X\x83N\x82\xC9\x8F\x91\x82\xAB\x8D\x9E\x82\xDE\x83X\x83y\x81[\x83X\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1(ERR=61)"},  // ディスクに書き込むスペースがありません
    {62, "\x83t\x83@\x83" "C\x83\x8B\x82\xCC\x8FI\x82\xED\x82\xE8\x82\xC9\x92" "B\x82\xB5\x82\xDC\x82\xB5\x82\xBD(ERR=62)"},  // ファイルの終わりに達しました
    {64, "\x83t\x83@\x83" "C\x83\x8B\x96\xBC\x82\xAA\x95s\x93K\x90\xD8\x82\xC5\x82\xB7(ERR=64)"},  // ファイル名が不適切です
    {67, "\x83t\x83@\x83" "C\x83\x8B\x82\xAA\x91\xBD\x82\xB7\x82\xAC\x82\xDC\x82\xB7(ERR=67)"},  // ファイルが多すぎます
    {68, "\x83" "f\x83o\x83" "C\x83X\x82\xAA\x8F\x80\x94\xF5\x82\xB3\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1(ERR=68)"},  // デバイスが準備されていません
    {70, "\x83t\x83@\x83" "C\x83\x8B\xA5\x83" "f\x83" "B\x83X\x83N\x82\xAA\x8F\x91\x82\xAB\x8D\x9E\x82\xDD\x8B\xD6\x8E~\x82\xC5\x82\xB7(ERR=70)"},  // ファイル･ディスクが書き込み禁止です
    {71, "\x83" "f\x83" "B\x83X\x83N\x82\xAA\x8F\x80\x94\xF5\x82\xB3\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1(ERR=71)"},  // ディスクが準備されていません
    {72, "\x83" "f\x83" "B\x83X\x83N\x82\xAA\x88\xD9\x8F\xED\x82\xC5\x82\xB7(ERR=72)"},  // ディスクが異常です
    {75, "\x83p\x83X\x96\xBC\x82\xAA\x95s\x93K\x90\xD8\x82\xC5\x82\xB7(ERR=75)"},  // パス名が不適切です
    {76, "\x83p\x83X\x96\xBC\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1(ERR=76)"},  // パス名が見つかりません
};

constexpr std::string_view kUndefinedError =
    "\x96\xA2\x92\xE8\x8B`\x82\xCC\x83G\x83\x89\x81[\x82\xAA\x94\xAD\x90\xB6\x82\xB5\x82\xDC\x82\xB5\x82\xBD(ERR=?\?)";  // 未定義のエラーが発生しました(ERR=??)
// clang-format on

void writeConsole(Host& host, std::string_view bytes) { host.consoleOutput(bytes); }

void waitForKey(Host& host) {
  writeConsole(host, "\r\n");
  writeConsole(host, kKeyPrompt);
  host.pause();
  host.flushKeyboard();
  host.readKeyWithoutEcho();
  writeConsole(host, "\r\n");
}

void restoreSettings(Program& program) {
  if (!program.stop.settingsChanged) return;
  program.host.setBreakChecking(program.stop.savedBreakSetting);
  program.host.restoreCriticalErrors();
  program.stop.settingsChanged = false;
}

// closeAllFiles inside the stop: a failure while a file is closed reports itself through a
// nested stop and the walk goes on with the files still open.
void closeAllFilesInStop(OpenFileTable& files) {
  for (int number : files.openNumbers()) {
    if (!files.isOpen(number)) continue;
    try {
      closeFile(files, static_cast<std::int16_t>(number));
    } catch (const NestedStop&) {
    }
    // A failing close forgets its file before it raises; make sure of it all the same, so a
    // stop can never loop on one file.
    if (files.isOpen(number)) {
      const InputFile* in = files.input(number);
      const OutputFile* out = files.output(number);
      files.host().close(in != nullptr ? in->handle : out->handle);
      files.remove(number);
    }
  }
}

}  // namespace


Program& activeProgram() { return *gActive; }

ActiveProgram::ActiveProgram(Program& program) : previous_(gActive) { gActive = &program; }
ActiveProgram::~ActiveProgram() { gActive = previous_; }

std::string_view errorMessage(ErrorNumber n) {
  for (const auto& [number, text] : kErrorMessageTable) {
    if (number == n) return text;
  }
  return kUndefinedError;
}

std::string errorReport(ErrorNumber n, CodeLocation where) {
  std::array<char, 32> address{};
  std::snprintf(address.data(), address.size(), "%04X:%04X", where.segment, where.offset);
  std::string report = "\r\n";
  report += errorMessage(n);
  report += "\r\nmodule=MERIDOT  at address ";
  report += address.data();
  report += "\r\n";
  return report;
}

ErrorNumber mapDiskFailure(Host& host, const HostStatus& status) {
  // The reset comes first, whatever number the failure is then given.
  if (status.criticalCode == CriticalCode::kWriteProtected) host.resetDisk();
  if (host.systemVersion().major >= 3 && status.sharingOrLock()) return error::kWriteProtected;
  switch (status.criticalCode) {
    case CriticalCode::kWriteProtected:
      return error::kWriteProtected;
    case CriticalCode::kUnknownUnit:
      return error::kDeviceUnavailable;
    case CriticalCode::kOutOfPaper:
      return error::kOutOfPaper;
    case CriticalCode::kWriteFault:
      return error::kDeviceFault;
    case CriticalCode::kDriveNotReady:
      return error::kDiskNotReady;
    case CriticalCode::kUnknownMedia:
      return error::kDiskMediaError;
    default:
      return error::kDeviceIoError;
  }
}

void fatalStop(ErrorNumber n, CodeLocation where) {
  Program& program = activeProgram();
  Host& host = program.host;
  StopState& stop = program.stop;
  const bool nested = stop.stopping;
  stop.stopping = true;
  stop.stopError = n;
  if (stop.firstError == 0) stop.firstError = n;
  writeConsole(host, errorReport(n, where));
  if (nested) throw NestedStop{};

  closeAllFilesInStop(program.files);
  if (stop.stopError != 0 && stop.inputIsConsole && stop.outputIsConsole) waitForKey(host);
  restoreSettings(program);
  endProcess(host, stop.firstError);
}

void raiseArithmeticFailure(ErrorNumber n) { fatalStop(n, arithmeticCallPoint()); }

void normalEnd() {
  Program& program = activeProgram();
  program.stop.stopError = 0;
  closeAllFiles(program.files);
  restoreSettings(program);
  endProcess(program.host, 0);
}

void startUp(Program& program) {
  ActiveProgram active(program);
  Host& host = program.host;
  const SystemVersion version = host.systemVersion();
  if (version.major < 2) endProcess(host, 1);
  if (version.major == 2 && version.minor < 10) {
    writeConsole(host, "\r\n");
    writeConsole(host, kVersionMessage);
    writeConsole(host, "\r\n");
    endProcess(host, 1);
  }
  program.stop.inputIsConsole = host.standardInputIsConsole();
  program.stop.outputIsConsole = host.standardOutputIsConsole();
  program.stop.savedBreakSetting = host.breakChecking();
  host.setBreakChecking(false);
  host.takeOverCriticalErrors();
  program.stop.settingsChanged = true;

  runDriver(program);
  normalEnd();
}

}  // namespace meridot
