// File names as the input and output files take them: checked, and completed to the full path
// that an open file's entry keeps.
#ifndef MERIDOT_FRAME_FILE_NAME_H_
#define MERIDOT_FRAME_FILE_NAME_H_

#include <string>
#include <string_view>

#include "frame/code_location.h"
#include "frame/open_file_table.h"
#include "host/host.h"

namespace meridot {

// A name after its drive ("A:" and the like: the host has one file system, so a drive letter
// is accepted and names it). Error 52 for an empty name, 64 for one with a wildcard, a
// control byte or a character file names cannot hold (the second byte of a two-byte
// character is passed over, since it may be any of them), at `where`.
std::string_view checkFileName(std::string_view name, CodeLocation where);

struct CompletedName {
  std::string path;      // the current directory and the upper-cased name
  std::string hostName;  // the name as the host takes it: relative, slashes, case as given
};

// Completes a checked name. Error 68 when the host cannot report its current directory.
CompletedName completeFileName(Host& host, std::string_view checked, CodeLocation where);

// The call points of the checks an opening makes before it asks the host.
struct OpeningCallPoints {
  CodeLocation name, number, directory;
};

// What every opening of a file, for reading or for writing, does first, in this order: checks
// the name (52 or 64 at points.name), the file number (52 at points.number when it is outside
// 1..255 or a file is open under it) and completes the name (68 at points.directory).
CompletedName prepareOpening(OpenFileTable& files, std::string_view name, std::int16_t fileNumber,
                             const OpeningCallPoints& points);

}  // namespace meridot

#endif  // MERIDOT_FRAME_FILE_NAME_H_
