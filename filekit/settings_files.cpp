#include "WIN32API_Library/settings_files.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <span>

#include "WIN32API_Library/existing_path.h"
#include "WIN32API_Library/path_parts.h"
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

// Days since 30 December 1899 as a calendar date (proleptic Gregorian).
void CivilFromDays(std::int64_t days, std::int64_t& year, int& month, int& day) {
  // Shifted to days since 1 March 0000, in 400-year eras.
  const std::int64_t z = days + 693899;  // 30 December 1899 is day 693899 of that count
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t dayOfEra = z - era * 146097;
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  day = int(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  month = int(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

// A date as YYYY-MM-DD, with " hh:mm:ss" when it has a time of day. As in the
// date values' own convention, the fraction is the time of day whatever the
// sign of the whole part.
std::u16string DateText(double days) {
  if (!std::isfinite(days) || std::fabs(days) > 1e9) return DecimalText(days);
  double whole = std::trunc(days);
  std::int64_t seconds = std::llround(std::fabs(days - whole) * 86400.0);
  if (seconds == 86400) {  // rounded up to the next midnight: the next calendar day
    seconds = 0;
    whole += 1;
  }
  std::int64_t year = 0;
  int month = 0, day = 0;
  CivilFromDays(std::int64_t(whole), year, month, day);
  char out[64];
  int n = std::snprintf(out, sizeof out, "%04lld-%02d-%02d", static_cast<long long>(year), month,
                        day);
  if (seconds != 0)
    n += std::snprintf(out + n, sizeof out - std::size_t(n), " %02d:%02d:%02d",
                       int(seconds / 3600), int(seconds / 60 % 60), int(seconds % 60));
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
  CurrentOs().GetPrivateProfileStringA(ansiSection.c_str(), ansiKey.c_str(), fallbackText.c_str(),
                                       buffer.data(), kReadBufferSize, file.c_str());
  buffer.resize(std::min(buffer.find('\0'), buffer.size()));
  return platform::FromAnsi(buffer);
}

}  // namespace WIN32API_Library
