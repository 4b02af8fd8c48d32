#include "input/input_file.h"

#include "frame/code_location.h"
#include "frame/error_number.h"
#include "frame/fatal_stop.h"

namespace meridot {
namespace {

constexpr CodeLocation kCloseRefused{code_segment::kInputFile, 20};

}  // namespace

void closeInputFile(OpenFileTable& files, std::int16_t fileNumber) {
  InputFile* file = files.input(fileNumber);
  if (file == nullptr) return;
  const HostHandle handle = file->handle;
  files.remove(fileNumber);
  Host& host = files.host();
  const HostStatus status = host.close(handle);
  if (status.ok()) return;
  if (status.failure == HostFailure::kCritical) fatalStop(mapDiskFailure(host, status), kCloseRefused);
  const bool sharing = host.systemVersion().major >= 3 && status.sharingOrLock();
  fatalStop(sharing ? error::kWriteProtected : error::kPathAccessError, kCloseRefused);
}

}  // namespace meridot
