// libFuzzer target: splitAll against splitAllPlain on a table made from the fuzzer's bytes.
// The first byte tells how many copies of the segments to make (its low three bits, plus 1)
// and how: each copy moved on by the offset in bytes 4 to 11 (two floats), or, with bit 3
// set, turned by a step of a full turn about the first segment's first end point, so that
// the segments ending there make a star whose centre becomes a hub. The segments follow
// from byte 12, 16 bytes each (x1, y1, x2, y2 as bit patterns). Copies give the pass tables
// large enough to search its index. Patterns with exponent field 255 (never in a table the
// reader or the arithmetic makes, and which the fast pass does not take) are turned into +0.
// Aborts when the two passes leave different tables (count and every bit), or stop
// differently: another exit status or other report bytes, which name the error number and
// the call point. The work values and the call point after a pass that ends are not compared:
// nothing after the pass reads them.
#include <cmath>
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
#include "tests/reference/split_pass_plain.h"

namespace {

using namespace meridot;

struct Outcome {
  std::optional<int> status;
  std::string console;
  std::vector<std::uint32_t> table;  // the count, then the bits of every coordinate
  bool operator==(const Outcome&) const = default;
};

// Up to 64 segments, each in up to 8 copies; the pass can grow the table far beyond, so runs
// whose table passes kGrowthLimit after the fast pass are not repeated with the plain one.
constexpr std::size_t kMaxSegments = 64;
constexpr int kMostCopies = 8;
constexpr int kGrowthLimit = 3000;

float floatOf(const std::uint8_t* bytes) {
  float f;
  std::memcpy(&f, bytes, sizeof f);
  return f;
}

// The words of the table, four to a segment: the segments read, then each further copy.
std::vector<std::uint32_t> tableWords(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kHeader = 12;
  if (size < kHeader) return {};
  const int copies = 1 + data[0] % kMostCopies;
  const bool turned = (data[0] & 8) != 0;
  const float dx = floatOf(data + 4), dy = floatOf(data + 8);
  const std::size_t segments = std::min((size - kHeader) / 16, kMaxSegments);
  std::vector<float> read(segments * 4);
  if (!read.empty()) std::memcpy(read.data(), data + kHeader, read.size() * sizeof(float));
  std::vector<float> all;
  const float cx = read.empty() ? 0 : read[0], cy = read.empty() ? 0 : read[1];
  for (int c = 0; c < copies; ++c) {
    const double a = 6.283185307179586 * c / copies;
    const double cosA = std::cos(a), sinA = std::sin(a);
    for (std::size_t w = 0; w < read.size(); w += 2) {
      float x = read[w], y = read[w + 1];
      if (c != 0 && turned) {
        // The centre itself stays exactly where it is.
        if (x != cx || y != cy) {
          const double rx = static_cast<double>(x) - cx, ry = static_cast<double>(y) - cy;
          x = static_cast<float>(cx + cosA * rx - sinA * ry);
          y = static_cast<float>(cy + sinA * rx + cosA * ry);
        }
      } else if (c != 0) {
        x = static_cast<float>(x + static_cast<double>(dx) * c);
        y = static_cast<float>(y + static_cast<double>(dy) * c);
      }
      all.push_back(x);
      all.push_back(y);
    }
  }
  std::vector<std::uint32_t> words(all.size());
  if (!words.empty()) std::memcpy(words.data(), all.data(), words.size() * 4);
  for (std::uint32_t& w : words) {
    // Not a number, an infinity or (from the copies) a value too large: +0.
    if (((w >> 23) & 0xFF) == 0xFF) w = 0;
  }
  return words;
}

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
  o.table.push_back(static_cast<std::uint32_t>(table.segmentCount));
  for (int k = 1; k <= table.segmentCount; ++k) {
    for (const Single v : {table.x1[k], table.y1[k], table.x2[k], table.y2[k]}) {
      o.table.push_back(v.bits());
    }
  }
  return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint32_t> words = tableWords(data, size);
  const Outcome fast = run(splitAll, words);
  if (fast.table[0] > static_cast<std::uint32_t>(kGrowthLimit)) return 0;
  const Outcome plain = run(splitAllPlain, words);
  if (!(fast == plain)) std::abort();
  return 0;
}
