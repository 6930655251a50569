// Small probes of the system: exported routines of libraries, and block reads
// and writes through a file handle the caller opened.
#pragma once

#include <cstdint>
#include <string_view>

#include "WIN32API_Library/text_view.h"

namespace WIN32API_Library {

// True when the library file loads and exports a routine of that name. The
// library is loaded for the length of the call only.
bool DllHasRoutine(TextView libraryFile, TextView routine);

// One synchronous WriteFile / ReadFile of `count` bytes at `buffer` through
// `file` (no overlapped record): the result is the platform's (nonzero on
// success, 0 on failure with the reason in the last error), and the count
// variable receives the bytes moved. The buffer is the caller's and is not
// checked.
std::int32_t WriteFileBytes(std::intptr_t file, const void* buffer, std::uint32_t count,
                            std::uint32_t& bytesWritten);
std::int32_t ReadFileBytes(std::intptr_t file, void* buffer, std::uint32_t count,
                           std::uint32_t& bytesRead);

}  // namespace WIN32API_Library
