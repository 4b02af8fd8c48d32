/*
 * Drives the output file's open, buffered write and close in that order; the close flushes the
 * last block.
 */
#include "output/document_file.h"

#include "output/output_file.h"

namespace meridot {

void writeDocumentFile(OpenFileTable& files, std::string_view name, std::string_view bytes) {
  const std::int16_t number = lowestFreeFileNumber(files);
  openOutputFile(files, name, number);
  writeText(files, number, bytes);
  closeOutputFile(files, number);
}

}  // namespace meridot
