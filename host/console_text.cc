/*
 * Chooses between sending console bytes out as they are and sending them as UTF-8, and does the
 * conversion with iconv. The path runs through consoleText: it checks the caller's codeset name,
 * converts when that names UTF-8 on a terminal, and otherwise returns a plain copy.
 * environmentCodeset yields such a name; it switches the process-wide locale for a moment, so no
 * other thread should depend on the locale meanwhile.
 */
#include "host/console_text.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <clocale>
#include <cstddef>
#include <utility>

namespace meridot {
namespace {

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// One iconv conversion descriptor, closed with its scope.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(::iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) ::iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // iconv_open's failure value is the handle (iconv_t)-1.
  bool ok() const {
    return cd_ != reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr)
  }
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

}  // namespace

bool consoleTakesUtf8(bool outputIsTerminal, std::string_view codeset) {
  return outputIsTerminal &&
         (sameIgnoringCase(codeset, "UTF-8") || sameIgnoringCase(codeset, "utf8"));
}

std::string environmentCodeset() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  // Copied, because a later setlocale call may overwrite the string behind the pointer.
  const std::string before = current != nullptr ? current : "C";
  std::string codeset = "ANSI_X3.4-1968";
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    const char* name = ::nl_langinfo(CODESET);
    // Copied before the locale is put back, since that call may invalidate the name.
    if (name != nullptr) codeset = name;
  }
  std::setlocale(LC_CTYPE, before.c_str());
  return codeset;
}

std::optional<std::string> shiftJisToUtf8(std::string_view bytes) {
  Converter converter("UTF-8", "CP932");
  if (!converter.ok()) return std::nullopt;
  // A Shift-JIS character of one or two bytes takes at most three bytes in UTF-8.
  std::string converted(bytes.size() * 3 / 2 + 4, '\0');
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  char* out = converted.data();
  std::size_t outLeft = converted.size();
  while (inLeft > 0) {
    if (::iconv(converter.get(), &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1)) {
      // On E2BIG iconv has already moved in and out past what it converted, so the loop resumes
      // there. Ten half-width katakana bytes need 30 bytes but start with 19: six fit (18 bytes),
      // and the other four follow once the buffer is 38.
      if (errno != E2BIG) return std::nullopt;  // EILSEQ, or EINVAL: a character cut short
      const std::size_t used = converted.size() - outLeft;
      converted.resize(converted.size() * 2);
      // The resize may move the storage, so out is rebuilt from its offset.
      out = converted.data() + used;
      outLeft = converted.size() - used;
    }
  }
  converted.resize(converted.size() - outLeft);
  return converted;
}

std::string consoleText(std::string_view bytes, bool outputIsTerminal, std::string_view codeset) {
  if (consoleTakesUtf8(outputIsTerminal, codeset)) {
    if (std::optional<std::string> converted = shiftJisToUtf8(bytes)) return *std::move(converted);
  }
  return std::string(bytes);
}

}  // namespace meridot
