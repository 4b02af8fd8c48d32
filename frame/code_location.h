// Call points: the place in the program whose call failed, shown in the error report's
// module line as "SSSS:OOOO".
//
// Every call that can fail has a fixed number of its own: the segment names the part of the
// program, the offset the call point within it. Each part defines its call points beside
// its code, as constants of type CodeLocation with its own segment from the list below, so
// the numbers never change from build to build.
#ifndef MERIDOT_FRAME_CODE_LOCATION_H_
#define MERIDOT_FRAME_CODE_LOCATION_H_

#include <cstdint>

namespace meridot {

struct CodeLocation {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;

  friend constexpr bool operator==(CodeLocation, CodeLocation) = default;
};

namespace code_segment {
inline constexpr std::uint16_t kFrame = 0x0100;           // start-up, driver, fatal stop
inline constexpr std::uint16_t kSegmentTable = 0x0110;    // appending to the table
inline constexpr std::uint16_t kInputFile = 0x0200;       // input files and line reading
inline constexpr std::uint16_t kTextOperations = 0x0210;  // leftPart, findText, substring
inline constexpr std::uint16_t kNumberParsing = 0x0220;   // parseNumber
inline constexpr std::uint16_t kSegmentReader = 0x0230;   // readSegmentFile
inline constexpr std::uint16_t kSingle = 0x0300;          // arithmetic outside a named point
inline constexpr std::uint16_t kSegmentsMeet = 0x0310;    // crossing test
inline constexpr std::uint16_t kCrossPoint = 0x0320;      // crossing point
inline constexpr std::uint16_t kClassifyPair = 0x0330;    // pair classification
inline constexpr std::uint16_t kSplitPass = 0x0340;       // split pass
inline constexpr std::uint16_t kPlotWriter = 0x0400;      // writePlotFile
inline constexpr std::uint16_t kOutputFile = 0x0410;      // output files
inline constexpr std::uint16_t kNumberText = 0x0420;      // formatNumber and joining
inline constexpr std::uint16_t kOpenFileTable = 0x0430;   // closing and the table of files
}  // namespace code_segment

// Arithmetic of the number model cannot be handed a call point (its operators take two
// operands), so the code that computes names the point it is at before it computes, and a
// failing operation reports that point. Cheap: one store.
namespace detail {
inline CodeLocation gArithmeticCallPoint{code_segment::kSingle, 0};
}
inline void setArithmeticCallPoint(CodeLocation where) { detail::gArithmeticCallPoint = where; }
inline CodeLocation arithmeticCallPoint() { return detail::gArithmeticCallPoint; }

}  // namespace meridot

#endif  // MERIDOT_FRAME_CODE_LOCATION_H_
