#include "platform/long_paths.h"

#include <array>

#include "platform/os.h"
#include "platform/sized_text.h"
#include "platform/win32_values.h"

namespace WIN32API_Library::platform {
namespace {

constexpr std::u16string_view kLongPrefix = u"\\\\?\\";
constexpr std::u16string_view kLongUncPrefix = u"\\\\?\\UNC\\";
constexpr std::u16string_view kDevicePrefix = u"\\\\.\\";

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

bool IsAbsolute(PathForm form) {
  return form != PathForm::Relative && form != PathForm::DriveRelative &&
         form != PathForm::Rooted;
}

bool IsLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

char16_t UpperAscii(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c; }

// The full path as `os` makes an ordinary one; none, leaving the reason, when
// it cannot (ERROR_FILENAME_EXCED_RANGE for one longer than any path).
std::optional<std::u16string> FullPath(std::u16string_view path, Os& os) {
  const std::u16string own(path);
  return CallWithRoom(std::uint32_t(own.size() + 1), [&](char16_t* buffer, std::uint32_t size) {
           return os.GetFullPathNameW(own.c_str(), buffer, size);
         })
      .Text(os);
}

// The long form of a full path; the path itself where it has none.
std::u16string LongFormOf(const std::u16string& full) {
  switch (FormOf(full)) {
    case PathForm::DriveAbsolute:
      return std::u16string(kLongPrefix) + full;
    case PathForm::Unc:
      return std::u16string(kLongUncPrefix) + full.substr(2);
    case PathForm::LocalDevice:  // the same device, no longer made full
      return std::u16string(kLongPrefix) + full.substr(kLongPrefix.size());
    default:
      return full;
  }
}

// The ordinary form a path in the long form has by its text alone: a drive
// named by a letter or a UNC path, in which nothing would be read otherwise
// when made full (no "/", no empty name, no "." or "..", no name ending in
// "." or " ", no device as the last name).
std::optional<std::u16string> OrdinaryByText(std::u16string_view longPath) {
  std::u16string ordinary;
  std::u16string_view rest;
  if (longPath.starts_with(kLongUncPrefix)) {
    ordinary = u"\\\\";
    rest = longPath.substr(kLongUncPrefix.size());
  } else {
    rest = longPath.substr(kLongPrefix.size());
  }
  ordinary += rest;
  if (ordinary.find(u'/') != std::u16string::npos) return std::nullopt;
  const PathForm form = FormOf(ordinary);
  const bool drive = form == PathForm::DriveAbsolute && IsLetter(ordinary[0]);
  if (!drive && form != PathForm::Unc) return std::nullopt;
  if (DeviceNamedLast(ordinary)) return std::nullopt;
  // The names after the root; a separator may end the path.
  std::size_t start = drive ? 3 : 2;
  while (start < ordinary.size()) {
    std::size_t end = ordinary.find(u'\\', start);
    if (end == std::u16string::npos) end = ordinary.size();
    const std::u16string_view name = std::u16string_view(ordinary).substr(start, end - start);
    if (name.empty() || name == u"." || name == u".." || name.ends_with(u'.') ||
        name.ends_with(u' ')) {
      return std::nullopt;
    }
    start = end + 1;
  }
  return ordinary;
}

// Whether a name, without its extension, is one the system reads as a
// device, letter case ignored.
bool IsDeviceBase(std::u16string_view base) {
  std::u16string upper(base);
  for (char16_t& c : upper) c = UpperAscii(c);
  constexpr std::array<std::u16string_view, 6> kPlain = {u"CON",    u"PRN",    u"AUX",
                                                         u"NUL",    u"CONIN$", u"CONOUT$"};
  for (std::u16string_view name : kPlain) {
    if (upper == name) return true;
  }
  // COM and LPT with one digit, or the superscript 1, 2 or 3 Windows counts too.
  if (upper.size() != 4 || (!upper.starts_with(u"COM") && !upper.starts_with(u"LPT"))) {
    return false;
  }
  const char16_t digit = upper[3];
  return (digit >= u'0' && digit <= u'9') || digit == u'\u00B9' || digit == u'\u00B2' ||
         digit == u'\u00B3';
}

}  // namespace

PathForm FormOf(std::u16string_view path) {
  const auto at = [&](std::size_t i) { return i < path.size() ? path[i] : u'\0'; };
  if (IsSeparator(at(0))) {
    if (!IsSeparator(at(1))) return PathForm::Rooted;
    if (at(2) != u'.' && at(2) != u'?') return PathForm::Unc;
    if (IsSeparator(at(3))) {
      // Only "\\?\" with backslashes, and something behind it, skips being made full.
      const bool longForm = path.size() > 4 && path.starts_with(kLongPrefix);
      return longForm ? PathForm::Long : PathForm::LocalDevice;
    }
    return path.size() == 3 ? PathForm::RootLocalDevice : PathForm::Unc;
  }
  if (at(0) != u'\0' && at(1) == u':') {
    return IsSeparator(at(2)) ? PathForm::DriveAbsolute : PathForm::DriveRelative;
  }
  return PathForm::Relative;
}

std::optional<std::u16string_view> DeviceNamedLast(std::u16string_view path) {
  std::u16string_view name = path.substr(path.find_last_of(u"\\/") + 1);
  // Windows reads the name before its extension or stream, without the
  // blanks before them ("nul .ini", "nul.", "nul:s").
  name = name.substr(0, name.find_first_of(u".:"));
  while (name.ends_with(u' ')) name.remove_suffix(1);
  if (!IsDeviceBase(name)) return std::nullopt;
  return name;
}

std::size_t FullLength(std::u16string_view path, std::size_t longest, Os* os) {
  if (IsAbsolute(FormOf(path)) && path.size() <= longest) return path.size();
  Os& system = os ? *os : CurrentOs();
  const std::uint32_t reason = system.LastError();
  const std::optional<std::u16string> full = FullPath(path, system);
  system.SetLastError(reason);
  return full ? full->size() : path.size();
}

std::optional<std::u16string> SystemPath(std::u16string_view path, std::size_t longest) {
  const PathForm form = FormOf(path);
  // An empty path names nothing to make full: the call refuses it itself.
  if (form == PathForm::Long || path.empty()) return std::u16string(path);
  if (IsAbsolute(form) && path.size() <= longest) return std::u16string(path);
  std::optional<std::u16string> full = FullPath(path, CurrentOs());
  if (!full) return std::nullopt;
  if (full->size() > longest) return LongFormOf(*full);
  if (path.size() <= longest) return std::u16string(path);
  return full;
}

std::optional<std::u16string> SamePlaceOrdinary(std::u16string_view longPath) {
  std::optional<std::u16string> ordinary = OrdinaryByText(longPath);
  if (!ordinary) {
    SetLastError(win32::kErrorInvalidName);
    return std::nullopt;
  }
  const std::optional<std::u16string> full = FullPath(*ordinary, CurrentOs());
  if (!full) return std::nullopt;
  if (*full != *ordinary) {
    SetLastError(win32::kErrorInvalidName);
    return std::nullopt;
  }
  return ordinary;
}

std::u16string CallerPath(std::u16string answer, std::u16string_view asked) {
  const PathForm form = FormOf(asked);
  if (form == PathForm::Long || FormOf(answer) != PathForm::Long) return answer;
  const std::uint32_t reason = CurrentOs().LastError();
  const std::optional<std::u16string> ordinary = SamePlaceOrdinary(answer);
  SetLastError(reason);
  if (!ordinary) return answer;
  const bool drive = !answer.starts_with(kLongUncPrefix);
  return drive && form == PathForm::LocalDevice
             ? std::u16string(kDevicePrefix) + answer.substr(kLongPrefix.size())
             : *ordinary;
}

std::optional<std::u16string> OrdinaryPath(std::u16string_view path, std::size_t longest) {
  if (FormOf(path) == PathForm::Long) {
    const std::optional<std::u16string> ordinary = OrdinaryByText(path);
    if (ordinary && ordinary->size() > longest) {
      SetLastError(win32::kErrorFilenameExceedsRange);
      return std::nullopt;
    }
    return SamePlaceOrdinary(path);
  }
  const bool takenAsWritten = path.empty() || IsAbsolute(FormOf(path));
  if (takenAsWritten && path.size() <= longest) return std::u16string(path);
  std::optional<std::u16string> full = FullPath(path, CurrentOs());
  if (!full) return std::nullopt;
  if (full->size() > longest) {
    SetLastError(win32::kErrorFilenameExceedsRange);
    return std::nullopt;
  }
  if (path.size() <= longest) return std::u16string(path);
  return full;
}

}  // namespace WIN32API_Library::platform
