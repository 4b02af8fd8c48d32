// The program's error numbers: each failure ends the run through fatalStop with one of them.
#ifndef MERIDOT_FRAME_ERROR_NUMBER_H_
#define MERIDOT_FRAME_ERROR_NUMBER_H_

#include <cstdint>

namespace meridot {

using ErrorNumber = std::uint8_t;

namespace error {
inline constexpr ErrorNumber kSyntax = 2;              // malformed text
inline constexpr ErrorNumber kOutOfRange = 5;          // argument outside the allowed range
inline constexpr ErrorNumber kOverflow = 6;            // result too large for its type
inline constexpr ErrorNumber kOutOfMemory = 7;         // not enough memory
inline constexpr ErrorNumber kDivisionByZero = 11;     // division by zero
inline constexpr ErrorNumber kTypeMismatch = 13;       // types do not match
inline constexpr ErrorNumber kOutOfTextSpace = 14;     // space for texts exhausted
inline constexpr ErrorNumber kDeviceFault = 25;        // write fault
inline constexpr ErrorNumber kOutOfPaper = 27;         // out of paper
inline constexpr ErrorNumber kBadFileNumber = 52;      // bad file name or file number
inline constexpr ErrorNumber kFileNotFound = 53;       // file not found
inline constexpr ErrorNumber kBadFileMode = 54;        // file's mode does not allow it
inline constexpr ErrorNumber kDeviceIoError = 57;      // device input/output error
inline constexpr ErrorNumber kDiskFull = 61;           // disk full
inline constexpr ErrorNumber kPastEndOfFile = 62;      // reading past the end
inline constexpr ErrorNumber kBadFileName = 64;        // bad file name
inline constexpr ErrorNumber kTooManyFiles = 67;       // too many files
inline constexpr ErrorNumber kDeviceUnavailable = 68;  // device unavailable
inline constexpr ErrorNumber kWriteProtected = 70;     // write-protected or locked
inline constexpr ErrorNumber kDiskNotReady = 71;       // disk not ready
inline constexpr ErrorNumber kDiskMediaError = 72;     // disk media error
inline constexpr ErrorNumber kPathAccessError = 75;    // path or file access error
inline constexpr ErrorNumber kPathNotFound = 76;       // path not found
}  // namespace error

}  // namespace meridot

#endif  // MERIDOT_FRAME_ERROR_NUMBER_H_
