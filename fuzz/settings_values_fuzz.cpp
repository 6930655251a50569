// Feeds values of every kind to the settings files' writing and number
// reading and aborts when a stored text does not read back as the value it
// came from: integers and Booleans by a number read, floating-point numbers
// exactly by a text read and by their whole part through a number read, dates
// as their calendar to the second; or when a value's whole number or a text's
// leading number is not the one promised.
#include <fuzzer/FuzzedDataProvider.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <variant>

#include "filekit/date_arithmetic.h"
#include "filekit/settings_values.h"
#include "fuzz/broken_promises.h"
#include "tests/support/printable.h"

namespace WIN32API_Library::filekit {
namespace {

using fuzzing::BrokenPromises;

// What the platform's read buffer holds of a value: 254 bytes.
constexpr std::size_t kReadableLength = 254;

std::u16string TextOf(const Value& v) { return std::visit(TextOfValue{}, v.storage()); }
std::int32_t NumberOf(const Value& v) { return std::visit(NumberOfValue{}, v.storage()); }

// The text as narrow characters, when all of it is ASCII.
std::optional<std::string> AsciiOf(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) {
    if (c >= 0x80) return std::nullopt;
    out += char(c);
  }
  return out;
}

std::string ShowNumber(double d) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", d);
  return text;
}

// The leading whole number of a text, by another road than the library's:
// the digits after the blanks and sign, without their leading zeros, compared
// as a number only when they can fit.
std::int32_t PromisedLeadingNumber(std::u16string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == u' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  std::string digits;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    if (digits.empty() && text[i] == u'0') continue;
    digits += char(text[i]);
  }
  if (digits.size() > 10) return 0;
  const long long magnitude = digits.empty() ? 0 : std::stoll(digits);
  const long long value = negative ? -magnitude : magnitude;
  if (value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max())
    return 0;
  return std::int32_t(value);
}

// The nearest whole number, halves to the even one; 0 outside 32 bits.
std::int32_t PromisedRounding(double d) {
  if (!std::isfinite(d)) return 0;
  const double below = std::floor(d);
  const double rest = d - below;
  const double nearest = rest < 0.5   ? below
                         : rest > 0.5 ? below + 1
                                      : (std::fmod(below, 2.0) == 0 ? below : below + 1);
  if (nearest < -2147483648.0 || nearest > 2147483647.0) return 0;
  return std::int32_t(nearest);
}

// Any integer kind: written in decimal, read back as itself by a number read,
// and its whole number is itself.
template <class Integer>
void CheckInteger(Integer n) {
  BrokenPromises report;
  const Value value(n);
  const std::u16string text = TextOf(value);
  const std::optional<std::string> ascii = AsciiOf(text);
  long long parsed = 0;
  const bool exact =
      ascii && std::from_chars(ascii->data(), ascii->data() + ascii->size(), parsed).ptr ==
                   ascii->data() + ascii->size();
  report.Check(exact && parsed == n, "an integer's text is not its decimal digits");
  report.Check(LeadingWholeNumber(text) == n, "an integer's text does not read back as a number");
  report.Check(NumberOf(value) == n, "an integer's whole number is not itself");
  report.AbortIfAny(
      [&] { return "integer " + std::to_string(n) + " -> " + checks::Printable(text); });
}

// A floating-point number: its text reads back exactly as a text, fits what a
// text read can hold, and reads through a number read as its whole part (as
// the integer of the same value is written, when it is whole); its whole
// number is the number rounded half to even.
void CheckDouble(double d) {
  BrokenPromises report;
  const std::u16string text = TextOf(Value(d));
  const std::optional<std::string> ascii = AsciiOf(text);
  report.Check(ascii.has_value() && text.size() <= kReadableLength,
               "a number's text is not ASCII within the length a text read holds");
  if (ascii) {
    double back = 0;
    const auto [end, error] = std::from_chars(ascii->data(), ascii->data() + ascii->size(), back);
    report.Check(error == std::errc() && end == ascii->data() + ascii->size() &&
                     (std::isnan(d) ? std::isnan(back) : std::memcmp(&back, &d, sizeof d) == 0),
                 "a number's text does not read back as the same number");
    report.Check(ascii->find(',') == std::string::npos, "a number's text holds a comma");
  }
  // A number read finds the whole part of every number of the 32-bit range
  // that is not so close to 0 that its digits would fill the text.
  if (std::isfinite(d) && std::fabs(d) < 2147483648.0 && (d == 0 || std::fabs(d) >= 1e-7)) {
    report.Check(LeadingWholeNumber(text) == std::int32_t(std::trunc(d)),
                 "a number read of a number's text is not its whole part");
    // Negative zero keeps its sign ("-0"), so that a text read gives it back.
    if (d == std::trunc(d) && !(d == 0 && std::signbit(d)))
      report.Check(text == TextOf(Value(std::int32_t(d))),
                   "a whole number is not written as the integer of the same value");
  }
  report.Check(NumberOf(Value(d)) == PromisedRounding(d),
               "a number's whole number is not it rounded half to even");
  report.AbortIfAny([&] { return "double " + ShowNumber(d) + " -> " + checks::Printable(text); });
}

// A date value: written as its calendar to the second, which composes to the
// value rounded to the second; a value that names no date as its number. Its
// whole number is the value rounded half to even.
void CheckDate(double days) {
  BrokenPromises report;
  const Value value(DateValue{days});
  const std::u16string text = TextOf(value);
  const std::optional<platform::SystemTime> calendar = CalendarOfDate(days);
  if (calendar) {
    const std::optional<std::string> ascii = AsciiOf(text);
    platform::SystemTime read;
    int length = 0;
    unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    bool parsed = false;
    if (ascii && ascii->size() == 10) {
      parsed = std::sscanf(ascii->c_str(), "%4u-%2u-%2u%n", &year, &month, &day, &length) == 3 &&
               length == 10;
    } else if (ascii && ascii->size() == 19) {
      parsed = std::sscanf(ascii->c_str(), "%4u-%2u-%2u %2u:%2u:%2u%n", &year, &month, &day, &hour,
                           &minute, &second, &length) == 6 &&
               length == 19 && (hour | minute | second) != 0;
    }
    report.Check(parsed, "a date's text is not YYYY-MM-DD, or YYYY-MM-DD hh:mm:ss with a time");
    read.year = std::uint16_t(year);
    read.month = std::uint16_t(month);
    read.day = std::uint16_t(day);
    read.hour = std::uint16_t(hour);
    read.minute = std::uint16_t(minute);
    read.second = std::uint16_t(second);
    if (parsed) {
      const std::optional<double> back = DateOfCalendar(read);
      report.Check(back.has_value() && back == DateOfCalendar(*calendar),
                   "a date's text does not compose to the value rounded to the second");
    }
  } else {
    report.Check(text == TextOf(Value(days)),
                 "a value that names no date is not written as its number");
  }
  report.Check(NumberOf(value) == PromisedRounding(days),
               "a date's whole number is not its value rounded half to even");
  report.AbortIfAny([&] { return "date " + ShowNumber(days) + " -> " + checks::Printable(text); });
}

// A text: written unchanged; its whole number is its leading whole number.
void CheckText(const std::u16string& text) {
  BrokenPromises report;
  const Value value(text);
  report.Check(TextOf(value) == text, "a text is not written unchanged");
  report.Check(LeadingWholeNumber(text) == PromisedLeadingNumber(text),
               "a text's leading whole number is not the promised one");
  report.Check(NumberOf(value) == LeadingWholeNumber(text),
               "a text's whole number is not its leading whole number");
  report.AbortIfAny([&] { return "text " + checks::Printable(text); });
}

// Bytes: written as their code units, low byte first, an odd last byte alone.
void CheckBytes(const Value::Bytes& bytes) {
  BrokenPromises report;
  const std::u16string text = TextOf(Value(bytes));
  bool units = text.size() == (bytes.size() + 1) / 2;
  for (std::size_t i = 0; units && i < text.size(); ++i) {
    const unsigned high = 2 * i + 1 < bytes.size() ? bytes[2 * i + 1] : 0u;
    units = text[i] == char16_t(bytes[2 * i] | high << 8);
  }
  report.Check(units, "bytes are not written as their code units");
  report.Check(NumberOf(Value(bytes)) == LeadingWholeNumber(text),
               "bytes' whole number is not their text's leading number");
  report.AbortIfAny([&] { return "bytes of " + std::to_string(bytes.size()); });
}

void CheckFixedKinds(bool b) {
  BrokenPromises report;
  const Value truth = Value::Boolean(b);
  report.Check(TextOf(truth) == (b ? u"-1" : u"0"), "a Boolean is not written as -1 or 0");
  report.Check(
      LeadingWholeNumber(TextOf(truth)) == NumberOf(truth) && NumberOf(truth) == (b ? -1 : 0),
      "a Boolean's text does not read back as its number");
  report.Check(TextOf(Value()).empty() && NumberOf(Value()) == 0,
               "the empty value is not the empty text and 0");
  report.AbortIfAny([&] { return std::string(b ? "true" : "false"); });
}

// A floating-point number from anywhere, or from the places where the form of
// its text changes: whole numbers, halves, and a few digits times a power of ten.
double AnyDouble(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: {
      const std::uint64_t bits = in.ConsumeIntegral<std::uint64_t>();
      double d;
      std::memcpy(&d, &bits, sizeof d);
      return d;
    }
    case 1:
      return double(in.ConsumeIntegral<std::int32_t>());
    case 2:
      return double(in.ConsumeIntegral<std::int32_t>()) + 0.5;
    default:
      return double(in.ConsumeIntegralInRange<int>(-9999, 9999)) *
             std::pow(10.0, in.ConsumeIntegralInRange<int>(-30, 30));
  }
}

// A date value from anywhere, or a second of a day near the range's ends and
// near day 0, nudged by a step of the floating-point grid.
double AnyDate(FuzzedDataProvider& in) {
  if (in.ConsumeBool()) return AnyDouble(in);
  const std::int64_t days[] = {kFirstDayNumber, -1, kLastDayNumber};
  const std::int64_t day =
      days[in.ConsumeIntegralInRange<int>(0, 2)] + in.ConsumeIntegralInRange<int>(-2, 2);
  const double seconds = double(in.ConsumeIntegralInRange<int>(0, 86400)) / 86400.0;
  const double date = day < 0 ? double(day) - seconds : double(day) + seconds;
  const int nudge = in.ConsumeIntegralInRange<int>(-1, 1);
  return nudge == 0 ? date : std::nextafter(date, nudge * HUGE_VAL);
}

std::u16string AnyText(FuzzedDataProvider& in) {
  static constexpr char16_t kAlphabet[] = u" -+0123456789a.e\t\0\uff11";
  std::u16string s(in.ConsumeIntegralInRange<std::size_t>(0, 24), u' ');
  for (char16_t& c : s)
    c = kAlphabet[in.ConsumeIntegralInRange<std::size_t>(0, sizeof kAlphabet / 2 - 2)];
  return s;
}

}  // namespace
}  // namespace WIN32API_Library::filekit

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  using namespace WIN32API_Library;
  using namespace WIN32API_Library::filekit;
  FuzzedDataProvider in(data, size);
  switch (in.ConsumeIntegralInRange<int>(0, 7)) {
    case 0:
      CheckInteger(in.ConsumeIntegral<std::int32_t>());
      break;
    case 1:
      CheckInteger(in.ConsumeIntegral<std::int16_t>());
      break;
    case 2:
      CheckInteger(in.ConsumeIntegral<std::uint8_t>());
      break;
    case 3:
      CheckDouble(AnyDouble(in));
      break;
    case 4:
      CheckDate(AnyDate(in));
      break;
    case 5:
      CheckText(AnyText(in));
      break;
    case 6:
      CheckBytes(in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 16)));
      break;
    case 7:
      CheckFixedKinds(in.ConsumeBool());
      break;
  }
  return 0;
}
