/*
 * Sorts a refused file service into an error number by passing it down: openRefusalError hands
 * denials and critical failures to accessRefusalError, which hands the critical ones to
 * mapDiskFailure. The number is only returned, so the caller can still deal with its file before
 * it stops. The one effect on the host is the disk reset.
 */
#include "frame/file_refusal.h"

namespace meridot {

ErrorNumber mapDiskFailure(Host& host, const HostStatus& status) {
  // The reset comes first, whatever number the failure is then given.
  if (status.criticalCode == CriticalCode::kWriteProtected) host.resetDisk();
  // Tested before the switch, so that from version 3 on a sharing or lock violation gives 70
  // whatever critical code comes with it.
  if (host.systemVersion().major >= 3 && status.sharingOrLock()) return error::kWriteProtected;
  switch (status.criticalCode) {
    case CriticalCode::kWriteProtected:
      return error::kWriteProtected;
    case CriticalCode::kUnknownUnit:
      return error::kDeviceUnavailable;
    case CriticalCode::kOutOfPaper:
      return error::kOutOfPaper;
    case CriticalCode::kWriteFault:
      return error::kDeviceFault;
    case CriticalCode::kDriveNotReady:
      return error::kDiskNotReady;
    case CriticalCode::kUnknownMedia:
      return error::kDiskMediaError;
    default:
      return error::kDeviceIoError;
  }
}

ErrorNumber accessRefusalError(Host& host, const HostStatus& status) {
  if (status.failure == HostFailure::kCritical) return mapDiskFailure(host, status);
  // Below version 3 the same violation counts as a plain denial and gives 75.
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
