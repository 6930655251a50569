#include "WIN32API_Library/settings_files.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <span>

#include "WIN32API_Library/existing_path.h"
#include "WIN32API_Library/path_parts.h"
#include "filekit/date_arithmetic.h"
#include "pathkit/program_folder.h"
#include "platform/os.h"

namespace WIN32API_Library {
namespace {

using platform::CurrentOs;
using platform::ToAnsi;

// The platform fills it with at most 254 bytes of value and a NUL.
constexpr std::uint32_t kReadBufferSize = 255;

std::u16string Ascii(std::string_view s) { return std::u16string(s.begin(), s.end()); }

std::u16string DecimalText(double number) {
  char digits[64];
  const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  return Ascii(std::string_view(digits, std::size_t(end - digits)));
}

// A date as YYYY-MM-DD, with " hh:mm:ss" when it has a time of day, read as
// every date value is read (the fraction is the time of day whatever the sign
// of the whole part); a value that names no date is written as a number.
std::u16string DateText(double days) {
  const std::optional<platform::SystemTime> date = filekit::CalendarOfDate(days);
  if (!date) return DecimalText(days);
  char out[32];
  int n = std::snprintf(out, sizeof out, "%04d-%02d-%02d", date->year, date->month, date->day);
  if (date->hour != 0 || date->minute != 0 || date->second != 0)
    n += std::snprintf(out + n, sizeof out - std::size_t(n), " %02d:%02d:%02d", date->hour,
                       date->minute, date->second);
  return Ascii(std::string_view(out, std::size_t(n)));
}

struct TextOfValue {
  std::u16string operator()(std::monostate) const { return {}; }
  std::u16string operator()(const std::u16string& text) const { return text; }
  std::u16string operator()(std::int32_t n) const { return Ascii(std::to_string(n)); }
  std::u16string operator()(std::int16_t n) const { return Ascii(std::to_string(n)); }
  std::u16string operator()(std::uint8_t n) const { return Ascii(std::to_string(n)); }
  std::u16string operator()(double n) const { return DecimalText(n); }
  std::u16string operator()(bool b) const { return b ? u"-1" : u"0"; }
  std::u16string operator()(DateValue d) const { return DateText(d.days); }
  std::u16string operator()(const Value::Bytes& bytes) const {
    return BufferToText(std::span<const std::uint8_t>(bytes));
  }
};

// The leading whole number of a text, read as the platform reads a stored
// value: blanks, an optional sign, decimal digits up to the first other
// character. 0 when there is none or it does not fit 32 bits.
std::int32_t LeadingWholeNumber(std::u16string_view text) {
  std::size_t i = text.find_first_not_of(u' ');
  if (i == std::u16string_view::npos) return 0;
  const bool negative = text[i] == u'-';
  if (text[i] == u'-' || text[i] == u'+') ++i;
  std::int64_t magnitude = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    magnitude = magnitude * 10 + (text[i] - u'0');
    if (magnitude > std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1) return 0;
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value > std::numeric_limits<std::int32_t>::max()) return 0;
  return std::int32_t(value);
}

// Rounded half to even, as whole-number conversions of such values do; 0 when
// out of range.
std::int32_t RoundedToInt32(double number) {
  if (!std::isfinite(number)) return 0;
  const double rounded = std::nearbyint(number);
  if (rounded < double(std::numeric_limits<std::int32_t>::min()) ||
      rounded > double(std::numeric_limits<std::int32_t>::max()))
    return 0;
  return std::int32_t(rounded);
}

struct NumberOfValue {
  std::int32_t operator()(std::monostate) const { return 0; }
  std::int32_t operator()(const std::u16string& text) const { return LeadingWholeNumber(text); }
  std::int32_t operator()(std::int32_t n) const { return n; }
  std::int32_t operator()(std::int16_t n) const { return n; }
  std::int32_t operator()(std::uint8_t n) const { return n; }
  std::int32_t operator()(double n) const { return RoundedToInt32(n); }
  std::int32_t operator()(bool b) const { return b ? -1 : 0; }
  std::int32_t operator()(DateValue d) const { return RoundedToInt32(d.days); }
  std::int32_t operator()(const Value::Bytes& bytes) const {
    return LeadingWholeNumber(TextOfValue{}(bytes));
  }
};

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
  CurrentOs().GetPrivateProfileStringA(section.c_str(), key.c_str(), fallback.c_str(),
                                       buffer.data(), kReadBufferSize, file.c_str());
  buffer.resize(std::min(buffer.find('\0'), buffer.size()));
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
