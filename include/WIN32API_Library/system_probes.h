// Small probes of the system: exported routines of libraries, and block reads
// and writes through a file handle the caller opened.
#pragma once

#include <cstdint>
#include <string_view>

#include "WIN32API_Library/text_view.h"

namespace WIN32API_Library {

// True when the library file loads and exports a routine of that name. The
// library is loaded for the length of the call only, and loading it runs its
// code: its entry point (DllMain) and those of the DLLs it imports, with the
// program's rights. A relative name, with or without a folder (probe.dll,
// lib\probe.dll), is looked for where the system's loader looks: the
// program's folder first, then the system folders, the current folder and
// the PATH (or the folders the program has set with
// SetDefaultDllDirectories); a known system DLL always comes from the system
// folder. Only a full path names one file. A program running elevated should
// pass a full path in a folder that only administrators can write, or a DLL
// planted beside it or in the current folder runs with its rights.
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
