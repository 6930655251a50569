#include "platform/long_paths.h"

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

// The full path as `os` makes an ordinary one; none when it cannot. Its reason
// of failure is left as it was: a path the system cannot make full is the
// call's to judge.
std::optional<std::u16string> FullPath(std::u16string_view path, Os& os) {
  const std::u16string own(path);
  const std::uint32_t reason = os.LastError();
  SizedCallResult result =
      CallWithRoom(std::uint32_t(own.size() + 1), [&](char16_t* buffer, std::uint32_t size) {
        return os.GetFullPathNameW(own.c_str(), buffer, size);
      });
  os.SetLastError(reason);
  if (!result.Fitted()) return std::nullopt;
  result.buffer.resize(result.answer);
  return std::move(result.buffer);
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

// A path in the long form whose ordinary form names the same place: a drive
// or UNC path in which nothing would be read otherwise when made full (no
// "/", no "." or ".." and no name ending in "." or " ").
std::optional<std::u16string> SamePlaceOrdinary(std::u16string_view longPath) {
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
  if (form != PathForm::DriveAbsolute && form != PathForm::Unc) return std::nullopt;
  std::size_t start = form == PathForm::Unc ? 2 : 3;
  while (start <= ordinary.size()) {
    std::size_t end = ordinary.find(u'\\', start);
    if (end == std::u16string::npos) end = ordinary.size();
    const std::u16string_view name = std::u16string_view(ordinary).substr(start, end - start);
    if (name == u"." || name == u".." || name.ends_with(u'.') || name.ends_with(u' ')) {
      return std::nullopt;
    }
    start = end + 1;
  }
  return ordinary;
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

std::size_t FullLength(std::u16string_view path, std::size_t longest, Os* os) {
  if (IsAbsolute(FormOf(path)) && path.size() <= longest) return path.size();
  const std::optional<std::u16string> full = FullPath(path, os ? *os : CurrentOs());
  return full ? full->size() : path.size();
}

std::u16string SystemPath(std::u16string_view path, std::size_t longest) {
  const PathForm form = FormOf(path);
  if (form == PathForm::Long) return std::u16string(path);
  if (IsAbsolute(form) && path.size() <= longest) return std::u16string(path);
  const std::optional<std::u16string> full = FullPath(path, CurrentOs());
  if (!full || full->size() <= longest) return std::u16string(path);
  return LongFormOf(*full);
}

std::u16string CallerPath(std::u16string answer, std::u16string_view asked) {
  const PathForm form = FormOf(asked);
  if (form == PathForm::Long) return answer;
  const std::u16string_view a(answer);
  if (a.starts_with(kLongUncPrefix)) return u"\\\\" + answer.substr(kLongUncPrefix.size());
  if (a.starts_with(kLongPrefix)) {
    const std::u16string rest = answer.substr(kLongPrefix.size());
    return form == PathForm::LocalDevice ? std::u16string(kDevicePrefix) + rest : rest;
  }
  return answer;
}

std::optional<std::u16string> OrdinaryPath(std::u16string_view path, std::size_t longest) {
  if (FormOf(path) == PathForm::Long) {
    const std::optional<std::u16string> ordinary = SamePlaceOrdinary(path);
    if (ordinary && ordinary->size() <= longest) return ordinary;
    if (path.size() <= longest) return std::u16string(path);  // the call judges it
  } else if (FullLength(path, longest) <= longest) {
    return std::u16string(path);
  }
  SetLastError(win32::kErrorFilenameExceedsRange);
  return std::nullopt;
}

}  // namespace WIN32API_Library::platform
