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
// For the stand-in that applies Windows' rule (the library itself never hands
// on a path whose full form cannot be made).
std::size_t FullLength(std::u16string_view path, std::size_t longest, Os* os = nullptr);

// `path` as a wide call with a long form takes it: as written when it is in
// the long form, empty, or when it and its full form are no longer than `longest`;
// else its full form, in the long form where that is longer than `longest`
// (the system's own reading of the path, so a call never meets an ordinary
// path longer than it takes). None, leaving the reason, where the system
// cannot make it full (ERROR_FILENAME_EXCED_RANGE where the full form would
// be longer than any path): such a path is never handed on as written.
std::optional<std::u16string> SystemPath(std::u16string_view path,
                                         std::size_t longest = kLongestOrdinaryPath);

// A path the system answered for one the caller wrote as `asked`: without the
// long form's prefix, unless the caller wrote one; with the device prefix
// (\\.\) where the caller wrote that. An answer whose ordinary form would not
// name the same place (SamePlaceOrdinary) keeps its long form.
std::u16string CallerPath(std::u16string answer, std::u16string_view asked);

// `path` as a call with no long form takes it: as written when it and its
// full form are no longer than `longest`, its full form when only that is;
// a path in the long form in its ordinary form, where that names the same
// place and fits (\\?\C:\dir\a.ini as C:\dir\a.ini). None, leaving the reason,
// otherwise: ERROR_FILENAME_EXCED_RANGE where it does not fit,
// ERROR_INVALID_NAME for a path in the long form whose ordinary form would
// name another place, the full-path call's reason where it fails. A short
// path in the ordinary form is never refused.
std::optional<std::u16string> OrdinaryPath(std::u16string_view path,
                                           std::size_t longest = kLongestOrdinaryPath);

// The ordinary form of a path in the long form, where the system makes that
// ordinary form back into the very same path: a drive (a letter) or UNC path
// with no "/", no empty name, no "." or "..", no name that ends in "." or
// " ", no last name that the system reads as a device (DeviceNamedLast),
// and which the full-path call gives back unchanged (so anything else it
// rewrites is caught too). None otherwise, leaving ERROR_INVALID_NAME, or the
// full-path call's reason where it fails.
std::optional<std::u16string> SamePlaceOrdinary(std::u16string_view longPath);

// The device the system reads the last name of `path` as, wherever the
// folder, as written ("nul" of C:\dir\nul .ini); none where it reads none.
// The devices: CON, PRN, AUX, NUL, COM0 to COM9, LPT0 to LPT9 (also COM¹,
// COM², COM³, LPT¹, LPT², LPT³, which Windows counts), CONIN$ and CONOUT$, in
// any letter case, alone or followed by an extension or a stream (after "."
// or ":"), blanks before it included. The ordinary form of such a path names
// the device; a device path (\\.\COM1) names it too.
std::optional<std::u16string_view> DeviceNamedLast(std::u16string_view path);

}  // namespace WIN32API_Library::platform
