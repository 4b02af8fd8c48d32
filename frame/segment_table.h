// SegmentTable: every segment of the run, from the moment it is read until the plot file is
// written. One instance, owned by the run.
#ifndef MERIDOT_FRAME_SEGMENT_TABLE_H_
#define MERIDOT_FRAME_SEGMENT_TABLE_H_

#include <cstdint>

#include "frame/code_location.h"
#include "frame/growing_array.h"
#include "number/single.h"

namespace meridot {

class SegmentTable {
 public:
  // The program's original table held 3000 segments; it grows past that as needed, up to the
  // range of the 16-bit count.
  static constexpr int kInitialSlots = 3001;  // indexes 0 to 3000
  static constexpr int kCapacity = 32767;

  SegmentTable();

  // Raises segmentCount by 1 and returns it: the index the caller writes the new segment at.
  // The slot reads as 0.0 until written. One past the capacity is error 6, at `where`.
  std::int16_t append(CodeLocation where) {
    // A free slot is below kCapacity + 1, so the count stays within the capacity.
    if (segmentCount + 1 < static_cast<int>(x1.size())) return ++segmentCount;
    return appendGrowing(where);
  }

  // Segment k (1 <= k <= segmentCount) is (x1[k], y1[k])-(x2[k], y2[k]). Index 0 exists and
  // is never written. Slots from segmentCount + 1 to at least 3000 exist and read as 0.0.
  GrowingArray<Single> x1, y1, x2, y2;
  std::int16_t segmentCount = 0;

 private:
  // append where the slots are used up: the capacity test, and more slots.
  std::int16_t appendGrowing(CodeLocation where);
};

}  // namespace meridot

#endif  // MERIDOT_FRAME_SEGMENT_TABLE_H_
