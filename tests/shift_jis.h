// Shift-JIS (code page 932) bytes of a UTF-8 text, through the system's iconv: an encoder
// independent of the program's stored texts, for comparing the bytes it writes.
#ifndef MERIDOT_TESTS_SHIFT_JIS_H_
#define MERIDOT_TESTS_SHIFT_JIS_H_

#include <iconv.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <string_view>

namespace meridot::testing {

// Throws when iconv has no CP932 or the text has no CP932 form.
inline std::string shiftJis(std::string_view utf8) {
  iconv_t cd = ::iconv_open("CP932", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv: no CP932");
  std::string in(utf8);
  std::string out(in.size() * 2 + 8, '\0');
  char* inPtr = in.data();
  std::size_t inLeft = in.size();
  char* outPtr = out.data();
  std::size_t outLeft = out.size();
  const std::size_t done = ::iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  ::iconv_close(cd);
  if (done == static_cast<std::size_t>(-1) || inLeft != 0) {
    throw std::runtime_error("iconv: cannot convert " + std::string(utf8));
  }
  out.resize(out.size() - outLeft);
  return out;
}

}  // namespace meridot::testing

#endif  // MERIDOT_TESTS_SHIFT_JIS_H_
