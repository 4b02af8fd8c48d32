// Closing the open files of both kinds: the normal end and the fatal stop walk the open-file
// table with these.
#ifndef MERIDOT_DRIVER_CLOSE_FILES_H_
#define MERIDOT_DRIVER_CLOSE_FILES_H_

#include <cstdint>

#include "frame/open_file_table.h"

namespace meridot {

// Closes the file open under fileNumber, of either kind, as that kind's own close does (an
// output file writes out its buffer first). A number under which nothing is open: nothing.
void closeFile(OpenFileTable& files, std::int16_t fileNumber);

// Closes every file still open, lowest number first.
void closeAllFiles(OpenFileTable& files);

}  // namespace meridot

#endif  // MERIDOT_DRIVER_CLOSE_FILES_H_
