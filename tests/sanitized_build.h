// Whether this build runs under AddressSanitizer or UndefinedBehaviorSanitizer, which make the
// large randomized tests many times slower: those tests run fewer cases there.
#ifndef MERIDOT_TESTS_SANITIZED_BUILD_H_
#define MERIDOT_TESTS_SANITIZED_BUILD_H_

namespace meridot::testing {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
inline constexpr bool kSanitizedBuild = true;
#else
inline constexpr bool kSanitizedBuild = false;
#endif
#else
inline constexpr bool kSanitizedBuild = false;
#endif

}  // namespace meridot::testing

#endif  // MERIDOT_TESTS_SANITIZED_BUILD_H_
