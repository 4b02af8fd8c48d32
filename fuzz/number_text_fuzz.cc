// libFuzzer target: formatNumber against the exact decimal text (exact_number_text.h) on the
// fuzzer's bytes read as 32-bit patterns, four bytes each (a shorter rest is padded with zero
// bytes). Every pattern with exponent field 0 to 254 is a value the number model can hold and
// must give the exact text; field 255 (an infinity or a not-a-number, which the model never
// makes) is formatted only for the sanitizers to watch. The low half of each pattern, as a
// 16-bit integer, is checked against its plain decimal text too. Aborts on the first text that
// differs, after printing the pattern and both texts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "exact_number_text.h"
#include "number/single.h"
#include "output/number_text.h"

namespace {

using namespace meridot;

[[noreturn]] void differ(std::uint32_t bits, const std::string& got, const std::string& want) {
  std::fprintf(stderr, "formatNumber(%08X) gave \"%s\", the exact text is \"%s\"\n", bits,
               got.c_str(), want.c_str());
  std::abort();
}

void check(std::uint32_t bits) {
  const std::string got = formatNumber(Single::fromBits(bits));
  if (((bits >> 23) & 0xFF) != 0xFF) {
    const std::string want = fuzz::exactSingleText(bits);
    if (got != want) differ(bits, got, want);
  }
  const auto low = static_cast<std::int16_t>(bits & 0xFFFF);
  const std::string gotInteger = formatNumber(low);
  const std::string wantInteger = fuzz::exactIntegerText(low);
  if (gotInteger != wantInteger) differ(bits & 0xFFFF, gotInteger, wantInteger);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (std::size_t at = 0; at < size; at += 4) {
    std::uint8_t word[4] = {0, 0, 0, 0};
    std::memcpy(word, data + at, size - at < 4 ? size - at : 4);
    std::uint32_t bits;
    std::memcpy(&bits, word, 4);
    check(bits);
  }
  return 0;
}
