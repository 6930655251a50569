#include "WIN32API_Library/system_probes.h"

#include <optional>
#include <string>

#include "platform/long_paths.h"
#include "platform/allocation_failure.h"
#include "platform/os.h"
#include "platform/unique.h"

namespace WIN32API_Library {
namespace {
using platform::CurrentOs;
}  // namespace

// A routine name is the bytes of the library's export table: one the code page
// cannot spell is never looked up as another, and the answer is false.
bool DllHasRoutine(TextView libraryFile, TextView routine) {
  return platform::AtEdge(false, [&]() -> bool {
    const std::optional<std::string> ansiRoutine = platform::ToAnsi(routine);
    if (!ansiRoutine) return false;
    // The loader takes no long form of a path. A relative one it looks for in
    // its own places, not below the current folder.
    const std::optional<std::u16string> file =
        platform::FormOf(libraryFile) == platform::PathForm::Relative
            ? std::u16string(libraryFile)
            : platform::OrdinaryPath(libraryFile);
    if (!file) return false;
    // The library is released on every way out, keeping the reason of a routine
    // that is not there.
    const platform::UniqueModule library(CurrentOs().LoadLibraryW(file->c_str()));
    if (!library.valid()) return false;
    return CurrentOs().GetProcAddress(library.get(), ansiRoutine->c_str()) != 0;
  });
}

std::int32_t WriteFileBytes(std::intptr_t file, const void* buffer, std::uint32_t count,
                            std::uint32_t& bytesWritten) {
  return platform::AtEdge(std::int32_t(0), [&]() -> std::int32_t {
    return CurrentOs().WriteFile(file, buffer, count, &bytesWritten) ? 1 : 0;
  });
}

std::int32_t ReadFileBytes(std::intptr_t file, void* buffer, std::uint32_t count,
                           std::uint32_t& bytesRead) {
  return platform::AtEdge(std::int32_t(0), [&]() -> std::int32_t {
    return CurrentOs().ReadFile(file, buffer, count, &bytesRead) ? 1 : 0;
  });
}

}  // namespace WIN32API_Library
