/*
 * Turns a settings value into the text a write stores and into the 32-bit number a number read
 * falls back to. TextOfValue and NumberOfValue are visitors over a value's storage. Floating-point
 * and date cases go through DecimalText, DateText and RoundedToInt32, and text cases through
 * LeadingWholeNumber. Bytes reach their number by way of their text, so both visitors read them
 * alike.
 */
#include "filekit/settings_values.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <span>

#include "WIN32API_Library/existing_path.h"
#include "filekit/date_arithmetic.h"

namespace WIN32API_Library::filekit {
namespace {

// Each char becomes one code unit as it stands, which is exact for the ASCII digits, signs and
// separators every caller here passes.
std::u16string Ascii(std::string_view s) { return std::u16string(s.begin(), s.end()); }

}  // namespace

std::u16string DecimalText(double number) {
  // The shortest form alone would take an exponent wherever it saves a
  // character (1e+07 for ten million, 1e-04), and a number read of such a
  // text finds the digits before the "e". Plain digits are kept to the
  // magnitudes where they stay short enough for a text read to hold.
  const double magnitude = std::fabs(number);
  // For example, 1e7 gives "10000000", while 1e21 gives "1e+21" and 5e-8 gives "5e-08".
  const bool plain = magnitude >= 1e-7 && magnitude < 1e21;
  char digits[64];
  const auto end =
      plain ? std::to_chars(digits, digits + sizeof digits, number, std::chars_format::fixed).ptr
            : std::to_chars(digits, digits + sizeof digits, number).ptr;
  return Ascii(std::string_view(digits, std::size_t(end - digits)));
}

std::u16string DateText(double days) {
  const std::optional<platform::SystemTime> date = CalendarOfDate(days);
  if (!date) return DecimalText(days);
  char out[32];
  // The year is padded to four digits, so year 100 is written "0100".
  int n = std::snprintf(out, sizeof out, "%04d-%02d-%02d", date->year, date->month, date->day);
  // A time of exactly midnight leaves the date alone. The second snprintf appends at out+n, in the
  // space that remains.
  if (date->hour != 0 || date->minute != 0 || date->second != 0)
    n += std::snprintf(out + n, sizeof out - std::size_t(n), " %02d:%02d:%02d", date->hour,
                       date->minute, date->second);
  return Ascii(std::string_view(out, std::size_t(n)));
}

std::u16string TextOfValue::operator()(std::monostate) const { return {}; }
std::u16string TextOfValue::operator()(const std::u16string& text) const { return text; }
std::u16string TextOfValue::operator()(std::int32_t n) const { return Ascii(std::to_string(n)); }
std::u16string TextOfValue::operator()(std::int16_t n) const { return Ascii(std::to_string(n)); }
std::u16string TextOfValue::operator()(std::uint8_t n) const { return Ascii(std::to_string(n)); }
std::u16string TextOfValue::operator()(double n) const { return DecimalText(n); }
// True is -1, the same as NumberOfValue gives, so a Boolean written and then read as a number
// comes back unchanged.
std::u16string TextOfValue::operator()(bool b) const { return b ? u"-1" : u"0"; }
std::u16string TextOfValue::operator()(DateValue d) const { return DateText(d.days); }
std::u16string TextOfValue::operator()(const Value::Bytes& bytes) const {
  return BufferToText(std::span<const std::uint8_t>(bytes));
}

std::int32_t LeadingWholeNumber(std::u16string_view text) {
  // Only spaces are skipped, not tabs. An empty or all-space text gives 0.
  std::size_t i = text.find_first_not_of(u' ');
  if (i == std::u16string_view::npos) return 0;
  const bool negative = text[i] == u'-';
  if (text[i] == u'-' || text[i] == u'+') ++i;
  std::int64_t magnitude = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    magnitude = magnitude * 10 + (text[i] - u'0');
    // Stopping once the magnitude passes 2^31 keeps the int64 from overflowing on a long run of
    // digits, and still lets -2147483648 through.
    if (magnitude > std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1) return 0;
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  // "2147483648" passes the loop but is refused here. "12abc" gives 12, and a lone "-" gives 0.
  if (value > std::numeric_limits<std::int32_t>::max()) return 0;
  return std::int32_t(value);
}

std::int32_t RoundedToInt32(double number) {
  if (!std::isfinite(number)) return 0;
  const double rounded = std::nearbyint(number);
  // The bounds are checked after rounding, so 2147483647.4 gives 2147483647 and 2147483647.6 gives
  // 0.
  if (rounded < double(std::numeric_limits<std::int32_t>::min()) ||
      rounded > double(std::numeric_limits<std::int32_t>::max()))
    return 0;
  return std::int32_t(rounded);
}

std::int32_t NumberOfValue::operator()(std::monostate) const { return 0; }
std::int32_t NumberOfValue::operator()(const std::u16string& text) const {
  return LeadingWholeNumber(text);
}
std::int32_t NumberOfValue::operator()(std::int32_t n) const { return n; }
std::int32_t NumberOfValue::operator()(std::int16_t n) const { return n; }
std::int32_t NumberOfValue::operator()(std::uint8_t n) const { return n; }
std::int32_t NumberOfValue::operator()(double n) const { return RoundedToInt32(n); }
std::int32_t NumberOfValue::operator()(bool b) const { return b ? -1 : 0; }
std::int32_t NumberOfValue::operator()(DateValue d) const { return RoundedToInt32(d.days); }
std::int32_t NumberOfValue::operator()(const Value::Bytes& bytes) const {
  // Bytes take the leading number of the code units their text form gives.
  return LeadingWholeNumber(TextOfValue{}(bytes));
}

}  // namespace WIN32API_Library::filekit
