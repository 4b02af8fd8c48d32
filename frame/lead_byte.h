// Shift-JIS two-byte characters, as names and numbers take them: a lead byte says that the
// byte after it belongs to the same character, whatever that byte is.
#ifndef MERIDOT_FRAME_LEAD_BYTE_H_
#define MERIDOT_FRAME_LEAD_BYTE_H_

namespace meridot {

// 0x81 to 0x9F and 0xE0 to 0xFC.
constexpr bool isLeadByte(unsigned char c) {
  return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

}  // namespace meridot

#endif  // MERIDOT_FRAME_LEAD_BYTE_H_
