// Benchmarks of the run's phases: the pass over the extent index (splitAll) against the pass
// over every pair (splitAllPlain), on the families of segment_families.h at about 3,000, 10,000
// and 30,000 segments after splitting, and the cascade that fills the table; reading the
// family's segment file and writing the plot file in-process on the real file system; and the
// whole program run on the generated segment file in a scratch directory, alone and paired
// with the floor's.
//
// Counters: segments_read, segments_after (the table at the end), index_bytes_per_segment (the
// fast pass's index over the table it ends with), segments_per_second (the
// table at the end per second of the pass), stopped (the exit status of a stop, else 0),
// over_floor (a whole run's time over the floor's run right after it).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/process_runs.h"
#include "bench/split_run.h"
#include "frame/program.h"
#include "geometry/extent_index.h"
#include "geometry/split_pass.h"
#include "host/posix_host.h"
#include "input/segment_file_reader.h"
#include "output/plot_file_writer.h"
#include "tests/reference/split_pass_plain.h"
#include "tests/support/segment_families.h"

namespace meridot::bench {
using namespace meridot::families;
namespace {

using PassFunction = void (*)(SegmentTable&, WorkValues&);

void runSplit(benchmark::State& state, Family family, int segmentsAfter, PassFunction pass) {
  const auto segments = makeFamily(family, sizeFor(family, segmentsAfter));
  int after = 0, stopped = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto run = std::make_unique<SplitRun>(segments);
    state.ResumeTiming();
    const auto status = run->run(pass);
    benchmark::DoNotOptimize(run->program.table.segmentCount);
    state.PauseTiming();
    after = run->program.table.segmentCount;
    stopped = status.value_or(0);
    run.reset();
    state.ResumeTiming();
  }
  state.counters["segments_read"] = static_cast<double>(segments.size());
  state.counters["segments_after"] = after;
  state.counters["stopped"] = stopped;
  // The index the fast pass keeps, as built over the table the pass ends with.
  if (pass == splitAll) {
    SplitRun run(segments);
    run.run(pass);
    const ExtentIndex index(run.program.table);
    state.counters["index_bytes_per_segment"] =
        static_cast<double>(index.memoryUsed()) / run.program.table.segmentCount;
  }
  state.counters["segments_per_second"] =
      benchmark::Counter(after, benchmark::Counter::kIsIterationInvariantRate);
}

// The floor: the whole run on this many segments that meet nothing.
constexpr int kFloorSize = 30000;

// The program's whole run, as a separate process in a scratch directory holding the family's
// segment file.
void runProgram(benchmark::State& state, Family family, int segmentsAfter) {
  const auto segments = makeFamily(family, sizeFor(family, segmentsAfter));
  const ScratchDirectory scratch(segments);
  if (!scratch.ready()) {
    state.SkipWithError("no scratch directory");
    return;
  }
  ProgramRuns runs(MERIDOT_BINARY, scratch.path());
  int status = 0;
  for (auto _ : state) {
    status = runs.run();
    if (status == 127) break;
  }
  if (status == 127) state.SkipWithError("cannot run " MERIDOT_BINARY);
  state.counters["segments_read"] = static_cast<double>(segments.size());
  state.counters["exit_status"] = status;
  state.counters["segments_per_second"] = benchmark::Counter(
      static_cast<double>(segments.size()), benchmark::Counter::kIsIterationInvariantRate);
}

// The whole run of the family's segment file, timed with the floor's (the whole run on as many
// segments of the apart family, which meet nothing) right after it: a shared machine slows the
// two alike, so their ratio (over_floor) varies much less from run to run than either time.
// One pair per repetition; the time reported is the family's run.
void runOverFloor(benchmark::State& state, Family family, int segmentsAfter) {
  const auto segments = makeFamily(family, sizeFor(family, segmentsAfter));
  const ScratchDirectory scratch(segments);
  const ScratchDirectory floorScratch(makeFamily(Family::kApart, kFloorSize));
  if (!scratch.ready() || !floorScratch.ready()) {
    state.SkipWithError("no scratch directory");
    return;
  }
  ProgramRuns runs(MERIDOT_BINARY, scratch.path()), floorRuns(MERIDOT_BINARY, floorScratch.path());
  int status = 0, floorStatus = 0;
  double ratio = 0;
  for (auto _ : state) {
    const double own = runs.timed(status);
    const double floor = floorRuns.timed(floorStatus);
    state.SetIterationTime(own);
    ratio = own / floor;
  }
  if (status == 127 || floorStatus == 127) state.SkipWithError("cannot run " MERIDOT_BINARY);
  state.counters["over_floor"] = ratio;
  state.counters["exit_status"] = status;
}

// The read phase: the segment file into the table, on the real file system.
void runRead(benchmark::State& state, Family family, int segmentsAfter) {
  const auto segments = makeFamily(family, sizeFor(family, segmentsAfter));
  ScratchDirectory scratch(segments);
  if (!scratch.ready()) {
    state.SkipWithError("no scratch directory");
    return;
  }
  PosixHost host;
  for (auto _ : state) {
    state.PauseTiming();
    auto program = std::make_unique<Program>(host);
    {
      ActiveProgram active(*program);
      state.ResumeTiming();
      readSegmentFile(*program);
      benchmark::DoNotOptimize(program->table.segmentCount);
      state.PauseTiming();
    }
    program.reset();  // freeing the table is not the reader's time
    state.ResumeTiming();
  }
  state.counters["segments_read"] = static_cast<double>(segments.size());
  state.counters["segments_per_second"] = benchmark::Counter(
      static_cast<double>(segments.size()), benchmark::Counter::kIsIterationInvariantRate);
}

// The write phase: the plot file from the split table, on the real file system.
void runWrite(benchmark::State& state, Family family, int segmentsAfter) {
  const auto segments = makeFamily(family, sizeFor(family, segmentsAfter));
  ScratchDirectory scratch(segments);
  if (!scratch.ready()) {
    state.SkipWithError("no scratch directory");
    return;
  }
  PosixHost host;
  Program program(host);
  ActiveProgram active(program);
  readSegmentFile(program);
  splitAll(program.table, program.work);
  for (auto _ : state) {
    writePlotFile(program);
  }
  state.counters["segments_after"] = program.table.segmentCount;
}

const int kSizes[] = {3000, 10000, 30000};

// Wall time on a shared machine varies by a fifth from run to run, so every benchmark is
// repeated and the report takes the fastest repetition. The plain pass takes seconds at
// 30,000: one iteration per repetition there. On a shared machine a new process now and then
// runs slower than the others for all of its run, so the whole run is timed as single runs,
// kProgramRuns of them.
constexpr int kRepetitions = 5;
constexpr int kProgramRuns = 20;

void registerAll() {
  for (const Family f : kScalingFamilies) {
    for (const int size : kSizes) {
      const std::string suffix = std::string(familyName(f)) + "/" + std::to_string(size);
      benchmark::RegisterBenchmark(("split_fast/" + suffix).c_str(), runSplit, f, size, splitAll)
          ->Unit(benchmark::kMillisecond)
          ->Repetitions(kRepetitions);
      auto* plain = benchmark::RegisterBenchmark(("split_plain/" + suffix).c_str(), runSplit, f,
                                                 size, splitAllPlain)
                        ->Unit(benchmark::kMillisecond);
      plain->Repetitions(kRepetitions);
      if (size > 10000) plain->Iterations(1);
      benchmark::RegisterBenchmark(("read/" + suffix).c_str(), runRead, f, size)
          ->Unit(benchmark::kMillisecond)
          ->Repetitions(kRepetitions);
      benchmark::RegisterBenchmark(("write/" + suffix).c_str(), runWrite, f, size)
          ->Unit(benchmark::kMillisecond)
          ->Repetitions(kRepetitions);
      // The child's time is not this process's CPU time: wall time.
      benchmark::RegisterBenchmark(("program/" + suffix).c_str(), runProgram, f, size)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime()
          ->Iterations(1)
          ->Repetitions(kProgramRuns);
      if (f != Family::kApart || size != kFloorSize) {
        benchmark::RegisterBenchmark(("over_floor/" + suffix).c_str(), runOverFloor, f, size)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(kProgramRuns);
      }
    }
  }
  // The longest segment file the table takes: 32,767 segment lines.
  benchmark::RegisterBenchmark("read/apart/32767", runRead, Family::kApart, 32767)
      ->Unit(benchmark::kMillisecond)
      ->Repetitions(kRepetitions);
  benchmark::RegisterBenchmark("split_fast/cascade/32767", runSplit, Family::kCascade, 32767,
                               splitAll)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  benchmark::RegisterBenchmark("split_plain/cascade/32767", runSplit, Family::kCascade, 32767,
                               splitAllPlain)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
}

}  // namespace
}  // namespace meridot::bench

int main(int argc, char** argv) {
  meridot::bench::registerAll();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
