// Segments written as lists of floats, for loading the segment table and the work segments
// and for comparing what the geometry left there, bit for bit.
#ifndef MERIDOT_TESTS_SEGMENT_LIST_H_
#define MERIDOT_TESTS_SEGMENT_LIST_H_

#include <bit>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <vector>

#include "frame/segment_table.h"
#include "frame/work_values.h"

namespace meridot::testing {

struct Seg {
  float x1, y1, x2, y2;

  // Equal bit patterns, so +0 and -0 differ.
  friend bool operator==(const Seg& a, const Seg& b) {
    return std::bit_cast<std::uint32_t>(a.x1) == std::bit_cast<std::uint32_t>(b.x1) &&
           std::bit_cast<std::uint32_t>(a.y1) == std::bit_cast<std::uint32_t>(b.y1) &&
           std::bit_cast<std::uint32_t>(a.x2) == std::bit_cast<std::uint32_t>(b.x2) &&
           std::bit_cast<std::uint32_t>(a.y2) == std::bit_cast<std::uint32_t>(b.y2);
  }
  friend void PrintTo(const Seg& s, std::ostream* os) {
    char text[160];
    std::snprintf(text, sizeof text, "(%.9g,%.9g)-(%.9g,%.9g) [%08X %08X %08X %08X]", s.x1, s.y1,
                  s.x2, s.y2, std::bit_cast<std::uint32_t>(s.x1),
                  std::bit_cast<std::uint32_t>(s.y1), std::bit_cast<std::uint32_t>(s.x2),
                  std::bit_cast<std::uint32_t>(s.y2));
    *os << text;
  }
};

inline WorkSegment workSegment(const Seg& s) {
  return {Single::fromFloat(s.x1), Single::fromFloat(s.y1), Single::fromFloat(s.x2),
          Single::fromFloat(s.y2)};
}

// Appends the segments to the table in order, from index segmentCount + 1.
inline void fillTable(SegmentTable& table, const std::vector<Seg>& segs) {
  for (const Seg& s : segs) {
    const std::int16_t k = table.append(CodeLocation{});
    const WorkSegment w = workSegment(s);
    table.x1[k] = w.x1;
    table.y1[k] = w.y1;
    table.x2[k] = w.x2;
    table.y2[k] = w.y2;
  }
}

// Segments 1 to segmentCount; the bits as stored (a stored -0 would show as -0).
inline std::vector<Seg> tableContents(const SegmentTable& table) {
  std::vector<Seg> segs;
  for (int k = 1; k <= table.segmentCount; ++k) {
    segs.push_back(
        {std::bit_cast<float>(table.x1[k].bits()), std::bit_cast<float>(table.y1[k].bits()),
         std::bit_cast<float>(table.x2[k].bits()), std::bit_cast<float>(table.y2[k].bits())});
  }
  return segs;
}

}  // namespace meridot::testing

#endif  // MERIDOT_TESTS_SEGMENT_LIST_H_
