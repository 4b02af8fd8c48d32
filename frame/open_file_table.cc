#include "frame/open_file_table.h"

namespace meridot {

bool OpenFileTable::isOpenPath(const std::string& path) const {
  for (const auto& [number, file] : files_) {
    const std::string& open =
        std::visit([](const auto& f) -> const std::string& { return f.path; }, file);
    if (open == path) return true;
  }
  return false;
}

std::vector<int> OpenFileTable::openNumbers() const {
  std::vector<int> numbers;
  for (const auto& entry : files_) numbers.push_back(entry.first);
  return numbers;
}

std::int16_t lowestFreeFileNumber(const OpenFileTable& files) {
  std::int16_t n = 1;
  while (files.isOpen(n)) ++n;
  return n;
}

void closeFile(OpenFileTable& files, std::int16_t fileNumber) {
  if (files.input(fileNumber) != nullptr) {
    closeInputFile(files, fileNumber);
  } else if (files.output(fileNumber) != nullptr) {
    closeOutputFile(files, fileNumber);
  }
}

void closeAllFiles(OpenFileTable& files) {
  for (int number : files.openNumbers()) closeFile(files, static_cast<std::int16_t>(number));
}

}  // namespace meridot
