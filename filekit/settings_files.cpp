#include "WIN32API_Library/settings_files.h"

#include <algorithm>

#include "WIN32API_Library/path_parts.h"
#include "filekit/settings_values.h"
#include "pathkit/program_folder.h"
#include "platform/os.h"

namespace WIN32API_Library {
namespace {

using platform::CurrentOs;
using platform::ToAnsi;

// The platform fills it with at most 254 bytes of value and a NUL.
constexpr std::uint32_t kReadBufferSize = 255;

using filekit::NumberOfValue;
using filekit::TextOfValue;

// A name without a drive or server root is a name in the program's folder.
std::string ResolvedFileName(std::u16string_view fileName) {
  if (!SplitPath(fileName).RootName.empty()) return ToAnsi(fileName);
  return ToAnsi(detail::ProgramFolder() + u"\\" + std::u16string(fileName));
}

}  // namespace

std::int32_t WriteIniValue(std::u16string_view fileName, std::u16string_view section,
                           std::u16string_view key, const Value& value) {
  if (fileName.empty()) return 0;
  const std::string file = ResolvedFileName(fileName);
  const std::string text = ToAnsi(std::visit(TextOfValue{}, value.storage()));
  return CurrentOs().WritePrivateProfileStringA(ToAnsi(section).c_str(), ToAnsi(key).c_str(),
                                                text.c_str(), file.c_str())
             ? 1
             : 0;
}

std::variant<std::int32_t, std::u16string> ReadIniValue(std::u16string_view fileName,
                                                         std::u16string_view section,
                                                         std::u16string_view key,
                                                         const Value& fallback, bool asNumber) {
  const std::string file = ResolvedFileName(fileName);
  const std::string ansiSection = ToAnsi(section);
  const std::string ansiKey = ToAnsi(key);
  if (asNumber) {
    const std::int32_t number = std::visit(NumberOfValue{}, fallback.storage());
    return std::int32_t(
        CurrentOs().GetPrivateProfileIntA(ansiSection.c_str(), ansiKey.c_str(), number, file.c_str()));
  }
  const std::string fallbackText = ToAnsi(std::visit(TextOfValue{}, fallback.storage()));
  std::string buffer(kReadBufferSize, '\0');
  const std::uint32_t copied = CurrentOs().GetPrivateProfileStringA(
      ansiSection.c_str(), ansiKey.c_str(), fallbackText.c_str(), buffer.data(), kReadBufferSize,
      file.c_str());
  buffer.resize(std::min({std::size_t(copied), buffer.find('\0'), buffer.size()}));
  return platform::FromAnsi(buffer);
}

}  // namespace WIN32API_Library
