// The error numbers of refused file services, shared by the input and the output files.
#ifndef MERIDOT_FRAME_FILE_REFUSAL_H_
#define MERIDOT_FRAME_FILE_REFUSAL_H_

#include "frame/error_number.h"
#include "host/host.h"

namespace meridot {

// Sorts a critical disk failure reported by the host into an error number (asking the host
// to reset the disk after a write-protected disk). Sharing and lock violations reported by a
// system of version 3 or later give 70. The caller closes and forgets a file being opened or
// closed, then stops with the result.
ErrorNumber mapDiskFailure(Host& host, const HostStatus& status);

// A refused read, write, cut or close: what mapDiskFailure gives a critical disk failure;
// else 70 for a sharing or lock violation reported by a system of version 3 or later; else 75.
ErrorNumber accessRefusalError(Host& host, const HostStatus& status);

// A refused open: 76 when the path is not found; an access denial as accessRefusalError (70 or
// 75); a critical disk failure as mapDiskFailure; any other refusal `otherwise` (53 for an
// input file, 67 for an output file).
ErrorNumber openRefusalError(Host& host, const HostStatus& status, ErrorNumber otherwise);

}  // namespace meridot

#endif  // MERIDOT_FRAME_FILE_REFUSAL_H_
