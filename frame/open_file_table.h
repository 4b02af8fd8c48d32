// The table of open files, keyed by file number 1 to 255, shared by the input files of the
// segment reader and the output file of the plot writer. Each kind's operations live with
// it (input/input_file.h, output/output_file.h); the normal end and the fatal stop close both
// kinds (driver/close_files.h).
#ifndef MERIDOT_FRAME_OPEN_FILE_TABLE_H_
#define MERIDOT_FRAME_OPEN_FILE_TABLE_H_

#include <array>
#include <cassert>
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "host/host.h"

namespace meridot {

inline constexpr int kBlockSize = 512;

// The numbers a file can be opened under.
inline constexpr bool fileNumberInRange(int fileNumber) {
  return fileNumber >= 1 && fileNumber <= 255;
}

// A file opened for reading by openInputFile.
struct InputFile {
  std::string path;  // full path: directory and upper-cased name, fixed at opening
  HostHandle handle = -1;
  std::array<char, kBlockSize> buffer{};
  std::uint16_t count = 0;  // bytes the last block read delivered
  std::uint16_t next = 0;   // index of the next byte to hand out
  bool endReached = false;  // set for good once the end of the data is met
};

// A file opened for writing by openOutputFile.
struct OutputFile {
  std::string path;
  HostHandle handle = -1;
  std::array<char, kBlockSize> buffer{};
  std::uint16_t fill = 0;       // bytes in the buffer not yet passed to the file system
  bool truncatePending = true;  // cleared when the file is cut to length 0
};

class OpenFileTable {
 public:
  explicit OpenFileTable(Host& host) : host_(host) {}
  OpenFileTable(const OpenFileTable&) = delete;
  OpenFileTable& operator=(const OpenFileTable&) = delete;

  Host& host() { return host_; }

  bool isOpen(int fileNumber) const { return files_.contains(fileNumber); }
  // nullptr when nothing, or a file of the other kind, is open under the number.
  InputFile* input(int fileNumber) {
    auto it = files_.find(fileNumber);
    return it == files_.end() ? nullptr : std::get_if<InputFile>(&it->second);
  }
  OutputFile* output(int fileNumber) {
    auto it = files_.find(fileNumber);
    return it == files_.end() ? nullptr : std::get_if<OutputFile>(&it->second);
  }

  // REQUIRES: nothing open under fileNumber.
  void add(int fileNumber, InputFile file) {
    assert(!isOpen(fileNumber));
    files_.emplace(fileNumber, std::move(file));
  }
  void add(int fileNumber, OutputFile file) {
    assert(!isOpen(fileNumber));
    files_.emplace(fileNumber, std::move(file));
  }
  // Forgets the entry; the caller has dealt with the handle.
  void remove(int fileNumber) { files_.erase(fileNumber); }

  // Numbers of the open files, lowest first.
  std::vector<int> openNumbers() const;

 private:
  Host& host_;
  std::map<int, std::variant<InputFile, OutputFile>> files_;
};

// The smallest number from 1 up that no open file uses.
std::int16_t lowestFreeFileNumber(const OpenFileTable& files);

}  // namespace meridot

#endif  // MERIDOT_FRAME_OPEN_FILE_TABLE_H_
