/*
 * Reads file numbers off the ordered map; openNumbers returns a copy, so entries can be removed
 * during a walk.
 */
#include "frame/open_file_table.h"

namespace meridot {

std::vector<int> OpenFileTable::openNumbers() const {
  std::vector<int> numbers;
  for (const auto& entry : files_) numbers.push_back(entry.first);
  return numbers;
}

std::int16_t lowestFreeFileNumber(const OpenFileTable& files) {
  // With 1 to 255 all open the result is 256, which fileNumberInRange refuses.
  std::int16_t n = 1;
  while (files.isOpen(n)) ++n;
  return n;
}

}  // namespace meridot
