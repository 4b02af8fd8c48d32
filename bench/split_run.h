// A split pass on a table made from a family, on the fake host: the benchmarks' and the input
// generator's way to run the pass in-process and see how it ended.
#ifndef MERIDOT_BENCH_SPLIT_RUN_H_
#define MERIDOT_BENCH_SPLIT_RUN_H_

#include <optional>
#include <vector>

#include "frame/program.h"
#include "host/fake_host.h"
#include "tests/support/segment_families.h"

namespace meridot::bench {
using namespace meridot::families;

struct SplitRun {
  FakeHost host;
  Program program{host};
  ActiveProgram active{program};

  // Fills the table as the reader would from the family's segment file.
  explicit SplitRun(const std::vector<SegmentXY>& segments) {
    for (const SegmentXY& raw : segments) {
      const SegmentXY s = orderedLikeReader(raw);
      const auto k = program.table.append(CodeLocation{});
      program.table.x1[k] = Single::fromFloat(s.x1);
      program.table.y1[k] = Single::fromFloat(s.y1);
      program.table.x2[k] = Single::fromFloat(s.x2);
      program.table.y2[k] = Single::fromFloat(s.y2);
    }
  }

  // Runs pass(table, work); the exit status if the run stopped inside it.
  template <typename Pass>
  std::optional<int> run(Pass pass) {
    try {
      pass(program.table, program.work);
    } catch (const HostExit& exit) {
      return exit.status;
    }
    return std::nullopt;
  }
};

}  // namespace meridot::bench

#endif  // MERIDOT_BENCH_SPLIT_RUN_H_
