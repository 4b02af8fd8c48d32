// Output files: a file opened for writing under a file number, written line by line through
// a 512-byte buffer.
//
// Opening never changes an existing file (it keeps its attributes, links and owner); the file
// is cut to length 0 only at the first block write, or at closing when nothing was written,
// so from then on it holds exactly the bytes written since the opening. No byte 26 is ever
// written.
#ifndef MERIDOT_OUTPUT_OUTPUT_FILE_H_
#define MERIDOT_OUTPUT_OUTPUT_FILE_H_

#include <cstdint>
#include <string_view>

#include "frame/open_file_table.h"

namespace meridot {

// Opens the named file for writing under fileNumber, creating it empty if absent. Errors: 52
// empty name or number outside 1..255, 64 bad name, 68 current directory unavailable, 76
// directory missing, 70 sharing or lock violation, 75 other denial (read-only file, a
// directory of that name, creating refused), 67 directory full or no free handle, critical
// disk failures as mapDiskFailure. On failure no entry is made and the file is unchanged.
void openOutputFile(OpenFileTable& files, std::string_view name, std::int16_t fileNumber);

// Appends the text's bytes and CR LF. Errors: 52 bad or unopened number, 54 a file opened for
// reading, and the block write's: 61 disk full (the file is closed and forgotten first; it
// keeps what the disk took), 70 or 75 a refused write.
void writeLine(OpenFileTable& files, std::int16_t fileNumber, std::string_view text);

// Appends the bytes as they are, no line end added: a companion program's document. Errors
// as writeLine's.
void writeText(OpenFileTable& files, std::int16_t fileNumber, std::string_view bytes);

// Writes out the buffer (cutting the file to length 0 first if no block was written yet, so a
// file opened and closed at once ends up empty), closes the file and frees its number.
// Nothing is appended. A number with no output file open: nothing. Errors: the block write's
// (61, 70, 75) and 70 or 75 for a refused close; the file is closed and forgotten first.
void closeOutputFile(OpenFileTable& files, std::int16_t fileNumber);

}  // namespace meridot

#endif  // MERIDOT_OUTPUT_OUTPUT_FILE_H_
