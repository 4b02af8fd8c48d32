#include "input/input_file.h"

#include <span>

#include "frame/code_location.h"
#include "frame/error_number.h"
#include "frame/fatal_stop.h"
#include "frame/file_name.h"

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

constexpr unsigned char kEndOfData = 26;

bool sharingOrLock(Host& host, const HostStatus& status) {
  return host.systemVersion().major >= 3 && status.sharingOrLock();
}

// A refused block read: 70 for a sharing or lock violation, 75 otherwise, or what a critical
// disk failure maps to. The file stays open; the stop closes it.
[[noreturn]] void readRefused(Host& host, const HostStatus& status, CodeLocation where) {
  if (status.failure == HostFailure::kCritical) fatalStop(mapDiskFailure(host, status), where);
  fatalStop(sharingOrLock(host, status) ? error::kWriteProtected : error::kPathAccessError, where);
}

// Hands out the next byte of the data, reading the next block when the buffer is used up;
// kEnd at the end of the data, which a byte 26 ends as well as the physical end.
int takeByte(Host& host, InputFile& file, CodeLocation where) {
  if (file.endReached) return kEnd;
  if (file.next == file.count) {
    const HostTransfer got = host.read(file.handle, std::span<char>(file.buffer));
    if (!got.status.ok()) readRefused(host, got.status, where);
    if (got.count == 0) {
      file.endReached = true;
      return kEnd;
    }
    file.count = static_cast<std::uint16_t>(got.count);
    file.next = 0;
  }
  const auto byte = static_cast<unsigned char>(file.buffer[file.next++]);
  if (byte == kEndOfData) {
    --file.next;
    file.endReached = true;
    return kEnd;
  }
  return byte;
}

// Only ever right after takeByte handed the byte out, so it is still in the buffer.
void giveBack(InputFile& file) { --file.next; }

}  // namespace

void openInputFile(OpenFileTable& files, std::string_view name, std::int16_t fileNumber) {
  Host& host = files.host();
  const std::string_view checked = checkFileName(name, kOpenName);
  if (fileNumber < 1 || fileNumber > 255 || files.isOpen(fileNumber)) {
    fatalStop(error::kBadFileNumber, kOpenNumber);
  }
  CompletedName completed = completeFileName(host, checked, kOpenDirectory);

  const HostOpen opened = host.openForReading(completed.hostName);
  if (!opened.status.ok()) {
    switch (opened.status.failure) {
      case HostFailure::kPathNotFound:
        fatalStop(error::kPathNotFound, kOpenRefused);
      case HostFailure::kAccessDenied:
      case HostFailure::kSharingViolation:
      case HostFailure::kLockViolation:
        fatalStop(
            sharingOrLock(host, opened.status) ? error::kWriteProtected : error::kPathAccessError,
            kOpenRefused);
      case HostFailure::kCritical:
        fatalStop(mapDiskFailure(host, opened.status), kOpenRefused);
      default:
        fatalStop(error::kFileNotFound, kOpenRefused);
    }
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

std::string readLine(OpenFileTable& files, std::int16_t fileNumber) {
  if (fileNumber < 1 || fileNumber > 255 || !files.isOpen(fileNumber)) {
    fatalStop(error::kBadFileNumber, kReadLineNumber);
  }
  InputFile* file = files.input(fileNumber);
  if (file == nullptr) fatalStop(error::kBadFileMode, kReadLineNumber);
  Host& host = files.host();
  int byte = takeByte(host, *file, kReadLineBlock);
  if (byte == kEnd) fatalStop(error::kPastEndOfFile, kReadLinePastEnd);

  std::string line;
  // A carriage return right after a line feed is data; any other carriage return ends the line.
  bool afterLineFeed = false;
  for (;; byte = takeByte(host, *file, kReadLineBlock)) {
    if (byte == kEnd) return line;
    if (byte == '\r' && !afterLineFeed) {
      const int following = takeByte(host, *file, kReadLineBlock);
      if (following != kEnd && following != '\n') giveBack(*file);
      return line;
    }
    afterLineFeed = byte == '\n';
    if (byte == 0) continue;
    if (line.size() == kMaxLineLength) fatalStop(error::kOutOfRange, kReadLineTooLong);
    line += static_cast<char>(byte);
  }
}

void closeInputFile(OpenFileTable& files, std::int16_t fileNumber) {
  InputFile* file = files.input(fileNumber);
  if (file == nullptr) return;
  const HostHandle handle = file->handle;
  files.remove(fileNumber);
  Host& host = files.host();
  const HostStatus status = host.close(handle);
  if (status.ok()) return;
  if (status.failure == HostFailure::kCritical)
    fatalStop(mapDiskFailure(host, status), kCloseRefused);
  const bool sharing = host.systemVersion().major >= 3 && status.sharingOrLock();
  fatalStop(sharing ? error::kWriteProtected : error::kPathAccessError, kCloseRefused);
}

}  // namespace meridot
