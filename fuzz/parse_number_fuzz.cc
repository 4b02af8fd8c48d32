// libFuzzer target: parseNumber against parseNumberFull, the conversion without the shortcut
// for plain fields, on the fuzzer's bytes as the text of a field. Both run on the fake host,
// whose end of the run throws HostExit, so a stop is caught in-process. Aborts when the two
// give different doubles (bit for bit), or stop differently: another exit status, another
// report on the console (its message and call point), another arithmetic call point or other
// console events.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/code_location.h"
#include "frame/program.h"
#include "host/fake_host.h"
#include "input/parse_number.h"
#include "tests/reference/parse_number_full.h"

namespace {

using namespace meridot;

struct Outcome {
  std::optional<int> status;
  std::uint64_t bits = 0;
  std::string console;
  std::vector<std::string> events;
  CodeLocation callPoint;
  bool operator==(const Outcome&) const = default;
};

// One run on the fake host; a conversion that stops leaves it ended, so it is made anew then.
struct Run {
  FakeHost host;
  Program program{host};
  ActiveProgram active{program};
};

Outcome convert(std::optional<Run>& run, double (*parse)(std::string_view), std::string_view text) {
  if (!run) run.emplace();
  setArithmeticCallPoint(CodeLocation{0x7777, 0x7777});
  Outcome o;
  try {
    o.bits = std::bit_cast<std::uint64_t>(parse(text));
  } catch (const HostExit& exit) {
    o.status = exit.status;
  }
  o.console = run->host.console;
  o.events = run->host.events;
  o.callPoint = arithmeticCallPoint();
  if (o.status) run.reset();
  return o;
}

void show(const char* name, const Outcome& o) {
  std::fprintf(stderr, "%s: status %d, bits %016llX, call point %04X:%04X, console \"", name,
               o.status.value_or(-1), static_cast<unsigned long long>(o.bits), o.callPoint.segment,
               o.callPoint.offset);
  for (const char c : o.console) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 32 && b < 127) {
      std::fputc(b, stderr);
    } else {
      std::fprintf(stderr, "\\x%02X", b);
    }
  }
  std::fprintf(stderr, "\"\n");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static std::optional<Run> run;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Outcome fast = convert(run, parseNumber, text);
  const Outcome full = convert(run, parseNumberFull, text);
  if (fast == full) return 0;
  show("parseNumber", fast);
  show("parseNumberFull", full);
  std::abort();
}
