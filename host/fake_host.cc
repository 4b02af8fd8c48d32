/*
 * Plays the console and file services in memory, with public fields serving as both script and
 * record. Opening turns a name into a numbered handle, whose position read and write advance and
 * truncate cuts at. Content is looked up by name on each call, so two handles on one file see each
 * other's changes at once. Open, create, read, write and truncate check their one-shot refusal
 * before touching a file, while close drops the handle first.
 */
#include "host/fake_host.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace meridot {
namespace {

// The switch must be set, as callers check beforehand; clearing it lets the next call of that
// service run normally.
HostStatus take(std::optional<HostStatus>& once) {
  HostStatus status = *once;
  once.reset();
  return status;
}

}  // namespace

void FakeHost::consoleOutput(std::string_view bytes) { consoleWrite(bytes); }

bool FakeHost::consoleWrite(std::string_view bytes) {
  events.push_back("output");
  // With consoleRoom at 3, a five-byte write appends three bytes, returns false and leaves 0, so
  // later writes append nothing.
  std::size_t taken = bytes.size();
  if (consoleRoom) {
    taken = std::min(taken, *consoleRoom);
    *consoleRoom -= taken;
  }
  console.append(bytes.substr(0, taken));
  return taken == bytes.size();
}

void FakeHost::errorOutput(std::string_view bytes) {
  errors.append(bytes);
  events.push_back("error output");
}

void FakeHost::terminate(int exitStatus) {
  events.push_back("exit " + std::to_string(exitStatus));
  throw HostExit{exitStatus};
}

std::string FakeHost::resolve(std::string_view name) const {
  const std::string exact(name);
  // An exact name in any of the three wins before case is ignored, so a directory "DATA" is found
  // even beside a file "data".
  if (files.contains(exact) || directories.contains(exact) || links.contains(exact)) return exact;
  // std::map and std::set iterate in byte order: the first match is the one taken.
  for (const auto& [entry, content] : files) {
    if (sameIgnoringAsciiCase(entry, name)) return entry;
  }
  for (const auto& entry : directories) {
    if (sameIgnoringAsciiCase(entry, name)) return entry;
  }
  for (const auto& [entry, file] : links) {
    if (sameIgnoringAsciiCase(entry, name)) return entry;
  }
  // The unmatched name comes back unchanged, and createFile uses it for the new entry.
  return exact;
}

HostStatus FakeHost::currentDirectory(std::string& path) {
  if (currentDirectoryUnavailable) return HostStatus{HostFailure::kPathNotFound};
  path = workingDirectory;
  return HostStatus{};
}

HostOpen FakeHost::open(std::string_view name, bool writing) {
  if (refuseNextOpen) return HostOpen{take(refuseNextOpen), -1};
  std::string entry = resolve(name);
  // Followed one step, without resolving again: the target must be spelled exactly as in `files`.
  if (const auto link = links.find(entry); link != links.end()) entry = link->second;
  if (directories.contains(entry)) return HostOpen{HostStatus{HostFailure::kAccessDenied}, -1};
  if (!files.contains(entry)) return HostOpen{HostStatus{HostFailure::kFileNotFound}, -1};
  // The file read is never the one written: opening it for writing is refused.
  if (writing && filesRead_.contains(entry)) {
    return HostOpen{HostStatus{HostFailure::kAccessDenied}, -1};
  }
  // Stored under the link's target, so a later open for writing through another name is refused
  // too. Closing the handle does not remove the entry.
  if (!writing) filesRead_.insert(entry);
  const HostHandle handle = nextHandle_++;
  handles_[handle] = Handle{entry, 0, writing};
  return HostOpen{HostStatus{}, handle};
}

HostOpen FakeHost::openForReading(std::string_view name) { return open(name, false); }
HostOpen FakeHost::openForWriting(std::string_view name) { return open(name, true); }

HostStatus FakeHost::createFile(std::string_view name) {
  // A refusal here leaves createdMeanwhile set for the following call.
  if (refuseNextCreate) return take(refuseNextCreate);
  if (createdMeanwhile)
    files.emplace(std::string(name), *std::exchange(createdMeanwhile, std::nullopt));
  const std::string entry = resolve(name);
  if (files.contains(entry) || directories.contains(entry)) {
    return HostStatus{HostFailure::kFileExists};
  }
  files.emplace(entry, std::string());
  return HostStatus{};
}

HostTransfer FakeHost::read(HostHandle handle, std::span<char> buffer) {
  readSizes.push_back(buffer.size());
  if (refuseNextRead) return HostTransfer{take(refuseNextRead), 0};
  auto it = handles_.find(handle);
  if (it == handles_.end() || it->second.writing)
    return HostTransfer{HostStatus{HostFailure::kOther}, 0};
  const std::string& content = files[it->second.name];
  // Another handle may have cut the file below this position; clamping then makes the read return
  // count 0.
  const std::size_t start = std::min(it->second.position, content.size());
  // With 10 bytes of content, position 4 and a buffer of 8, this gives 6; the next read gives 0,
  // the end.
  const std::size_t n = std::min(buffer.size(), content.size() - start);
  std::memcpy(buffer.data(), content.data() + start, n);
  it->second.position = start + n;
  return HostTransfer{HostStatus{}, n};
}

HostTransfer FakeHost::write(HostHandle handle, std::span<const char> bytes) {
  writeSizes.push_back(bytes.size());
  if (refuseNextWrite) return HostTransfer{take(refuseNextWrite), 0};
  auto it = handles_.find(handle);
  if (it == handles_.end() || !it->second.writing)
    return HostTransfer{HostStatus{HostFailure::kOther}, 0};
  std::size_t n = bytes.size();
  if (diskRoom) {
    n = std::min(n, *diskRoom);
    *diskRoom -= n;
  }
  std::string& content = files[it->second.name];
  Handle& h = it->second;
  // Grows the file only when the write passes its end: "XY" at position 2 of "abcdef" gives
  // "abXYef", still six bytes.
  if (content.size() < h.position + n) content.resize(h.position + n);
  content.replace(h.position, n, bytes.data(), n);
  h.position += n;
  return HostTransfer{HostStatus{}, n};
}

HostStatus FakeHost::truncate(HostHandle handle) {
  if (refuseNextTruncate) return take(refuseNextTruncate);
  auto it = handles_.find(handle);
  if (it == handles_.end()) return HostStatus{HostFailure::kOther};
  // The position itself stays put, so a following write continues at the new end.
  files[it->second.name].resize(it->second.position);
  return HostStatus{};
}

HostStatus FakeHost::close(HostHandle handle) {
  // Erased before the refusal is looked at, so a failing close still releases the handle and
  // openHandles drops.
  const bool known = handles_.erase(handle) == 1;
  if (refuseNextClose) return take(refuseNextClose);
  return known ? HostStatus{} : HostStatus{HostFailure::kOther};
}

}  // namespace meridot
