// libFuzzer target: the whole run (start-up, reading, splitting, writing, the end) on the fake
// host, with the fuzzer's bytes as KVN_TEMP.TXT. For half the inputs (by a hash of the bytes)
// an older TEMP.TXT is there before the run. Aborts when the run leaves what it may not:
//   - the input file changed, a file other than the two, or a file left open;
//   - exit status 0 with anything on the console, or a plot file other than 42 lines ended
//     by CR LF: "hd", then "lc n" (n = k mod 6) and four number texts of the documented form
//     for k = 1 to 20, which are the exact texts of the first 20 segments of the final table
//     (" 0 0 0 0" past its end), then "lc2";
//   - a stop whose console is not the report of its exit status ("(ERR=n)" with n the exit
//     status, and the call point), whose call point is not one of reading or splitting with
//     an error that part can give (the fake plays no fault, so writing has none), or after
//     which the plot file is not as it was before the run.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "driver/error_report.h"
#include "driver/start_up.h"
#include "exact_number_text.h"
#include "frame/code_location.h"
#include "frame/program.h"
#include "host/fake_host.h"

namespace {

using namespace meridot;

constexpr char kInput[] = "KVN_TEMP.TXT";
constexpr char kPlot[] = "TEMP.TXT";
constexpr char kOlderPlot[] = "hd\r\nolder plot file\r\n";

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "whole run: %s\n", what.c_str());
  std::abort();
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A number text of the documented form: a sign character (a blank, or "-" when negative),
// then at most 7 significant digits, no zero before the point, no point after an integer, no
// trailing zero after the point, plain with at most seven places before and after the point,
// otherwise d.ddddddE+XX. Zero is " 0" only.
bool isNumberText(std::string_view t) {
  if (t.size() < 2 || (t[0] != ' ' && t[0] != '-')) return false;
  std::string_view r = t.substr(1);
  if (r == "0") return t[0] == ' ';
  const std::size_t e = r.find('E');
  if (e != std::string_view::npos) {
    const std::string_view m = r.substr(0, e), x = r.substr(e + 1);
    if (x.size() != 3 || (x[0] != '+' && x[0] != '-') || !isDigit(x[1]) || !isDigit(x[2])) {
      return false;
    }
    if (m.empty() || m[0] < '1' || m[0] > '9') return false;
    if (m.size() == 1) return true;
    if (m.size() < 3 || m.size() > 8 || m[1] != '.' || m.back() == '0') return false;
    for (const char c : m.substr(2)) {
      if (!isDigit(c)) return false;
    }
    return true;
  }
  const std::size_t point = r.find('.');
  const std::string_view whole = r.substr(0, point);
  const std::string_view places =
      point == std::string_view::npos ? std::string_view() : r.substr(point + 1);
  if (point != std::string_view::npos && (places.empty() || places.back() == '0')) return false;
  if (whole.empty() && places.empty()) return false;
  if (!whole.empty() && whole[0] == '0') return false;
  if (whole.size() > 7 || places.size() > 7) return false;
  for (const char c : whole) {
    if (!isDigit(c)) return false;
  }
  for (const char c : places) {
    if (!isDigit(c)) return false;
  }
  std::size_t significant = whole.size() + places.size();
  if (whole.empty()) significant -= places.find_first_not_of('0');
  return significant <= 7;
}

// Four number texts with nothing between them: each starts at a blank or a "-" that is not an
// exponent's sign.
bool isCoordinateLine(std::string_view line) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == ' ' || (line[i] == '-' && (i == 0 || line[i - 1] != 'E'))) starts.push_back(i);
  }
  if (starts.size() != 4 || starts[0] != 0) return false;
  starts.push_back(line.size());
  for (int k = 0; k < 4; ++k) {
    if (!isNumberText(line.substr(starts[k], starts[k + 1] - starts[k]))) return false;
  }
  return true;
}

void checkPlotFile(const std::string& plot, const SegmentTable& table) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < plot.size()) {
    const std::size_t end = plot.find("\r\n", at);
    if (end == std::string::npos) fail("the plot file does not end with CR LF");
    lines.push_back(plot.substr(at, end - at));
    at = end + 2;
  }
  if (lines.size() != 42) fail("the plot file has " + std::to_string(lines.size()) + " lines");
  for (const std::string& line : lines) {
    if (line.find_first_of("\r\n\x1A") != std::string::npos) fail("a line holds CR, LF or 26");
  }
  if (lines[0] != "hd" || lines[41] != "lc2") fail("the first or last line");
  for (int k = 1; k <= 20; ++k) {
    const std::string& cycle = lines[2 * k - 1];
    const std::string& record = lines[2 * k];
    if (cycle != "lc " + std::to_string(k % 6)) fail("cycle line " + std::to_string(k));
    if (!isCoordinateLine(record)) fail("coordinate line " + std::to_string(k) + ": " + record);
    std::string want = " 0 0 0 0";
    if (k <= table.segmentCount) {
      want.clear();
      for (const Single v : {table.x1[k], table.y1[k], table.x2[k], table.y2[k]}) {
        want += fuzz::exactSingleText(v.bits());
      }
    }
    if (record != want) {
      fail("coordinate line " + std::to_string(k) + " \"" + record + "\", the table's \"" + want +
           "\"");
    }
  }
}

// The errors each part of the program may stop with on a fault-free host, by its call points'
// segment.
std::set<int> errorsAt(std::uint16_t segment) {
  switch (segment) {
    case code_segment::kSegmentTable:
      return {6};  // one segment past the capacity
    case code_segment::kInputFile:
      return {5};  // a line of 32767 bytes or more
    case code_segment::kTextOperations:
      return {5};  // a segment line with fewer than four blanks
    case code_segment::kNumberParsing:
      return {2, 6, 13};
    case code_segment::kSegmentReader:
      return {5, 6};
    case code_segment::kSingle:
    case code_segment::kSegmentsMeet:
    case code_segment::kCrossPoint:
    case code_segment::kClassifyPair:
    case code_segment::kSplitPass:
      return {6, 11};
    default:
      return {};
  }
}

void checkStop(int status, const std::string& console) {
  // "\r\n" message "\r\nmodule=MERIDOT  at address SSSS:OOOO\r\n"
  const std::string_view c = console;
  constexpr std::string_view kModule = "\r\nmodule=MERIDOT  at address ";
  const std::size_t module = c.rfind(kModule);
  if (module == std::string_view::npos || c.substr(0, 2) != "\r\n") fail("report: " + console);
  const std::string_view message = c.substr(2, module - 2);
  const std::string number = "(ERR=" + std::to_string(status) + ")";
  if (message.size() < number.size() || message.substr(message.size() - number.size()) != number) {
    fail("exit status " + std::to_string(status) + " with the report " + console);
  }
  const std::string_view address = c.substr(module + kModule.size());
  unsigned segment = 0, offset = 0;
  char end[3] = {};
  if (address.size() != 11 ||
      std::sscanf(std::string(address).c_str(), "%4X:%4X%2c", &segment, &offset, end) != 3 ||
      std::string_view(end, 2) != "\r\n") {
    fail("report's call point: " + console);
  }
  const CodeLocation where{static_cast<std::uint16_t>(segment), static_cast<std::uint16_t>(offset)};
  if (console != errorReport(status, where)) fail("report is not the program's: " + console);
  if (!errorsAt(where.segment).contains(status)) {
    char text[64];
    std::snprintf(text, sizeof text, "error %d at %04X:%04X", status, segment, offset);
    fail(text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 1099511628211ull;
  const bool olderPlot = (hash & 1) != 0;

  FakeHost host;
  host.files[kInput] = input;
  if (olderPlot) host.files[kPlot] = kOlderPlot;
  Program program(host);
  std::optional<int> status;
  try {
    startUp(program);
  } catch (const HostExit& exit) {
    status = exit.status;
  }
  if (!status) fail("start-up returned");

  if (host.files.at(kInput) != input) fail("the input file changed");
  for (const auto& [name, content] : host.files) {
    if (name != kInput && name != kPlot) fail("a file " + name + " appeared");
  }
  if (host.openHandles() != 0) fail("files left open");
  if (*status == 0) {
    if (!host.console.empty()) fail("success with a console text");
    const auto plot = host.files.find(kPlot);
    if (plot == host.files.end()) fail("success without a plot file");
    checkPlotFile(plot->second, program.table);
    return 0;
  }
  checkStop(*status, host.console);
  // Every stop a fault-free run can meet lies in reading or splitting: the plot file is not
  // touched.
  const auto plot = host.files.find(kPlot);
  if (olderPlot ? plot == host.files.end() || plot->second != kOlderPlot
                : plot != host.files.end()) {
    fail("a stop in reading or splitting changed the plot file");
  }
  return 0;
}
