#include "platform/program_path.h"

#include <algorithm>

#include "platform/os.h"
#include "platform/win32_values.h"

namespace WIN32API_Library::platform {

// Read through the wide call: the path is the program's real name, also where
// the ANSI code page cannot spell it.
std::u16string ProgramPath() {
  constexpr std::size_t kLargestPath = 32768;
  std::u16string buffer(260, u'\0');
  for (;;) {
    const std::uint32_t n =
        CurrentOs().GetModuleFileNameW(buffer.data(), std::uint32_t(buffer.size()));
    if (n < buffer.size()) {  // 0 when the platform cannot say, with its reason
      buffer.resize(n);
      break;
    }
    // Cut short even at the largest path: a part of a path names another place.
    if (buffer.size() >= kLargestPath) {
      platform::SetLastError(platform::win32::kErrorInsufficientBuffer);
      return {};
    }
    buffer.assign(buffer.size() * 2, u'\0');  // cut short: try a larger buffer
  }
  return buffer;
}

std::u16string ProgramFolder() {
  const std::u16string path = ProgramPath();
  const auto last = path.find_last_of(u"\\/");
  if (last != std::u16string::npos) return path.substr(0, last);
  // An empty path keeps the platform's reason; a path without a folder has none.
  if (!path.empty()) platform::SetLastError(platform::win32::kErrorPathNotFound);
  return {};
}

}  // namespace WIN32API_Library::platform
