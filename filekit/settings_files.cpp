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
// None when the code page cannot spell it.
std::optional<std::string> ResolvedFileName(std::u16string_view fileName) {
  if (!SplitPath(fileName).RootName.empty()) return ToAnsi(fileName);
  return ToAnsi(detail::ProgramFolder() + u"\\" + std::u16string(fileName));
}

// The key's value as the platform reads it with `fallback` as its default:
// the bytes up to the first NUL.
std::string ProfileString(const std::string& file, const std::string& section,
                          const std::string& key, const std::string& fallback) {
  std::string buffer(kReadBufferSize, '\0');
  const std::uint32_t copied = CurrentOs().GetPrivateProfileStringA(
      section.c_str(), key.c_str(), fallback.c_str(), buffer.data(), kReadBufferSize, file.c_str());
  buffer.resize(std::min({std::size_t(copied), buffer.find('\0'), buffer.size()}));
  return buffer;
}

// The key's value, or `fallback` when the key is missing. A default the code
// page cannot spell is not handed over with substitutes: two different
// defaults that it can spell come back as they are only when the key is
// missing. A value that is no text in the code page reads as missing.
std::u16string ProfileText(const std::string& file, const std::string& section,
                           const std::string& key, const std::u16string& fallback) {
  if (const std::optional<std::string> ansiFallback = ToAnsi(fallback)) {
    return platform::FromAnsi(ProfileString(file, section, key, *ansiFallback)).value_or(fallback);
  }
  const std::string value = ProfileString(file, section, key, "");
  if (value.empty() && !ProfileString(file, section, key, "0").empty()) return fallback;
  return platform::FromAnsi(value).value_or(fallback);
}

}  // namespace

// No name and no value is ever handed to the platform as another one: a file
// name, section, key or value that the code page cannot spell writes nothing
// (0), and reads as a missing key (the default).
std::int32_t WriteIniValue(std::u16string_view fileName, std::u16string_view section,
                           std::u16string_view key, const Value& value) {
  if (fileName.empty()) return 0;
  const std::optional<std::string> file = ResolvedFileName(fileName);
  const std::optional<std::string> ansiSection = ToAnsi(section);
  const std::optional<std::string> ansiKey = ToAnsi(key);
  const std::optional<std::string> text = ToAnsi(std::visit(TextOfValue{}, value.storage()));
  if (!file || !ansiSection || !ansiKey || !text) return 0;
  return CurrentOs().WritePrivateProfileStringA(ansiSection->c_str(), ansiKey->c_str(),
                                                text->c_str(), file->c_str())
             ? 1
             : 0;
}

std::variant<std::int32_t, std::u16string> ReadIniValue(std::u16string_view fileName,
                                                         std::u16string_view section,
                                                         std::u16string_view key,
                                                         const Value& fallback, bool asNumber) {
  const std::optional<std::string> file = ResolvedFileName(fileName);
  const std::optional<std::string> ansiSection = ToAnsi(section);
  const std::optional<std::string> ansiKey = ToAnsi(key);
  const bool readable = file && ansiSection && ansiKey;
  if (asNumber) {
    const std::int32_t number = std::visit(NumberOfValue{}, fallback.storage());
    if (!readable) return number;
    return std::int32_t(CurrentOs().GetPrivateProfileIntA(ansiSection->c_str(), ansiKey->c_str(),
                                                          number, file->c_str()));
  }
  const std::u16string fallbackText = std::visit(TextOfValue{}, fallback.storage());
  if (!readable) return fallbackText;
  return ProfileText(*file, *ansiSection, *ansiKey, fallbackText);
}

}  // namespace WIN32API_Library
