#include "frame/file_refusal.h"

#include "frame/fatal_stop.h"

namespace meridot {

ErrorNumber accessRefusalError(Host& host, const HostStatus& status) {
  if (status.failure == HostFailure::kCritical) return mapDiskFailure(host, status);
  const bool sharing = host.systemVersion().major >= 3 && status.sharingOrLock();
  return sharing ? error::kWriteProtected : error::kPathAccessError;
}

ErrorNumber openRefusalError(Host& host, const HostStatus& status, ErrorNumber otherwise) {
  switch (status.failure) {
    case HostFailure::kPathNotFound:
      return error::kPathNotFound;
    case HostFailure::kAccessDenied:
    case HostFailure::kSharingViolation:
    case HostFailure::kLockViolation:
    case HostFailure::kCritical:
      return accessRefusalError(host, status);
    default:
      return otherwise;
  }
}

}  // namespace meridot
