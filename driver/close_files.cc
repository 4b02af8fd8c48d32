/*
 * Looks a number up among the input files, then among the output files, and hands it to that
 * kind's own close.
 */
#include "driver/close_files.h"

#include "input/input_file.h"
#include "output/output_file.h"

namespace meridot {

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
