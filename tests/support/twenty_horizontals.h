// A segment file of twenty horizontal segments, which never meet, and the plot file it gives:
// 591 bytes, so its first 512-byte block is written while a line is written and the rest by
// the close. The whole-run failure tests, on the fake host and on real files, stop the run at
// either block.
#ifndef MERIDOT_TESTS_SUPPORT_TWENTY_HORIZONTALS_H_
#define MERIDOT_TESTS_SUPPORT_TWENTY_HORIZONTALS_H_

#include <string>

namespace meridot::testing {

inline std::string twentyHorizontals() {
  std::string text;
  for (int k = 1; k <= 20; ++k) {
    text += " 1.125 " + std::to_string(k) + ".5 2.375 " + std::to_string(k) + ".5\r\n";
  }
  return text;
}

inline std::string plotOfTwentyHorizontals() {
  std::string text = "hd\r\n";
  for (int k = 1; k <= 20; ++k) {
    text += "lc " + std::to_string(k % 6) + "\r\n";
    text += " 1.125 " + std::to_string(k) + ".5 2.375 " + std::to_string(k) + ".5\r\n";
  }
  return text + "lc2\r\n";
}

}  // namespace meridot::testing

#endif  // MERIDOT_TESTS_SUPPORT_TWENTY_HORIZONTALS_H_
