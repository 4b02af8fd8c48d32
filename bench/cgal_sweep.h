// CGAL's sweep as a peer of the split pass in the benchmarks: the segments cut where they meet
// by compute_subcurves (a sweep over the plane, the curves split at every crossing and touching
// point, overlaps merged) with exact predicates and double-precision constructions.
#ifndef MERIDOT_BENCH_CGAL_SWEEP_H_
#define MERIDOT_BENCH_CGAL_SWEEP_H_

#include <CGAL/Arr_segment_traits_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Surface_sweep_2_algorithms.h>

#include <iterator>
#include <vector>

namespace meridot::bench::cgal {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Traits = CGAL::Arr_segment_traits_2<Kernel>;
using Point = Traits::Point_2;
using Segment = Traits::Curve_2;
using Subcurve = Traits::X_monotone_curve_2;

// Adds the segment from (x1, y1) to (x2, y2); false, adding nothing, when both ends are one
// point, which the segment traits do not take.
inline bool addSegment(std::vector<Segment>& segments, double x1, double y1, double x2, double y2) {
  if (x1 == x2 && y1 == y2) return false;
  segments.emplace_back(Point(x1, y1), Point(x2, y2));
  return true;
}

// The pieces of the segments, cut where they meet, appended to `pieces`.
inline void cutSegments(const std::vector<Segment>& segments, std::vector<Subcurve>& pieces) {
  Traits traits;
  CGAL::compute_subcurves(segments.begin(), segments.end(), std::back_inserter(pieces),
                          /*mult_overlaps=*/false, traits);
}

}  // namespace meridot::bench::cgal

#endif  // MERIDOT_BENCH_CGAL_SWEEP_H_
