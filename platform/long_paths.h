// Paths of any length. Windows refuses, in most of its file calls, a path
// whose full form has 260 code units or more (MAX_PATH counts the NUL, so 259
// is the longest), and CreateDirectoryW one of 248 or more, unless the path
// is written in its long form: \\?\C:\dir\... or \\?\UNC\server\share\....
// The length counted is that of the full path the system makes of what was
// written, so a short relative path below a deep current folder is as long
// as its full form. The long form is taken as written ("/" is no separator
// there, "." and ".." are names, and no length rule applies), so a path is
// made full first, as the system makes an ordinary one. The library hands the
// long form to the calls that take it and gives its callers their answers
// back without the prefix, unless they wrote one.
//
// The forms, as Windows reads the start of a path ("\" and "/" alike, except
// where said):
//
//   dir\a.txt, a.txt       relative       below the current folder
//   C:dir\a.txt            drive-relative below that drive's current folder
//   \dir\a.txt             rooted         at the root of the current drive
//   C:\dir\a.txt           drive-absolute
//   \\srv\share\a.txt      UNC
//   \\.\C:\a.txt, //?/C:/  local device   a device path, made full as the others
//   \\.  \\?               root local device
//   \\?\C:\a.txt           long form      exactly "\\?\": taken as written
//
// The path parser SplitPath (pathkit) reads paths by the library's own rule,
// in which any two leading separators make a network path; these forms are
// the system's, for what the library hands to it, and the stand-in that
// applies Windows' length rule reads paths by them too.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace WIN32API_Library::platform {

class Os;

inline constexpr std::size_t kLongestOrdinaryPath = 259;
inline constexpr std::size_t kLongestOrdinaryFolder = 247;

// Whether a call takes a path in the long form.
enum class LongForm { Taken, NotTaken };

enum class PathForm {
  Relative,
  DriveRelative,
  Rooted,
  DriveAbsolute,
  Unc,
  LocalDevice,
  RootLocalDevice,
  Long,
};

PathForm FormOf(std::u16string_view path);

// How long the full form of `path` is, as `os` makes it (the current one when
// none is given), leaving its reason of failure as it was. An absolute path's
// full form is no longer than the path, so it is made full only when the path
// is longer than `longest`; one the system cannot make full counts as written.
std::size_t FullLength(std::u16string_view path, std::size_t longest, Os* os = nullptr);

// `path` as a wide call with a long form takes it: in the long form when its
// full form is longer than `longest`, made full first; as written otherwise
// (also when already in the long form, or when the system cannot make it
// full: the call then says what is wrong).
std::u16string SystemPath(std::u16string_view path, std::size_t longest = kLongestOrdinaryPath);

// A path the system answered for one the caller wrote as `asked`: without the
// long form's prefix, unless the caller wrote one; with the device prefix
// (\\.\) where the caller wrote that.
std::u16string CallerPath(std::u16string answer, std::u16string_view asked);

// `path` as a call with no long form takes it: as written when its full form
// is no longer than `longest`; a path in the long form in its ordinary form,
// where that names the same place and fits (\\?\C:\dir\a.ini as C:\dir\a.ini);
// none, leaving ERROR_FILENAME_EXCED_RANGE, when it does not fit. A short path
// is never refused.
std::optional<std::u16string> OrdinaryPath(std::u16string_view path,
                                           std::size_t longest = kLongestOrdinaryPath);

}  // namespace WIN32API_Library::platform
