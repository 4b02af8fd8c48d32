// GridAxis: how the extent index's finest level cuts one axis into cells: into cells of even
// width, or, where the segments crowd into parts of the area, into cells that follow them.
#ifndef MERIDOT_GEOMETRY_GRID_AXIS_H_
#define MERIDOT_GEOMETRY_GRID_AXIS_H_

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace meridot {

class GridAxis {
 public:
  // `side` cells (a power of two) for the given middles of the segments' extents along the
  // axis (not empty), of which `sample` are a sample spread over them, and the least and
  // greatest coordinate of the extents. The cells are of even width between those two, unless
  // bounds at even steps of the order of the distinct middles give fewer than a quarter as
  // many pairs of the sample sharing a cell: then those bounds. (An eighth spared the grid of
  // lines bounds it did not need on a sample of 1,953 segments, 5% of its instructions, but
  // left the clusters of 3,384 segments on even cells, at twice theirs.)
  GridAxis(int side, std::vector<float> sample, double least, double greatest) : side_(side) {
    origin_ = least;
    scale_ = greatest > least ? side / (greatest - least) : 0.0;
    origin2_ = Doubles2{origin_, origin_};
    scale2_ = Doubles2{scale_, scale_};
    last2_ = Doubles2{side_ - 1.0, side_ - 1.0};
    // No bounds put fewer pairs of the sample in one cell than a spread as even as it can
    // be: when even cells give at most four times that many, no bounds can beat them
    // fourfold, and the sample is not sorted.
    const double even = pairsSharing(sample);
    if (even <= 4 * fewestPairsSharing(sample.size())) return;
    std::sort(sample.begin(), sample.end());
    std::vector<float> distinct = sample;
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    std::vector<float> bounds;
    for (int c = 1; c < side; ++c) {
      bounds.push_back(
          distinct[distinct.size() * static_cast<std::size_t>(c) / static_cast<std::size_t>(side)]);
    }
    bounds.push_back(INFINITY);
    bounds_ = std::move(bounds);
    if (!(pairsSharing(sample) * 4 < even)) bounds_ = std::vector<float>();
  }

  // The cell of coordinate v, from 0 to side - 1. It never decreases when v grows, which is
  // all the search relies on: a difference and a product by a positive scale, in double
  // precision, clamped to the cells before its whole part is taken (truncation then rounds
  // down as floor would, and no position is too large for an int); or how many of the
  // bounds before the last (an infinity) are at most v, found in log2(side) steps that add a
  // power of two when the bound before it is at most v.
  [[gnu::always_inline]] int cell(float v) const {
    if (bounds_.empty()) {
      const double c = (static_cast<double>(v) - origin_) * scale_;
      return static_cast<int>(std::clamp(c, 0.0, static_cast<double>(side_ - 1)));
    }
    const float* const b = bounds_.data();
    int at = 0;
    for (int step = side_ >> 1; step > 0; step >>= 1) at += b[at + step - 1] <= v ? step : 0;
    return at;
  }

  // The cells of two coordinates, low <= high, as cell gives them: for even widths both at
  // once, each lane computed as cell computes it (the same difference, product and clamp in
  // double precision, and truncation), so each is the same.
  [[gnu::always_inline]] void cells(float low, float high, int& lowCell, int& highCell) const {
    if (!bounds_.empty()) {
      lowCell = cell(low), highCell = cell(high);
      return;
    }
    using Floats2 = float __attribute__((vector_size(8)));
    using Ints2 = std::int32_t __attribute__((vector_size(8)));
    const Doubles2 v = __builtin_convertvector((Floats2{low, high}), Doubles2);
    Doubles2 c = (v - origin2_) * scale2_;
    const Doubles2 zero = {0.0, 0.0};
    // std::clamp(c, 0, side - 1): c < 0 gives 0, else side - 1 < c gives side - 1, else c.
    c = c < zero ? zero : c;
    c = last2_ < c ? last2_ : c;
    const Ints2 whole = __builtin_convertvector(c, Ints2);
    lowCell = whole[0], highCell = whole[1];
  }

  // Whether the cells follow the sample, rather than being of even width.
  bool fitted() const { return !bounds_.empty(); }

  // Cells of even width in place of fitted ones, unless the fitted ones put fewer pairs of
  // `middles` in one cell. REQUIRES: `middles` not empty.
  void evenUnlessFitsBetter(const std::vector<float>& middles) {
    if (!fitted()) return;
    const double fittedPairs = pairsSharing(middles);
    std::vector<float> bounds;
    bounds.swap(bounds_);
    if (fittedPairs < pairsSharing(middles)) bounds_.swap(bounds);
  }

  std::size_t memoryUsed() const { return bounds_.capacity() * sizeof(float); }

 private:
  // The pairs sharing a cell when `count` values are spread over the cells as evenly as
  // they can be, q or q + 1 in each: the fewest that any cells give.
  double fewestPairsSharing(std::size_t count) const {
    const double q = static_cast<double>(count / static_cast<std::size_t>(side_));
    const double fuller = static_cast<double>(count % static_cast<std::size_t>(side_));
    return fuller * (q + 1) * q / 2 + (side_ - fuller) * q * (q - 1) / 2;
  }

  double pairsSharing(const std::vector<float>& sample) const {
    std::vector<int> count(static_cast<std::size_t>(side_), 0);
    double pairs = 0;
    for (const float m : sample) pairs += count[static_cast<std::size_t>(cell(m))]++;
    return pairs;
  }

  using Doubles2 = double __attribute__((vector_size(16)));
  int side_;
  double origin_ = 0, scale_ = 0;
  // origin_, scale_ and side_ - 1 in both lanes, for cells.
  Doubles2 origin2_ = {}, scale2_ = {}, last2_ = {};
  std::vector<float> bounds_;  // empty for cells of even width
};

}  // namespace meridot

#endif  // MERIDOT_GEOMETRY_GRID_AXIS_H_
