#include "input/input_file.h"

#include <bit>
#include <cstring>
#include <span>

#include "frame/code_location.h"
#include "frame/error_number.h"
#include "frame/fatal_stop.h"
#include "frame/file_name.h"
#include "frame/file_refusal.h"

namespace meridot {
namespace {

constexpr CodeLocation kOpenName{code_segment::kInputFile, 1};
constexpr CodeLocation kOpenNumber{code_segment::kInputFile, 2};
constexpr CodeLocation kOpenDirectory{code_segment::kInputFile, 3};
constexpr CodeLocation kOpenRefused{code_segment::kInputFile, 4};
constexpr CodeLocation kEndTestNumber{code_segment::kInputFile, 5};
constexpr CodeLocation kEndTestBlock{code_segment::kInputFile, 6};
constexpr CodeLocation kReadLineNumber{code_segment::kInputFile, 7};
constexpr CodeLocation kReadLinePastEnd{code_segment::kInputFile, 8};
constexpr CodeLocation kReadLineBlock{code_segment::kInputFile, 9};
constexpr CodeLocation kReadLineTooLong{code_segment::kInputFile, 10};
constexpr CodeLocation kCloseRefused{code_segment::kInputFile, 20};

// The longest line readLine hands out.
constexpr std::size_t kMaxLineLength = 32766;

// What takeByte gives at the end of the data.
constexpr int kEnd = -1;

// A refused block read: 70 for a sharing or lock violation, 75 otherwise, or what a critical
// disk failure maps to. The file stays open; the stop closes it.
[[noreturn]] void readRefused(Host& host, const HostStatus& status, CodeLocation where) {
  fatalStop(accessRefusalError(host, status), where);
}

// Makes sure the buffer holds a byte not yet handed out, reading the next block when it is
// used up; false, with endReached set, at the physical end.
bool fillBuffer(Host& host, InputFile& file, CodeLocation where) {
  if (file.next < file.count) return true;
  const HostTransfer got = host.read(file.handle, std::span<char>(file.buffer));
  if (!got.status.ok()) readRefused(host, got.status, where);
  if (got.count == 0) {
    file.endReached = true;
    return false;
  }
  file.count = static_cast<std::uint16_t>(got.count);
  file.next = 0;
  return true;
}

// Hands out the next byte of the data, reading the next block when the buffer is used up;
// kEnd at the end of the data, which a byte 26 ends as well as the physical end.
int takeByte(Host& host, InputFile& file, CodeLocation where) {
  if (file.endReached) return kEnd;
  if (!fillBuffer(host, file, where)) return kEnd;
  const auto byte = static_cast<unsigned char>(file.buffer[file.next++]);
  if (byte == kEndOfData) {
    --file.next;
    file.endReached = true;
    return kEnd;
  }
  return byte;
}

bool isSpecial(unsigned char b) { return b == '\r' || b == '\n' || b == 0 || b == kEndOfData; }

// The index of the first byte from `from` on that readLine must look at by itself (CR, LF,
// 0 or 26), or `to` if there is none. Eight bytes at a time: those four are below 27, and the
// lowest byte below 27 of a word is the lowest one the test marks (the marks above it may be
// false ones, from its borrow), so only that byte is looked at and the search goes on past it
// when it is some other control byte.
std::size_t plainRunEnd(const char* data, std::size_t from, std::size_t to) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHighBits = 0x8080808080808080;
  std::size_t i = from;
  while (i + 8 <= to) {
    std::uint64_t word;
    std::memcpy(&word, data + i, sizeof word);
    const std::uint64_t below = (word - kOnes * (kEndOfData + 1)) & ~word & kHighBits;
    if (below == 0) {
      i += 8;
      continue;
    }
    i += static_cast<std::size_t>(std::countr_zero(below) / 8);
    if (isSpecial(static_cast<unsigned char>(data[i]))) return i;
    ++i;
  }
  for (; i < to; ++i) {
    if (isSpecial(static_cast<unsigned char>(data[i]))) return i;
  }
  return to;
}

// Only ever right after takeByte handed the byte out, so it is still in the buffer.
void giveBack(InputFile& file) { --file.next; }

}  // namespace

void openInputFile(OpenFileTable& files, std::string_view name, std::int16_t fileNumber) {
  Host& host = files.host();
  CompletedName completed =
      prepareOpening(files, name, fileNumber, {kOpenName, kOpenNumber, kOpenDirectory});

  const HostOpen opened = host.openForReading(completed.hostName);
  if (!opened.status.ok()) {
    fatalStop(openRefusalError(host, opened.status, error::kFileNotFound), kOpenRefused);
  }
  InputFile file;
  file.path = std::move(completed.path);
  file.handle = opened.handle;
  files.add(fileNumber, std::move(file));
}

std::int16_t atEndOfFile(OpenFileTable& files, std::int16_t fileNumber) {
  InputFile* file = files.input(fileNumber);
  if (file == nullptr) {
    fatalStop(files.isOpen(fileNumber) ? error::kBadFileMode : error::kBadFileNumber,
              kEndTestNumber);
  }
  if (takeByte(files.host(), *file, kEndTestBlock) == kEnd) return -1;
  giveBack(*file);
  return 0;
}

void readLine(OpenFileTable& files, std::int16_t fileNumber, std::string& line) {
  if (!fileNumberInRange(fileNumber) || !files.isOpen(fileNumber)) {
    fatalStop(error::kBadFileNumber, kReadLineNumber);
  }
  InputFile* file = files.input(fileNumber);
  if (file == nullptr) fatalStop(error::kBadFileMode, kReadLineNumber);
  Host& host = files.host();
  if (takeByte(host, *file, kReadLineBlock) == kEnd) {
    fatalStop(error::kPastEndOfFile, kReadLinePastEnd);
  }
  giveBack(*file);

  line.clear();
  // A carriage return right after a line feed is data; any other carriage return ends the line.
  bool afterLineFeed = false;
  const auto put = [&](const char* bytes, std::size_t n) {
    if (n > kMaxLineLength - line.size()) fatalStop(error::kOutOfRange, kReadLineTooLong);
    line.append(bytes, n);
  };
  // Runs of ordinary bytes go into the line whole; the loop stops at the others one by one.
  while (fillBuffer(host, *file, kReadLineBlock)) {
    const char* data = file->buffer.data();
    const std::size_t stop = plainRunEnd(data, file->next, file->count);
    if (stop > file->next) {
      put(data + file->next, stop - file->next);
      afterLineFeed = false;
    }
    file->next = static_cast<std::uint16_t>(stop);
    if (stop == file->count) continue;

    const auto byte = static_cast<unsigned char>(data[stop]);
    if (byte == kEndOfData) {
      file->endReached = true;  // the 26 stays in the buffer, never handed out
      return;
    }
    ++file->next;
    if (byte == 0) {
      afterLineFeed = false;
    } else if (byte == '\n') {
      put(data + stop, 1);
      afterLineFeed = true;
    } else if (afterLineFeed) {  // a carriage return right after a line feed
      put(data + stop, 1);
      afterLineFeed = false;
    } else {
      const int following = takeByte(host, *file, kReadLineBlock);
      if (following != kEnd && following != '\n') giveBack(*file);
      return;
    }
  }
}

namespace {

// The next line of an input file when it lies whole in the block read last, with its carriage
// return and the byte after it, taken as readLine takes it. False, with the file untouched,
// otherwise.
bool lineInBlock(InputFile& file, std::string_view& line) {
  const std::string_view ahead = bytesAhead(file);
  const std::size_t stop = plainRunEnd(ahead.data(), 0, ahead.size());
  if (stop + 1 >= ahead.size() || ahead[stop] != '\r') return false;
  line = ahead.substr(0, stop);
  takeLineAhead(file, stop);
  return true;
}

// The line as readLine reads it, a view into the block where lineInBlock finds it, else of
// readLine's copy in `storage`. An input file open under the number has a number from 1 to
// 255, and readLine finds it as the one it works on.
std::string_view readLineView(OpenFileTable& files, std::int16_t fileNumber, std::string& storage) {
  std::string_view line;
  if (InputFile* file = files.input(fileNumber); file != nullptr && lineInBlock(*file, line)) {
    return line;
  }
  readLine(files, fileNumber, storage);
  return storage;
}

}  // namespace

// atEndOfFile may read the next block, after which the line may lie in it.
bool nextLineView(OpenFileTable& files, std::int16_t fileNumber, std::string& storage,
                  std::string_view& line) {
  if (InputFile* file = files.input(fileNumber); file != nullptr && lineInBlock(*file, line)) {
    return true;
  }
  if (atEndOfFile(files, fileNumber) != 0) return false;
  line = readLineView(files, fileNumber, storage);
  return true;
}

// readLine on a file whose bytes ahead begin with `length` bytes none of which readLine looks
// at by itself (CR, LF, 0, 26), then a carriage return and one more byte: the first byte is in
// the buffer and is not 26, so no block is read and nothing is given back; the run up to the
// carriage return is the whole line, and fewer than 512 bytes; that carriage return follows
// no line feed (the run is empty, or ordinary bytes precede it), so it ends the line; and the
// byte after it is in the buffer too: a line feed is consumed, a 26 sets endReached and stays,
// any other byte is given back. That is what is done here. atEndOfFile before it hands out the
// same first byte and gives it back, so it gives 0 and changes nothing.
void takeLineAhead(InputFile& file, std::size_t length) {
  const std::size_t end = file.next + length;  // the carriage return
  const auto following = static_cast<unsigned char>(file.buffer[end + 1]);
  file.next = static_cast<std::uint16_t>(following == '\n' ? end + 2 : end + 1);
  if (following == kEndOfData) file.endReached = true;
}

std::string readLine(OpenFileTable& files, std::int16_t fileNumber) {
  std::string line;
  readLine(files, fileNumber, line);
  return line;
}

void closeInputFile(OpenFileTable& files, std::int16_t fileNumber) {
  InputFile* file = files.input(fileNumber);
  if (file == nullptr) return;
  const HostHandle handle = file->handle;
  files.remove(fileNumber);
  Host& host = files.host();
  const HostStatus status = host.close(handle);
  if (status.ok()) return;
  fatalStop(accessRefusalError(host, status), kCloseRefused);
}

}  // namespace meridot
