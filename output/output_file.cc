/*
 * Gathers bytes in a buffer per open file and hands them to the host a block at a time, each
 * failure ending in a fatal stop that names the failing step. Opening comes first, since writing
 * and closing find the file's entry in the table by its number. Both writers flush a full buffer
 * only when another byte arrives, so the last block, even a full one, goes out at the close.
 */
#include "output/output_file.h"

#include <algorithm>
#include <string>

#include "frame/code_location.h"
#include "frame/error_number.h"
#include "frame/fatal_stop.h"
#include "frame/file_name.h"
#include "frame/file_refusal.h"

namespace meridot {
namespace {

constexpr CodeLocation kOpenName{code_segment::kOutputFile, 1};
constexpr CodeLocation kOpenNumber{code_segment::kOutputFile, 2};
constexpr CodeLocation kOpenDirectory{code_segment::kOutputFile, 3};
constexpr CodeLocation kOpenRefused{code_segment::kOutputFile, 4};
constexpr CodeLocation kCreateRefused{code_segment::kOutputFile, 5};
constexpr CodeLocation kWriteLineNumber{code_segment::kOutputFile, 6};
constexpr CodeLocation kWriteLineBlock{code_segment::kOutputFile, 7};
constexpr CodeLocation kCloseBlock{code_segment::kOutputFile, 8};
constexpr CodeLocation kCloseRefused{code_segment::kOutputFile, 9};
constexpr CodeLocation kWriteTextNumber{code_segment::kOutputFile, 10};
constexpr CodeLocation kWriteTextBlock{code_segment::kOutputFile, 11};

// Closes the file at the system level and forgets it, before an error is raised.
void forget(OpenFileTable& files, std::int16_t fileNumber, HostHandle handle) {
  // The handle is passed by value because the entry holding it goes first; the close's status is
  // dropped, as the caller raises its own error.
  files.remove(fileNumber);
  files.host().close(handle);
}

// Writes the buffer at the file's position, cutting the file to length 0 first if that is
// still pending. `insideClose` decides whether a refused write forgets the file at once (the
// close) or leaves it to the stop (a line being written).
void writeBlock(OpenFileTable& files, std::int16_t fileNumber, bool insideClose,
                CodeLocation where) {
  OutputFile& file = *files.output(fileNumber);
  Host& host = files.host();
  if (file.truncatePending) {
    // Cleared so that no later block cuts off what earlier blocks wrote.
    file.truncatePending = false;
    const HostStatus cut = host.truncate(file.handle);
    if (!cut.ok()) {
      if (insideClose) forget(files, fileNumber, file.handle);
      fatalStop(accessRefusalError(host, cut), where);
    }
  }
  // Reached with nothing buffered when a file is closed unwritten; the cut above has already
  // emptied it.
  if (file.fill == 0) return;
  const std::size_t asked = file.fill;
  // Reset before the write, so a refused block is not left pending for a later close.
  file.fill = 0;
  const HostTransfer result =
      host.write(file.handle, std::span<const char>(file.buffer.data(), asked));
  if (!result.status.ok()) {
    const ErrorNumber n = accessRefusalError(host, result.status);
    if (insideClose) forget(files, fileNumber, file.handle);
    fatalStop(n, where);
  }
  // The host reported success but took only part, say 300 of 512 bytes: the disk is full, and the
  // file is forgotten whatever insideClose says.
  if (result.count < asked) {
    forget(files, fileNumber, file.handle);
    fatalStop(error::kDiskFull, where);
  }
}

}  // namespace

void openOutputFile(OpenFileTable& files, std::string_view name, std::int16_t fileNumber) {
  Host& host = files.host();
  CompletedName completed =
      prepareOpening(files, name, fileNumber, {kOpenName, kOpenNumber, kOpenDirectory});
  const std::string& hostName = completed.hostName;

  // Tried before any creation, so an existing file is opened as it stands.
  HostOpen opened = host.openForWriting(hostName);
  if (opened.status.failure == HostFailure::kFileNotFound) {
    // Another process may have made the file between the two calls (two runs started
    // together): it is there to be opened all the same.
    const HostStatus created = host.createFile(hostName);
    if (!created.ok() && created.failure != HostFailure::kFileExists) {
      switch (created.failure) {
        case HostFailure::kPathNotFound:
          fatalStop(error::kPathNotFound, kCreateRefused);
        case HostFailure::kAccessDenied:
        case HostFailure::kSharingViolation:
        case HostFailure::kLockViolation:
          fatalStop(error::kPathAccessError, kCreateRefused);
        case HostFailure::kCritical:
          fatalStop(mapDiskFailure(host, created), kCreateRefused);
        default:
          fatalStop(error::kTooManyFiles, kCreateRefused);
      }
    }
    opened = host.openForWriting(hostName);
  }
  // Judges the last open tried, either the first or the one after creating.
  if (!opened.status.ok()) {
    fatalStop(openRefusalError(host, opened.status, error::kTooManyFiles), kOpenRefused);
  }

  // The entry is built only once a handle is held, so a failed opening leaves the table unchanged.
  OutputFile file;
  file.path = std::move(completed.path);
  file.handle = opened.handle;
  files.add(fileNumber, std::move(file));
}

void writeLine(OpenFileTable& files, std::int16_t fileNumber, std::string_view text) {
  if (!fileNumberInRange(fileNumber) || !files.isOpen(fileNumber)) {
    fatalStop(error::kBadFileNumber, kWriteLineNumber);
  }
  if (files.output(fileNumber) == nullptr) fatalStop(error::kBadFileMode, kWriteLineNumber);
  // Flushes before storing, never after: a 510-byte line plus CR LF fills an empty 512-byte buffer
  // exactly, and nothing is written until the next byte or the close.
  auto put = [&](char byte) {
    OutputFile& file = *files.output(fileNumber);
    if (file.fill == kBlockSize) writeBlock(files, fileNumber, false, kWriteLineBlock);
    file.buffer[file.fill++] = byte;
  };
  for (char c : text) put(c);
  put('\r');
  put('\n');
}

void writeText(OpenFileTable& files, std::int16_t fileNumber, std::string_view bytes) {
  if (!fileNumberInRange(fileNumber) || !files.isOpen(fileNumber)) {
    fatalStop(error::kBadFileNumber, kWriteTextNumber);
  }
  if (files.output(fileNumber) == nullptr) fatalStop(error::kBadFileMode, kWriteTextNumber);
  // Copies in runs up to the buffer's free space: 1000 bytes into an empty buffer go as 512, a
  // block write, then 488 left buffered.
  while (!bytes.empty()) {
    OutputFile& file = *files.output(fileNumber);
    if (file.fill == kBlockSize) writeBlock(files, fileNumber, false, kWriteTextBlock);
    const std::size_t n = std::min(bytes.size(), static_cast<std::size_t>(kBlockSize - file.fill));
    std::copy_n(bytes.data(), n, file.buffer.data() + file.fill);
    file.fill = static_cast<std::uint16_t>(file.fill + n);
    bytes.remove_prefix(n);
  }
}

void closeOutputFile(OpenFileTable& files, std::int16_t fileNumber) {
  // Also makes a second close harmless and leaves a file opened for reading alone.
  if (files.output(fileNumber) == nullptr) return;
  writeBlock(files, fileNumber, true, kCloseBlock);
  // Copied out first, because removing the entry ends the life of the object that holds it.
  const HostHandle handle = files.output(fileNumber)->handle;
  files.remove(fileNumber);
  Host& host = files.host();
  const HostStatus status = host.close(handle);
  if (!status.ok()) fatalStop(accessRefusalError(host, status), kCloseRefused);
}

}  // namespace meridot
