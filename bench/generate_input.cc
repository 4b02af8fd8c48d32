// generate_input FAMILY SEGMENTS_AFTER [SEED] [--report]
// Writes the segment file of a benchmark family to standard output, sized for about
// SEGMENTS_AFTER segments after splitting. FAMILY is short, long, grid, star, apart, hatch, fan,
// bundle, rows, clusters or cascade.
// With --report, also runs the split pass in-process and tells on standard error how many
// segments it read and left and how the pass ended.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/split_run.h"
#include "geometry/split_pass.h"
#include "tests/support/segment_families.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: generate_input short|long|grid|star|apart|hatch|fan|bundle|rows|clusters|"
               "cascade SEGMENTS_AFTER [SEED] [--report]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace meridot::bench;
  using namespace meridot::families;
  if (argc < 3) return usage();
  bool report = false;
  std::uint32_t seed = 1;
  int positional = 0;
  const char* familyText = nullptr;
  int after = 0;
  for (int a = 1; a < argc; ++a) {
    if (std::strcmp(argv[a], "--report") == 0) {
      report = true;
    } else if (positional == 0) {
      familyText = argv[a], ++positional;
    } else if (positional == 1) {
      after = std::atoi(argv[a]), ++positional;
    } else {
      seed = static_cast<std::uint32_t>(std::strtoul(argv[a], nullptr, 10)), ++positional;
    }
  }
  if (familyText == nullptr || after <= 0) return usage();
  const Family cascade = Family::kCascade;
  const Family* found = familyName(cascade) == familyText ? &cascade : nullptr;
  for (const Family& f : kScalingFamilies) {
    if (familyName(f) == familyText) found = &f;
  }
  if (found == nullptr) return usage();

  const auto segments = makeFamily(*found, sizeFor(*found, after), seed);
  const std::string text = segmentFile(segments);
  std::fwrite(text.data(), 1, text.size(), stdout);
  if (report) {
    SplitRun run(segments);
    const auto start = std::chrono::steady_clock::now();
    const auto status = run.run(meridot::splitAll);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "%s: %zu segments read, %d after splitting, %s, %.3f s\n", familyText,
                 segments.size(), run.program.table.segmentCount,
                 status ? ("stopped with status " + std::to_string(*status)).c_str() : "no stop",
                 seconds);
  }
  return 0;
}
