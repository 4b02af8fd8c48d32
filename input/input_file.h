// Input files: opening a file for reading under a file number, the end test and the line
// reader, over 512-byte blocks of the file.
//
// The end of the data is the physical end of the file or the first byte 26, whichever comes
// first; a byte 26 is never handed out and nothing after it is read.
#ifndef MERIDOT_INPUT_INPUT_FILE_H_
#define MERIDOT_INPUT_INPUT_FILE_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "frame/open_file_table.h"

namespace meridot {

// Opens the named existing file for reading under fileNumber. Errors: 52 empty name or number
// outside 1..255, 64 bad name, 68 current directory unavailable, 76 path not found, 70 access
// denied by a sharing or lock violation, 75 any other denial (a directory of that name), 53
// any other refusal (in particular: no such file); critical disk failures as mapDiskFailure.
void openInputFile(OpenFileTable& files, std::string_view name, std::int16_t fileNumber);

// -1 when no byte can be handed out any more, 0 when one more can. Consumes nothing, but may
// read the next block. Errors: 52 nothing open under the number, 54 a file opened for writing.
std::int16_t atEndOfFile(OpenFileTable& files, std::int16_t fileNumber);

// The next line: the bytes up to a carriage return (dropped, with one line feed after it);
// a line feed alone does not end a line and stays in it, and a carriage return right after
// such a line feed is data; bytes 0 are dropped; the end of the data ends the last line.
// Errors: 52 bad or unopened number, 62 the end met before the first byte, 5 a line of 32767
// bytes or more; block read failures 70 or 75, critical disk failures as mapDiskFailure.
std::string readLine(OpenFileTable& files, std::int16_t fileNumber);

// The same, into `line` (its old content is replaced): a reader of many lines keeps one
// string's storage.
void readLine(OpenFileTable& files, std::int16_t fileNumber, std::string& line);

// atEndOfFile and, when it gives 0, readLine, with the line as a view: true with the line,
// false at the end. Where the line lies whole in the block read last, with its carriage return
// and the byte after it, the view is into that block and nothing is copied; otherwise the line
// is read into `storage` and the view is of that. Either way the file is left exactly as those
// two leave it, with the same errors. The view is good until the next call on the file.
bool nextLineView(OpenFileTable& files, std::int16_t fileNumber, std::string& storage,
                  std::string_view& line);

// Closes the input file open under fileNumber and frees its number; nothing when no input
// file is open under it. Error 70 or 75 for a refused close; the file is forgotten first.
void closeInputFile(OpenFileTable& files, std::int16_t fileNumber);

// The byte that ends the data of an input file where it comes before the physical end.
inline constexpr unsigned char kEndOfData = 26;

// For a reader that tells where a line ends by itself: the bytes of the block read last that
// are still to be handed out; empty when there are none or the end of the data has been met.
// Reads nothing, changes nothing.
inline std::string_view bytesAhead(const InputFile& file) {
  if (file.endReached || file.next >= file.count) return {};
  return std::string_view(file.buffer.data() + file.next, file.count - file.next);
}

// Takes the line of the first `length` bytes of bytesAhead exactly as atEndOfFile and readLine
// would. REQUIRES: none of those bytes is a CR, LF, 0 or 26, and they are followed in
// bytesAhead by a CR and at least one more byte.
void takeLineAhead(InputFile& file, std::size_t length);

}  // namespace meridot

#endif  // MERIDOT_INPUT_INPUT_FILE_H_
