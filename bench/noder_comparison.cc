// The same segment sets as the split pass benchmarks (the families of segment_families.h at
// about 3,000, 10,000 and 30,000 segments after splitting), cut by two widely used geometry
// libraries: points of comparison for split_fast and for the program's whole run. Each part is
// built where its library is installed (scripts/install-deps --bench installs both).
//
// geos_node: GEOS through its C API. GEOSNode_r is the only noding-only entry point of the C
// API. It nodes in double precision, with a monotone-chain index inside an iterated noder
// (noding again while the cut pieces still cross), and drops repeated pieces from its result.
// The input is one MultiLineString of two-point lines, built once before the timed loop; the
// loop times GEOSNode_r alone (counting and freeing the result are outside it, as the split pass
// benchmarks leave out making and freeing their table).
//
// cgal_subcurves: CGAL's sweep, compute_subcurves over the segments with exact predicates and
// double-precision constructions (bench/cgal_sweep.h): the pieces of the segments cut at every
// point where they cross or touch, overlapping pieces merged into one. The input curves are
// built once before the timed loop; the loop times compute_subcurves alone, into a vector of
// pieces emptied outside the timing (it keeps its room, so the pieces are not reallocated).
//
// cgal_whole_run: the sweep program (sweep_file) as a separate process on the family's segment
// file in a scratch directory, timed as split_pass_bench times meridot's whole run on the same
// file: the fastest of 20 single runs.
//
// Counters: segments_read, pieces (the two-point segments of the result: for GEOS, over its
// lines, points - 1; for CGAL the subcurves, for the whole run as the program printed them),
// segments_per_second (pieces per second of noding or sweeping; for the whole run, segments
// read per second, as meridot's whole run counts them), exit_status (of the sweep program).
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/segment_families.h"
#if MERIDOT_HAVE_GEOS
#include <geos_c.h>
#endif
#if MERIDOT_HAVE_CGAL
#include <CGAL/version.h>

#include "bench/cgal_sweep.h"
#include "bench/process_runs.h"
#endif

namespace meridot::bench {
using namespace meridot::families;
namespace {

#if MERIDOT_HAVE_GEOS
// A GEOS context that keeps the last error message it reports.
class GeosContext {
 public:
  GeosContext() : handle_(GEOS_init_r()) {
    if (handle_ != nullptr) GEOSContext_setErrorMessageHandler_r(handle_, keepMessage, &message_);
  }
  ~GeosContext() {
    if (handle_ != nullptr) GEOS_finish_r(handle_);
  }
  GeosContext(const GeosContext&) = delete;
  GeosContext& operator=(const GeosContext&) = delete;

  GEOSContextHandle_t handle() const { return handle_; }
  // What failed, with GEOS's own message when it gave one.
  std::string error(const std::string& what) const {
    return message_.empty() ? what : what + ": " + message_;
  }

 private:
  static void keepMessage(const char* message, void* userdata) {
    *static_cast<std::string*>(userdata) = message;
  }

  GEOSContextHandle_t handle_;
  std::string message_;
};

struct GeometryDeleter {
  GEOSContextHandle_t handle;
  void operator()(GEOSGeometry* g) const { GEOSGeom_destroy_r(handle, g); }
};
using Geometry = std::unique_ptr<GEOSGeometry, GeometryDeleter>;

// The segments as one MultiLineString of two-point lines, each with its end points in the
// order the segment reader gives them; null when GEOS refuses a step (`failed` tells which).
Geometry makeLines(const GeosContext& geos, const std::vector<SegmentXY>& segments,
                   std::string& failed) {
  const GEOSContextHandle_t h = geos.handle();
  std::vector<GEOSGeometry*> lines;
  lines.reserve(segments.size());
  const auto fail = [&](const char* what) {
    for (GEOSGeometry* line : lines) GEOSGeom_destroy_r(h, line);
    failed = geos.error(what);
    return Geometry(nullptr, GeometryDeleter{h});
  };
  for (const SegmentXY& raw : segments) {
    const SegmentXY s = orderedLikeReader(raw);
    GEOSCoordSequence* points = GEOSCoordSeq_create_r(h, 2, 2);
    if (points == nullptr) return fail("GEOSCoordSeq_create_r");
    if (GEOSCoordSeq_setXY_r(h, points, 0, s.x1, s.y1) == 0 ||
        GEOSCoordSeq_setXY_r(h, points, 1, s.x2, s.y2) == 0) {
      GEOSCoordSeq_destroy_r(h, points);
      return fail("GEOSCoordSeq_setXY_r");
    }
    // The line takes the sequence over. Whether GEOS frees it when making the line fails is
    // not documented, so it is left alone then rather than risk freeing it twice.
    GEOSGeometry* line = GEOSGeom_createLineString_r(h, points);
    if (line == nullptr) return fail("GEOSGeom_createLineString_r");
    lines.push_back(line);
  }
  // The collection takes the lines over (the array itself stays ours).
  GEOSGeometry* all = GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, lines.data(),
                                                  static_cast<unsigned>(lines.size()));
  if (all == nullptr) {
    // As above: the lines are not freed here, GEOS may hold them.
    lines.clear();
    return fail("GEOSGeom_createCollection_r");
  }
  return Geometry(all, GeometryDeleter{h});
}

// The two-point segments of a noded result: over its lines, points - 1. Negative, with
// `failed` set, when GEOS cannot tell a count or a line has fewer than two points.
long countPieces(const GeosContext& geos, const GEOSGeometry* noded, std::string& failed) {
  const GEOSContextHandle_t h = geos.handle();
  const int lines = GEOSGetNumGeometries_r(h, noded);
  if (lines < 0) {
    failed = geos.error("GEOSGetNumGeometries_r");
    return -1;
  }
  long pieces = 0;
  for (int k = 0; k < lines; ++k) {
    const GEOSGeometry* line = GEOSGetGeometryN_r(h, noded, k);
    if (line == nullptr) {
      failed = geos.error("GEOSGetGeometryN_r");
      return -1;
    }
    const int points = GEOSGeomGetNumPoints_r(h, line);
    if (points < 2) {
      failed = points < 0 ? geos.error("GEOSGeomGetNumPoints_r")
                          : "a noded line with " + std::to_string(points) + " points";
      return -1;
    }
    pieces += points - 1;
  }
  return pieces;
}

void runGeosNode(benchmark::State& state, Family family, int segmentsAfter) {
  const auto segments = makeFamily(family, sizeFor(family, segmentsAfter));
  GeosContext geos;
  if (geos.handle() == nullptr) {
    state.SkipWithError("GEOS_init_r gave no context");
    return;
  }
  std::string failed;
  const Geometry input = makeLines(geos, segments, failed);
  if (input == nullptr) {
    state.SkipWithError(failed.c_str());
    return;
  }
  long pieces = 0;
  for (auto _ : state) {
    GEOSGeometry* noded = GEOSNode_r(geos.handle(), input.get());
    if (noded == nullptr) {
      failed = geos.error("GEOSNode_r");
      state.SkipWithError(failed.c_str());
      break;
    }
    state.PauseTiming();
    pieces = countPieces(geos, noded, failed);
    GEOSGeom_destroy_r(geos.handle(), noded);
    state.ResumeTiming();
    if (pieces < 0) {
      state.SkipWithError(failed.c_str());
      break;
    }
  }
  state.counters["segments_read"] = static_cast<double>(segments.size());
  state.counters["pieces"] = static_cast<double>(pieces);
  state.counters["segments_per_second"] = benchmark::Counter(
      static_cast<double>(pieces), benchmark::Counter::kIsIterationInvariantRate);
}

#endif  // MERIDOT_HAVE_GEOS

#if MERIDOT_HAVE_CGAL
// The family's segments as CGAL curves, each with its end points in the order the segment
// reader gives them; `onePoint` counts those left out because their ends are one point.
std::vector<cgal::Segment> makeCurves(const std::vector<SegmentXY>& segments, long& onePoint) {
  std::vector<cgal::Segment> curves;
  curves.reserve(segments.size());
  onePoint = 0;
  for (const SegmentXY& raw : segments) {
    const SegmentXY s = orderedLikeReader(raw);
    if (!cgal::addSegment(curves, s.x1, s.y1, s.x2, s.y2)) ++onePoint;
  }
  return curves;
}

void runCgalSubcurves(benchmark::State& state, Family family, int segmentsAfter) {
  const auto segments = makeFamily(family, sizeFor(family, segmentsAfter));
  long onePoint = 0;
  const auto curves = makeCurves(segments, onePoint);
  // One sweep before the timing gives the vector room for all the pieces.
  std::vector<cgal::Subcurve> pieces;
  cgal::cutSegments(curves, pieces);
  for (auto _ : state) {
    state.PauseTiming();
    pieces.clear();
    state.ResumeTiming();
    cgal::cutSegments(curves, pieces);
    benchmark::DoNotOptimize(pieces.data());
  }
  state.counters["segments_read"] = static_cast<double>(segments.size());
  state.counters["pieces"] = static_cast<double>(pieces.size());
  if (onePoint > 0) state.counters["one_point_left_out"] = static_cast<double>(onePoint);
  state.counters["segments_per_second"] = benchmark::Counter(
      static_cast<double>(pieces.size()), benchmark::Counter::kIsIterationInvariantRate);
}

// The sweep program's whole run, as a separate process in a scratch directory holding the
// family's segment file; the count it prints goes to a file there and is read after the runs.
void runCgalWholeRun(benchmark::State& state, Family family, int segmentsAfter) {
  const auto segments = makeFamily(family, sizeFor(family, segmentsAfter));
  const ScratchDirectory scratch(segments);
  if (!scratch.ready()) {
    state.SkipWithError("no scratch directory");
    return;
  }
  const std::string printed = (scratch.path() / "pieces.txt").string();
  ProgramRuns runs(MERIDOT_SWEEP_FILE, scratch.path(), printed.c_str());
  int status = 0;
  for (auto _ : state) {
    status = runs.run();
    if (status != 0) break;
  }
  long pieces = -1;
  std::ifstream(printed) >> pieces;
  if (status == 127) {
    state.SkipWithError("cannot run " MERIDOT_SWEEP_FILE);
  } else if (status != 0 || pieces < 0) {
    state.SkipWithError("the sweep program failed or printed no count");
  }
  state.counters["segments_read"] = static_cast<double>(segments.size());
  state.counters["pieces"] = static_cast<double>(pieces);
  state.counters["exit_status"] = status;
  state.counters["segments_per_second"] = benchmark::Counter(
      static_cast<double>(segments.size()), benchmark::Counter::kIsIterationInvariantRate);
}
#endif  // MERIDOT_HAVE_CGAL

const int kSizes[] = {3000, 10000, 30000};

// As in split_pass_bench: the sweep is repeated and the report takes the fastest repetition;
// the whole run is timed as single runs, kProgramRuns of them. GEOS takes half a minute on
// some families at 30,000 and runs once.
[[maybe_unused]] constexpr int kRepetitions = 5;
[[maybe_unused]] constexpr int kProgramRuns = 20;

void registerAll() {
  for (const Family f : kScalingFamilies) {
    for (const int size : kSizes) {
      [[maybe_unused]] const std::string suffix =
          std::string(familyName(f)) + "/" + std::to_string(size);
#if MERIDOT_HAVE_GEOS
      benchmark::RegisterBenchmark(("geos_node/" + suffix).c_str(), runGeosNode, f, size)
          ->Unit(benchmark::kMillisecond);
#endif
#if MERIDOT_HAVE_CGAL
      benchmark::RegisterBenchmark(("cgal_subcurves/" + suffix).c_str(), runCgalSubcurves, f, size)
          ->Unit(benchmark::kMillisecond)
          ->Repetitions(kRepetitions);
      // The child's time is not this process's CPU time: wall time.
      benchmark::RegisterBenchmark(("cgal_whole_run/" + suffix).c_str(), runCgalWholeRun, f, size)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime()
          ->Iterations(1)
          ->Repetitions(kProgramRuns);
#endif
    }
  }
}

}  // namespace
}  // namespace meridot::bench

int main(int argc, char** argv) {
  meridot::bench::registerAll();
#if MERIDOT_HAVE_GEOS
  benchmark::AddCustomContext("geos_version", GEOSversion());
#endif
#if MERIDOT_HAVE_CGAL
  benchmark::AddCustomContext("cgal_version", CGAL_VERSION_STR);
#endif
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
