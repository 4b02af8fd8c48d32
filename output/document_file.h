// A companion program's document written to a named file, through the output files.
#ifndef MERIDOT_OUTPUT_DOCUMENT_FILE_H_
#define MERIDOT_OUTPUT_DOCUMENT_FILE_H_

#include <string_view>

#include "frame/open_file_table.h"

namespace meridot {

// Replaces the file `name` (created when absent; an existing one keeps its permissions,
// owner and links) with the bytes, opened under the lowest free file number and closed
// before returning. Failures are those of the output file: an existing file is changed only
// once the first block is written.
void writeDocumentFile(OpenFileTable& files, std::string_view name, std::string_view bytes);

}  // namespace meridot

#endif  // MERIDOT_OUTPUT_DOCUMENT_FILE_H_
