/*
 * Cuts and searches byte strings by positions counted from 1, so findText can give 0 for "not
 * found" and its other results can go straight to substringView. A negative length or a position
 * below 1 goes to fatalStop; running past the end only shortens the result. The view forms share
 * the caller's bytes and must not outlive them.
 */
#include "input/text_operations.h"

#include "frame/code_location.h"
#include "frame/error_number.h"
#include "frame/fatal_stop.h"

namespace meridot {
namespace {

constexpr CodeLocation kLeftPartLength{code_segment::kTextOperations, 1};
constexpr CodeLocation kFindTextStart{code_segment::kTextOperations, 2};
constexpr CodeLocation kSubstringLength{code_segment::kTextOperations, 3};
constexpr CodeLocation kSubstringStart{code_segment::kTextOperations, 4};

}  // namespace

std::string_view leftPartView(std::string_view s, std::int16_t n) {
  // Unchecked, a negative n would become a huge size_t and take the whole string.
  if (n < 0) fatalStop(error::kOutOfRange, kLeftPartLength);
  return s.substr(0, static_cast<std::size_t>(n));
}

std::string leftPart(std::string_view s, std::int16_t n) { return std::string(leftPartView(s, n)); }

bool textEquals(std::string_view a, std::string_view b) { return a == b; }

std::int16_t findText(std::int16_t start, std::string_view s, std::string_view pattern) {
  if (start < 1) fatalStop(error::kOutOfRange, kFindTextStart);
  if (s.empty()) return 0;
  const auto from = static_cast<std::size_t>(start - 1);
  if (pattern.empty()) return from < s.size() ? start : std::int16_t{0};
  if (from >= s.size()) return 0;
  // With start 2 and " 1 2", the search for a blank begins at index 1, finds index 2 and gives 3.
  const std::size_t found = s.find(pattern, from);
  return found == std::string_view::npos ? std::int16_t{0} : static_cast<std::int16_t>(found + 1);
}

std::string_view substringView(std::string_view s, std::int16_t p, std::int16_t n) {
  if (n < 0) fatalStop(error::kOutOfRange, kSubstringLength);
  if (p < 1) fatalStop(error::kOutOfRange, kSubstringStart);
  const auto from = static_cast<std::size_t>(p - 1);
  // substr throws when from exceeds the size, so a start past the end gives an empty view here.
  if (from >= s.size()) return {};
  return s.substr(from, static_cast<std::size_t>(n));
}

std::string substring(std::string_view s, std::int16_t p, std::int16_t n) {
  return std::string(substringView(s, p, n));
}

}  // namespace meridot
