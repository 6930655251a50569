#include "platform/program_path.h"

#include <algorithm>

#include "platform/os.h"

namespace WIN32API_Library::platform {

// Read through the wide call: the path is the program's real name, also where
// the ANSI code page cannot spell it.
std::u16string ProgramPath() {
  constexpr std::size_t kLargestPath = 32768;
  std::u16string buffer(260, u'\0');
  for (;;) {
    const std::uint32_t n =
        CurrentOs().GetModuleFileNameW(buffer.data(), std::uint32_t(buffer.size()));
    if (n < buffer.size() || buffer.size() >= kLargestPath) {
      buffer.resize(std::min<std::size_t>(n, buffer.size()));
      break;
    }
    buffer.assign(buffer.size() * 2, u'\0');  // cut short: try a larger buffer
  }
  return buffer;
}

std::u16string ProgramFolder() {
  const std::u16string path = ProgramPath();
  const auto last = path.find_last_of(u"\\/");
  return last == std::u16string::npos ? std::u16string() : path.substr(0, last);
}

}  // namespace WIN32API_Library::platform
