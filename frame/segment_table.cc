#include "frame/segment_table.h"

#include <algorithm>

#include "frame/error_number.h"
#include "frame/fatal_stop.h"

namespace meridot {

SegmentTable::SegmentTable() {
  for (GrowingArray<Single>* v : {&x1, &y1, &x2, &y2}) v->assign(kInitialSlots, Single());
}

std::int16_t SegmentTable::appendGrowing(CodeLocation where) {
  if (segmentCount == kCapacity) fatalStop(error::kOverflow, where);
  ++segmentCount;
  if (static_cast<std::size_t>(segmentCount) >= x1.size()) {
    const std::size_t slots = std::min<std::size_t>(x1.size() * 2, kCapacity + 1);
    // A table that grows once gets room for all it can hold: no later growth moves it.
    // The new slots read as 0.0: a block kept from an earlier table holds its values.
    for (GrowingArray<Single>* v : {&x1, &y1, &x2, &y2}) {
      const std::size_t before = v->size();
      v->reserve(kCapacity + 1);
      v->resize(slots);
      for (std::size_t n = before; n < slots; ++n) (*v)[n] = Single();
    }
  }
  return segmentCount;
}

}  // namespace meridot
