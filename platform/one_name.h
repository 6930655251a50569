// What counts as one name in a folder, for the calls that reach a file by its
// name in an open folder rather than by a path: the seam refuses anything
// else, and the tool's names are checked against the same rule as it is
// compiled.
#pragma once

#include <string_view>

namespace WIN32API_Library::platform {

// The longest name a file system of Windows keeps for one file.
inline constexpr std::size_t kLongestName = 255;

// Whether `name` is one name that the system keeps exactly as written: not
// empty, no step up or in place (".", ".."), no separator, drive or stream
// mark (":"), no wildcard or other character Windows refuses in a name, no
// control character, and no dot or blank at its end (which Win32 would drop,
// so that the name shown is not the name made).
constexpr bool IsOneName(std::u16string_view name) {
  if (name.empty() || name.size() > kLongestName || name == u"." || name == u"..") return false;
  for (const char16_t c : name) {
    if (c < 0x20 || std::u16string_view(u"\\/:*?\"<>|").find(c) != std::u16string_view::npos) {
      return false;
    }
  }
  return name.back() != u'.' && name.back() != u' ';
}

}  // namespace WIN32API_Library::platform
