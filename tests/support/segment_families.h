// Families of segment tables, for testing the split pass and for timing it: each made from a
// size parameter and a seed, always the same table for the same two, with whole-number
// coordinates below 2^20 (so the text form of each is exact and reads back as the same value).
#ifndef MERIDOT_TESTS_SUPPORT_SEGMENT_FAMILIES_H_
#define MERIDOT_TESTS_SUPPORT_SEGMENT_FAMILIES_H_

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace meridot::families {

struct SegmentXY {
  float x1, y1, x2, y2;
};

enum class Family {
  kShortRandom,  // short segments at random: a few crossings each
  kLongRandom,   // long segments at random: many crossings each
  kGrid,         // horizontals and verticals across the square, and a few diagonals
  kStar,         // rays out of a few centres, all rays of a centre ending in it
  kApart,        // segments in cells of their own: no two extents meet
  kHatch,        // parallel diagonals y = x + i across one square: every extent meets every other
  kFan,          // rays out of distinct points of an arc, away from its centre: none meet
  kBundle,       // nearly parallel diagonals, slopes 1 + i 10^-6, spreading apart: none meet
  kRows,         // unit horizontals (0, i)-(1, i) stacked in one column: none meet
  kClusters,     // short segments in a few small dense squares: a few crossings each
  kCascade,      // three segments whose cuts feed each other until the table is full
};

inline constexpr Family kScalingFamilies[] = {
    Family::kShortRandom, Family::kLongRandom, Family::kGrid,   Family::kStar, Family::kApart,
    Family::kHatch,       Family::kFan,        Family::kBundle, Family::kRows, Family::kClusters};

inline std::string_view familyName(Family f) {
  switch (f) {
    case Family::kShortRandom:
      return "short";
    case Family::kLongRandom:
      return "long";
    case Family::kGrid:
      return "grid";
    case Family::kStar:
      return "star";
    case Family::kApart:
      return "apart";
    case Family::kHatch:
      return "hatch";
    case Family::kFan:
      return "fan";
    case Family::kBundle:
      return "bundle";
    case Family::kRows:
      return "rows";
    case Family::kClusters:
      return "clusters";
    case Family::kCascade:
      return "cascade";
  }
  return "?";
}

inline constexpr double kSide = 1 << 20;

namespace detail {

inline float coordinate(double v) {
  return static_cast<float>(std::clamp(std::round(v), 0.0, kSide));
}

inline SegmentXY segment(double x1, double y1, double x2, double y2) {
  return {coordinate(x1), coordinate(y1), coordinate(x2), coordinate(y2)};
}

// n segments of length `length` at random places and angles.
inline std::vector<SegmentXY> randomSegments(int n, double length, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> place(0, kSide);
  std::uniform_real_distribution<double> angle(0, 2 * 3.14159265358979);
  std::vector<SegmentXY> out;
  for (int k = 0; k < n; ++k) {
    const double x = place(rng), y = place(rng), a = angle(rng);
    out.push_back(segment(x, y, x + length * std::cos(a), y + length * std::sin(a)));
  }
  return out;
}

}  // namespace detail

// The table of family f for size parameter n (about the number of segments read).
inline std::vector<SegmentXY> makeFamily(Family f, int n, std::uint32_t seed = 1) {
  using detail::segment;
  std::mt19937 rng(seed);
  switch (f) {
    case Family::kShortRandom:
      // About one crossing per segment: n^2 l^2 / (pi A) crossings for n segments of length l.
      return detail::randomSegments(n, std::sqrt(3.14159265358979 / n) * kSide, seed);
    case Family::kLongRandom:
      return detail::randomSegments(n, kSide / 4, seed);
    case Family::kGrid: {
      // n lines each way across the square, n / 8 diagonals; positions a little uneven.
      std::vector<SegmentXY> out;
      std::uniform_real_distribution<double> jitter(0.1, 0.9);
      const double step = kSide / (n + 1);
      for (int k = 0; k < n; ++k) {
        const double y = (k + jitter(rng)) * step;
        out.push_back(segment(0, y, kSide, y));
        const double x = (k + jitter(rng)) * step;
        out.push_back(segment(x, 0, x, kSide));
      }
      std::uniform_real_distribution<double> place(0, kSide);
      for (int k = 0; k < std::max(n / 8, 1); ++k) {
        const double x = place(rng), y = place(rng);
        out.push_back(segment(x - kSide / 3, y - kSide / 4, x + kSide / 3, y + kSide / 4));
      }
      return out;
    }
    case Family::kStar: {
      // n / 16 rays out of each of 16 centres on a 4 x 4 grid, every ray ending in its centre.
      // The rays reach past half the spacing, so neighbouring stars cross near their rims.
      std::vector<SegmentXY> out;
      std::uniform_real_distribution<double> angle(0, 2 * 3.14159265358979);
      const int rays = std::max(n / 16, 1);
      const double spacing = kSide / 4, r = spacing * 0.6;
      for (int c = 0; c < 16; ++c) {
        const double x = std::round((c % 4 + 0.5) * spacing),
                     y = std::round((c / 4 + 0.5) * spacing);
        for (int k = 0; k < rays; ++k) {
          const double a = angle(rng);
          out.push_back(segment(x, y, x + r * std::cos(a), y + r * std::sin(a)));
        }
      }
      return out;
    }
    case Family::kApart: {
      // One short segment inside each cell of a square grid, away from the cell's edges.
      std::vector<SegmentXY> out;
      const int side = static_cast<int>(std::ceil(std::sqrt(n)));
      const double cell = std::floor(kSide / side);
      std::uniform_real_distribution<double> inside(0.1, 0.9);
      for (int k = 0; k < n; ++k) {
        const double x0 = (k % side) * cell, y0 = (k / side) * cell;
        out.push_back(segment(x0 + inside(rng) * cell, y0 + inside(rng) * cell,
                              x0 + inside(rng) * cell, y0 + inside(rng) * cell));
      }
      return out;
    }
    case Family::kHatch: {
      // The hatching of a square 100,000 wide: y = x + i from x = 0 to 100,000 (a spacing of
      // a hundred-thousandth of the length, as 0.01 on 1,000).
      std::vector<SegmentXY> out;
      for (int k = 0; k < n; ++k) out.push_back(segment(0, k, 1e5, 1e5 + k));
      return out;
    }
    case Family::kFan: {
      // n rays out of n points of a quarter circle of radius 2^16 about the origin, each away
      // from the origin out to radius 2^20 - 1; neighbouring rays start about 100,000 / n apart.
      std::vector<SegmentXY> out;
      const double r0 = 65536, r1 = kSide - 1, quarter = 3.14159265358979 / 2;
      for (int k = 0; k < n; ++k) {
        const double a = quarter * (k + 0.5) / n;
        out.push_back(
            segment(r0 * std::cos(a), r0 * std::sin(a), r1 * std::cos(a), r1 * std::sin(a)));
      }
      return out;
    }
    case Family::kBundle: {
      // From (0, 2i) to (100,000, 100,000 + 2.1 i): slope 1 + i 10^-6, spreading apart.
      std::vector<SegmentXY> out;
      for (int k = 0; k < n; ++k) out.push_back(segment(0, 2.0 * k, 1e5, 1e5 + 2.1 * k));
      return out;
    }
    case Family::kRows: {
      std::vector<SegmentXY> out;
      for (int k = 0; k < n; ++k) out.push_back(segment(0, k, 1, k));
      return out;
    }
    case Family::kClusters: {
      // Eight squares 4,096 wide at random places, n / 8 random segments in each, about one
      // crossing per segment.
      std::vector<SegmentXY> out;
      const double side = 4096;
      const int per = std::max(n / 8, 1);
      const double length = std::sqrt(3.14159265358979 / per) * side;
      std::uniform_real_distribution<double> corner(0, kSide - side), within(0, side);
      std::uniform_real_distribution<double> angle(0, 2 * 3.14159265358979);
      for (int c = 0; c < 8; ++c) {
        const double x0 = corner(rng), y0 = corner(rng);
        for (int k = 0; k < per; ++k) {
          const double x = x0 + within(rng), y = y0 + within(rng), a = angle(rng);
          out.push_back(segment(x, y, x + length * std::cos(a), y + length * std::sin(a)));
        }
      }
      return out;
    }
    case Family::kCascade:
      return {{-0.4f, 2.8f, 1.1f, 1.3f}, {-0.9f, 2.8f, 2.1f, 1.3f}, {-1.9f, 2.3f, 2.1f, 2.3f}};
  }
  return {};
}

// The size parameter that gives about `segmentsAfter` segments after the split pass (measured
// for seed 1; the benchmarks report the count they got).
inline int sizeFor(Family f, int segmentsAfter) {
  // The families with crossings between any two segments end with about n + c n^2.
  const auto quadratic = [segmentsAfter](double c) {
    return static_cast<int>((std::sqrt(1 + 4 * c * segmentsAfter) - 1) / (2 * c));
  };
  switch (f) {
    case Family::kShortRandom:
      return static_cast<int>(segmentsAfter / 2.95);
    case Family::kLongRandom:
      return quadratic(0.0314);
    case Family::kGrid:
      return static_cast<int>(std::sqrt(segmentsAfter / 2.25));
    case Family::kStar:
      return quadratic(6.8e-4);
    case Family::kApart:
    case Family::kHatch:
    case Family::kFan:
    case Family::kBundle:
    case Family::kRows:
      return segmentsAfter;
    case Family::kClusters:
      return static_cast<int>(segmentsAfter / 2.95);
    case Family::kCascade:
      return 3;
  }
  return 0;
}

// The end points in the order the segment reader stores them: x1 < x2, and a vertical
// segment with its end points the other way round from the line.
inline SegmentXY orderedLikeReader(SegmentXY s) {
  if (s.x1 > s.x2) std::swap(s.x1, s.x2), std::swap(s.y1, s.y2);
  if (s.x1 == s.x2) std::swap(s.x1, s.x2), std::swap(s.y1, s.y2);
  return s;
}

// The segment file of the table: one line " x1 y1 x2 y2" for each segment, CR LF line ends.
inline std::string segmentFile(const std::vector<SegmentXY>& segments) {
  std::string text;
  char line[96];
  for (const SegmentXY& s : segments) {
    const int length =
        std::snprintf(line, sizeof line, " %.9g %.9g %.9g %.9g\r\n", s.x1, s.y1, s.x2, s.y2);
    text.append(line, static_cast<std::size_t>(length));
  }
  return text;
}

}  // namespace meridot::families

#endif  // MERIDOT_TESTS_SUPPORT_SEGMENT_FAMILIES_H_
