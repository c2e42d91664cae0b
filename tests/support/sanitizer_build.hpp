// Whether this build runs under AddressSanitizer, whose shadow memory needs an address space that
// no run under grade-solution's limits has: its programs cannot be graded there.
#pragma once

namespace cases::testing {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool address_sanitizer_build = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool address_sanitizer_build = true;
#else
inline constexpr bool address_sanitizer_build = false;
#endif
#else
inline constexpr bool address_sanitizer_build = false;
#endif

} // namespace cases::testing
