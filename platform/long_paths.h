// Paths of any length. Windows refuses, in most of its file calls, an
// ordinary path of 260 code units or more (MAX_PATH counts the NUL, so 259 is
// the longest), and CreateDirectoryW a path of 248 or more, unless the path
// is written in its long form: \\?\C:\dir\... or \\?\UNC\server\share\....
// The long form is taken as written ("/" is no separator there, "." and ".."
// are names), so a path is made full first, as the system makes an ordinary
// one. The library hands the long form to the calls that take it and gives
// its callers their answers back without the prefix, unless they wrote one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace WIN32API_Library::platform {

inline constexpr std::size_t kLongestOrdinaryPath = 259;
inline constexpr std::size_t kLongestOrdinaryFolder = 247;

// `path` as a wide call takes it: an absolute path (drive-rooted or UNC)
// longer than `longest`, in the long form; any other path as written (a short
// one, a relative one, one already in the long form or another device form).
std::u16string SystemPath(std::u16string_view path, std::size_t longest = kLongestOrdinaryPath);

// A path the system answered for one the caller wrote as `asked`: without the
// long form's prefix, unless the caller wrote it.
std::u16string CallerPath(std::u16string answer, std::u16string_view asked);

// Whether `path` needs a call that takes the long form: longer than 259
// units, or written in the long (or another device) form.
bool IsOverlong(std::u16string_view path);
// For the calls with no long form: true, leaving ERROR_FILENAME_EXCED_RANGE,
// when `path` is overlong.
bool RefusedAsOverlong(std::u16string_view path);

}  // namespace WIN32API_Library::platform
