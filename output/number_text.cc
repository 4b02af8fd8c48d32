#include "output/number_text.h"

#include <array>
#include <cassert>

#include "frame/code_location.h"
#include "frame/error_number.h"
#include "frame/fatal_stop.h"

namespace meridot {
namespace {

constexpr CodeLocation kJoinTooLong{code_segment::kNumberText, 1};

constexpr int kDigits = 7;

// A nonnegative integer in base 10^9, lowest limb first: large enough for the exact decimal
// significand of any single-precision value (at most 2^24 * 5^149, 112 digits).
class Decimal {
 public:
  explicit Decimal(std::uint32_t value) {
    limbs_[0] = value % kBase;
    limbs_[1] = value / kBase;
    size_ = limbs_[1] != 0 ? 2 : 1;
  }

  // REQUIRES: factor < 2^32.
  void multiply(std::uint64_t factor) {
    assert(factor < (std::uint64_t{1} << 32));
    std::uint64_t carry = 0;
    for (int i = 0; i < size_; ++i) {
      const std::uint64_t t = limbs_[i] * factor + carry;
      limbs_[i] = static_cast<std::uint32_t>(t % kBase);
      carry = t / kBase;
    }
    while (carry != 0) {
      limbs_[size_++] = static_cast<std::uint32_t>(carry % kBase);
      carry /= kBase;
    }
  }

  // The leading digits, most significant first and without leading zeros: the whole number
  // when it has one limb, else its top two limbs (10 to 18 digits, never fewer than eight).
  // Returns how many were written; `length` receives the number of digits of the whole.
  int leadingDigits(std::array<char, 18>& out, int& length) const {
    std::uint64_t top = limbs_[size_ - 1];
    if (size_ >= 2) top = top * kBase + limbs_[size_ - 2];
    std::array<char, 18> reversed{};
    int n = 0;
    for (; top != 0; top /= 10) reversed[n++] = static_cast<char>('0' + top % 10);
    for (int i = 0; i < n; ++i) out[i] = reversed[n - 1 - i];
    length = n + 9 * (size_ > 2 ? size_ - 2 : 0);
    return n;
  }

 private:
  static constexpr std::uint64_t kBase = 1000000000;
  std::array<std::uint64_t, 14> limbs_{};
  int size_ = 1;
};

// The rounded magnitude: digits d1 ... dn (no trailing zero) times 10^exponent.
struct RoundedDigits {
  std::array<char, kDigits> digit{};
  int count = 0;
  int exponent = 0;
};

// Rounds the exact value significand * 2^power to 7 significant digits, halves up.
// REQUIRES: significand != 0.
RoundedDigits roundToSevenDigits(std::uint32_t significand, int power) {
  assert(significand != 0);
  // significand * 2^power = D * 10^scale exactly, D an integer.
  Decimal d(significand);
  int scale = 0;
  if (power >= 0) {
    for (int p = power; p > 0; p -= 31) d.multiply(std::uint64_t{1} << (p < 31 ? p : 31));
  } else {
    // 2^-k = 5^k * 10^-k.
    constexpr std::uint64_t kFivePow13 = 1220703125;
    int k = -power;
    scale = power;
    for (; k >= 13; k -= 13) d.multiply(kFivePow13);
    std::uint64_t rest = 1;
    while (k-- > 0) rest *= 5;
    d.multiply(rest);
  }
  std::array<char, 18> all{};
  int length = 0;
  const int available = d.leadingDigits(all, length);

  // The first seven digits; the eighth decides the rounding: 5 or more (an exact half
  // included) rounds up, whatever follows.
  const int kept = length < kDigits ? length : kDigits;
  std::uint32_t head = 0;
  for (int i = 0; i < kept; ++i) head = head * 10 + static_cast<std::uint32_t>(all[i] - '0');
  int exponent = scale + (length - kept);
  if (available > kDigits && all[kDigits] >= '5') {
    ++head;
    if (head == 10000000) {  // carried through all seven digits
      head = 1000000;
      ++exponent;
    }
  }
  while (head % 10 == 0) {
    head /= 10;
    ++exponent;
  }

  RoundedDigits r;
  std::array<char, kDigits> reversed{};
  for (; head != 0; head /= 10) reversed[r.count++] = static_cast<char>('0' + head % 10);
  for (int i = 0; i < r.count; ++i) r.digit[i] = reversed[r.count - 1 - i];
  r.exponent = exponent;
  return r;
}

}  // namespace

std::string formatNumber(std::int16_t value) {
  std::string text(1, value < 0 ? '-' : ' ');
  int magnitude = value < 0 ? -static_cast<int>(value) : value;
  std::array<char, 5> reversed{};
  int n = 0;
  do {
    reversed[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  while (n > 0) text += reversed[--n];
  return text;
}

std::string formatNumber(Single x) {
  if (x.isZero()) return " 0";
  const std::uint32_t significand = x.fractionField() | 0x800000u;
  const int power = static_cast<int>(x.exponentField()) - 150;
  const RoundedDigits r = roundToSevenDigits(significand, power);
  const int n = r.count;
  const int e = r.exponent;
  const std::string_view digits(r.digit.data(), n);

  std::string text(1, x.signBit() ? '-' : ' ');
  if (n + e <= kDigits && e >= -kDigits) {
    if (n + e <= 0) {
      text += '.';
      text.append(-(n + e), '0');
      text += digits;
    } else if (e >= 0) {
      text += digits;
      text.append(e, '0');
    } else {
      text += digits.substr(0, n + e);
      text += '.';
      text += digits.substr(n + e);
    }
    return text;
  }
  const int x10 = n + e - 1;  // the power of ten of the first digit
  text += digits[0];
  if (n > 1) {
    text += '.';
    text += digits.substr(1);
  }
  text += 'E';
  text += x10 < 0 ? '-' : '+';
  const int magnitude = x10 < 0 ? -x10 : x10;
  text += static_cast<char>('0' + magnitude / 10);
  text += static_cast<char>('0' + magnitude % 10);
  return text;
}

std::string joinTexts(std::string_view a, std::string_view b) {
  if (a.size() + b.size() > kMaxTextLength) fatalStop(error::kOutOfRange, kJoinTooLong);
  std::string joined;
  joined.reserve(a.size() + b.size());
  joined.append(a);
  joined.append(b);
  return joined;
}

}  // namespace meridot
