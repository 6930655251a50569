#include "WIN32API_Library/special_folders.h"
#include "platform/allocation_failure.h"

#include <cstdint>
#include <optional>
#include <string_view>

#include "WIN32API_Library/existing_path.h"
#include "pathkit/resolver_handover.h"
#include "platform/os.h"
#include "platform/win32_values.h"

namespace WIN32API_Library {
namespace {

constexpr std::size_t kPathBufferSize = 260;

struct FolderName {
  std::u16string_view name;  // as compared: English upper-cased, Japanese exact
  std::int16_t number;       // the shell's CSIDL value
};

// Tried from top to bottom; no name occurs twice.
constexpr FolderName kFolderNames[] = {
    {u"DESKTOP", 0},
    {u"デスクトップ", 0},
    {u"PERSONAL", 5},
    {u"MYDOCUMENTS", 5},
    {u"マイ ドキュメント", 5},
    {u"DRIVES", 17},
    {u"MYCOMPUTER", 17},
    {u"マイ コンピュータ", 17},
    {u"NETWORK", 19},  // the number of NETHOOD, not 18
    {u"MYNETWORK", 19},
    {u"マイ ネットワーク", 19},
    {u"CONTROLS", 3},
    {u"CONTROLPANEL", 3},
    {u"コントロール パネル", 3},
    {u"BITBUCKET", 10},
    {u"RECYCLEBIN", 10},
    {u"ごみ箱", 10},
    {u"PROGRAMS", 2},
    {u"プログラム", 2},
    {u"FAVORITES", 6},
    {u"お気に入り", 6},
    {u"STARTUP", 7},
    {u"スタートアップ", 7},
    {u"RECENT", 8},
    {u"最近使ったファイル", 8},
    {u"SENDTO", 9},
    {u"送る", 9},
    {u"STARTMENU", 11},
    {u"スタート メニュー", 11},
    {u"DESKTOPDIRECTORY", 16},
    {u"NETHOOD", 19},
    {u"FONTS", 20},
    {u"フォント", 20},
    {u"TEMPLATES", 21},
    {u"COMMON_STARTMENU", 22},
    {u"COMMON_PROGRAMS", 23},
    {u"COMMON_STARTUP", 24},
    {u"COMMON_DESKTOPDIRECTORY", 25},
    {u"APPDATA", 26},
};

// Only the Latin letters have a case that matters here: every English name is
// ASCII, and the Japanese names are compared exactly.
std::u16string UpperAscii(std::u16string_view s) {
  std::u16string out(s);
  for (char16_t& c : out)
    if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
  return out;
}

std::optional<std::int16_t> FolderNumberOf(std::u16string_view head) {
  const std::u16string upper = UpperAscii(head);
  for (const FolderName& row : kFolderNames)
    if (row.name == upper) return row.number;
  return std::nullopt;
}

// The folder's path as the shell reports it, under its real name; empty when
// the shell fails or leaves no NUL in the buffer (nothing past the buffer is
// read).
std::u16string ShellFolderPath(WindowHandle windowHandle, int number) {
  std::u16string buffer(kPathBufferSize, u'\0');
  if (!platform::CurrentOs().SHGetSpecialFolderPathW(windowHandle, buffer.data(), number, false))
    return {};
  const auto end = buffer.find(u'\0');
  if (end == std::u16string::npos) {
    platform::SetLastError(platform::win32::kErrorInsufficientBuffer);
    return {};
  }
  buffer.resize(end);
  return buffer;
}

// The folder's path joined with `rest` by one separator. A folder the resolver
// does not find gives the empty text, rest or no rest: the rest alone would be
// a relative path that names some other place.
std::u16string FolderWithRest(WindowHandle windowHandle, int number, std::u16string_view rest) {
  const std::u16string folder = ShellFolderPath(windowHandle, number);
  if (folder.empty()) return {};
  // With a rest that begins with "\" the folder loses its trailing separator,
  // otherwise it keeps one, so that the two join with exactly one.
  const bool keep = rest.empty() || rest.front() != u'\\';
  std::u16string path = GetExistingPath(folder, keep, 0);
  if (path.empty()) return {};
  path += rest;
  return path;
}

std::u16string SpecialFolderOfText(WindowHandle windowHandle, const std::u16string& text) {
  // Only "\" divides the name from the rest; a "/" stays inside the name.
  const auto divide = text.find(u'\\');
  const std::u16string_view whole(text);
  const std::u16string_view head = whole.substr(0, divide);
  const std::u16string_view rest =
      divide == std::u16string::npos ? std::u16string_view() : whole.substr(divide + 1);
  if (const auto number = FolderNumberOf(head)) return FolderWithRest(windowHandle, *number, rest);
  return text;
}

}  // namespace

std::u16string GetSpecialFolder(WindowHandle windowHandle, const Value& folder) {
  return platform::AtEdge(std::u16string(), [&]() -> std::u16string {
    if (const std::u16string* text = folder.Text()) return SpecialFolderOfText(windowHandle, *text);
    if (folder.IsInteger()) return FolderWithRest(windowHandle, folder.Integer(), {});
    platform::SetLastError(platform::win32::kErrorInvalidParameter);
    return {};
  });
}

namespace detail {

std::u16string ReadSpecialFolderName(platform::WindowHandle windowHandle, std::u16string_view s) {
  return GetSpecialFolder(windowHandle, Value(s));
}

}  // namespace detail
}  // namespace WIN32API_Library
