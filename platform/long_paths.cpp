#include "platform/long_paths.h"

#include "platform/os.h"
#include "platform/win32_values.h"

namespace WIN32API_Library::platform {
namespace {

constexpr std::u16string_view kLongPrefix = u"\\\\?\\";
constexpr std::u16string_view kLongUncPrefix = u"\\\\?\\UNC\\";

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// \\?\ and \\.\ (either separator): already a form the system takes as written.
bool IsDeviceForm(std::u16string_view path) {
  return path.size() >= 4 && IsSeparator(path[0]) && IsSeparator(path[1]) &&
         (path[2] == u'?' || path[2] == u'.') && IsSeparator(path[3]);
}

bool IsDriveAbsolute(std::u16string_view path) {
  return path.size() >= 3 && path[1] == u':' && IsSeparator(path[2]);
}

bool IsUnc(std::u16string_view path) {
  return path.size() >= 3 && IsSeparator(path[0]) && IsSeparator(path[1]) && !IsDeviceForm(path);
}

// The full path as the system makes an ordinary one; "" when it cannot.
std::u16string FullPath(std::u16string_view path) {
  const std::u16string own(path);
  std::u16string buffer(own.size() + 1, u'\0');
  for (int tries = 0; tries < 2; ++tries) {
    const std::uint32_t n =
        CurrentOs().GetFullPathNameW(own.c_str(), buffer.data(), std::uint32_t(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) {
      buffer.resize(n);
      return buffer;
    }
    buffer.assign(n, u'\0');  // the size it needs, its NUL included
  }
  return {};
}

}  // namespace

bool IsOverlong(std::u16string_view path) {
  return path.size() > kLongestOrdinaryPath || IsDeviceForm(path);
}

bool RefusedAsOverlong(std::u16string_view path) {
  if (!IsOverlong(path)) return false;
  SetLastError(win32::kErrorFilenameExceedsRange);
  return true;
}

std::u16string SystemPath(std::u16string_view path, std::size_t longest) {
  const bool absolute = IsDriveAbsolute(path) || IsUnc(path);
  if (path.size() <= longest || !absolute) return std::u16string(path);
  const std::u16string full = FullPath(path);
  if (full.empty()) return std::u16string(path);  // the call says what is wrong
  if (IsDriveAbsolute(full)) return std::u16string(kLongPrefix) + full;
  if (IsUnc(full)) return std::u16string(kLongUncPrefix) + full.substr(2);
  return full;
}

std::u16string CallerPath(std::u16string answer, std::u16string_view asked) {
  if (IsDeviceForm(asked)) return answer;
  const std::u16string_view a(answer);
  if (a.starts_with(kLongUncPrefix)) return u"\\\\" + answer.substr(kLongUncPrefix.size());
  if (a.starts_with(kLongPrefix)) return answer.substr(kLongPrefix.size());
  return answer;
}

}  // namespace WIN32API_Library::platform
