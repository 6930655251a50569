// What a test reads of the reason a procedure leaves.
#pragma once

#include <cstdint>

namespace WIN32API_Library::checks {

// Set as the reason before a call: what the caller would read had the
// procedure left no reason at all.
inline constexpr std::uint32_t kNoReasonLeft = 0xDEADBEEF;

}  // namespace WIN32API_Library::checks
