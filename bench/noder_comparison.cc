// The same segment sets as the split pass benchmarks (the families of segment_families.h at
// about 3,000, 10,000 and 30,000 segments after splitting), noded by a widely used general
// geometry library, GEOS, through its C API: a point of comparison for split_fast.
//
// GEOSNode_r is the only noding-only entry point of the C API. It nodes in double precision,
// with a monotone-chain index inside an iterated noder (noding again while the cut pieces still
// cross), and drops repeated pieces from its result. The input is one MultiLineString of
// two-point lines, built once before the timed loop; the loop times GEOSNode_r alone (counting
// and freeing the result are outside it, as the split pass benchmarks leave out making and
// freeing their table).
//
// Counters: segments_read, pieces (the two-point segments of the noded result: over its lines,
// points - 1), segments_per_second (pieces per second of noding).
#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/segment_families.h"

namespace meridot::bench {
using namespace meridot::families;
namespace {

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

const int kSizes[] = {3000, 10000, 30000};

void registerAll() {
  for (const Family f : kScalingFamilies) {
    for (const int size : kSizes) {
      const std::string name =
          "geos_node/" + std::string(familyName(f)) + "/" + std::to_string(size);
      benchmark::RegisterBenchmark(name.c_str(), runGeosNode, f, size)
          ->Unit(benchmark::kMillisecond);
    }
  }
}

}  // namespace
}  // namespace meridot::bench

int main(int argc, char** argv) {
  meridot::bench::registerAll();
  benchmark::AddCustomContext("geos_version", GEOSversion());
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
