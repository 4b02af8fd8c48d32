// libFuzzer target: splitAll against splitAllPlain on a table made from the fuzzer's bytes,
// 16 bytes a segment (x1, y1, x2, y2 as bit patterns). Patterns with exponent field 255
// (never in a table the reader or the arithmetic makes) are turned into +0. Aborts when the
// two passes leave different tables, work values or call points, or stop differently.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "frame/code_location.h"
#include "frame/program.h"
#include "geometry/split_pass.h"
#include "host/fake_host.h"

namespace {

using namespace meridot;

struct Outcome {
  std::optional<int> status;
  std::string console;
  std::vector<std::uint32_t> state;
  bool operator==(const Outcome&) const = default;
};

// Tables of up to 64 segments; the pass can grow them far beyond, so runs whose table passes
// kGrowthLimit after the fast pass are not repeated with the plain one.
constexpr std::size_t kMaxSegments = 64;
constexpr int kGrowthLimit = 3000;

Outcome run(void (*pass)(SegmentTable&, WorkValues&), const std::vector<std::uint32_t>& words) {
  FakeHost host;
  Program program(host);
  ActiveProgram active(program);
  SegmentTable& table = program.table;
  for (std::size_t w = 0; w + 4 <= words.size(); w += 4) {
    const auto k = table.append(CodeLocation{});
    table.x1[k] = Single::fromBits(words[w]);
    table.y1[k] = Single::fromBits(words[w + 1]);
    table.x2[k] = Single::fromBits(words[w + 2]);
    table.y2[k] = Single::fromBits(words[w + 3]);
  }
  setArithmeticCallPoint(CodeLocation{});
  Outcome o;
  try {
    pass(table, program.work);
  } catch (const HostExit& exit) {
    o.status = exit.status;
  }
  o.console = host.console;
  o.state.push_back(static_cast<std::uint32_t>(table.segmentCount));
  for (int k = 1; k <= table.segmentCount; ++k) {
    for (const Single v : {table.x1[k], table.y1[k], table.x2[k], table.y2[k]}) {
      o.state.push_back(v.bits());
    }
  }
  const WorkValues& w = program.work;
  for (const Single v : {w.segA.x1, w.segA.y1, w.segA.x2, w.segA.y2, w.segB.x1, w.segB.y1,
                         w.segB.x2, w.segB.y2, w.crossPoint.xi, w.crossPoint.yi}) {
    o.state.push_back(v.bits());
  }
  o.state.push_back(static_cast<std::uint32_t>(w.meetFlag));
  o.state.push_back(static_cast<std::uint32_t>(w.pairClass));
  const CodeLocation p = arithmeticCallPoint();
  o.state.push_back(static_cast<std::uint32_t>(p.segment) << 16 | p.offset);
  return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::size_t segments = std::min(size / 16, kMaxSegments);
  std::vector<std::uint32_t> words(segments * 4);
  if (!words.empty()) std::memcpy(words.data(), data, words.size() * 4);
  for (std::uint32_t& w : words) {
    if (((w >> 23) & 0xFF) == 0xFF) w = 0;
  }
  const Outcome fast = run(splitAll, words);
  if (fast.state[0] > static_cast<std::uint32_t>(kGrowthLimit)) return 0;
  const Outcome plain = run(splitAllPlain, words);
  if (!(fast == plain)) std::abort();
  return 0;
}
