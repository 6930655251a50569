#include "filekit/date_arithmetic.h"

#include <cmath>

namespace WIN32API_Library::filekit {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr double kSecondsPerDayValue = 86400.0;
// Day number of 1 March of year 0, the start of the 400-year cycles below:
// counting from March puts the leap day at the end of each counted year.
constexpr std::int64_t kDayNumberOfMarch0 = -693899;
constexpr std::int64_t kDaysPer400Years = 146097;

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Floor division, for counts before year 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

}  // namespace

std::int64_t DayNumberOf(const CalendarDay& date) {
  // Years counted from March: January and February belong to the year before.
  const std::int64_t year = std::int64_t(date.year) - (date.month <= 2 ? 1 : 0);
  const std::int64_t era = FloorDiv(year, 400);
  const std::int64_t yearOfEra = year - era * 400;                        // 0-399
  const std::int64_t monthFromMarch = date.month > 2 ? date.month - 3 : date.month + 9;  // 0-11
  const std::int64_t dayOfYear = (153 * monthFromMarch + 2) / 5 + date.day - 1;          // 0-365
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return kDayNumberOfMarch0 + era * kDaysPer400Years + dayOfEra;
}

CalendarDay CalendarDayOf(std::int64_t dayNumber) {
  const std::int64_t fromMarch0 = dayNumber - kDayNumberOfMarch0;
  const std::int64_t era = FloorDiv(fromMarch0, kDaysPer400Years);
  const std::int64_t dayOfEra = fromMarch0 - era * kDaysPer400Years;  // 0-146096
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;  // 0-399
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;  // 0-11
  const std::int64_t day = dayOfYear - (153 * monthFromMarch + 2) / 5 + 1;
  const std::int64_t month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
  const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  return {static_cast<int>(year), static_cast<int>(month), static_cast<int>(day)};
}

int WeekdayOf(std::int64_t dayNumber) {
  // Day 0 was a Saturday (6).
  return static_cast<int>((dayNumber % 7 + 7 + 6) % 7);
}

std::optional<platform::SystemTime> CalendarOfDate(double date) {
  // Bounds checked before any conversion to an integer, with a day to spare
  // on either side for the reading of negative values and the rounding.
  if (!(date > double(kFirstDayNumber - 2) && date < double(kLastDayNumber + 2))) {
    return std::nullopt;
  }
  const double whole = std::trunc(date);
  const double fraction = std::fabs(date - whole);  // exact in floating point
  std::int64_t dayNumber = static_cast<std::int64_t>(whole);
  std::int64_t seconds = std::llround(fraction * kSecondsPerDayValue);
  if (seconds == kSecondsPerDay) {  // rounded up to the next midnight
    ++dayNumber;
    seconds = 0;
  }
  if (dayNumber < kFirstDayNumber || dayNumber > kLastDayNumber) return std::nullopt;

  const CalendarDay day = CalendarDayOf(dayNumber);
  platform::SystemTime calendar;
  calendar.year = static_cast<std::uint16_t>(day.year);
  calendar.month = static_cast<std::uint16_t>(day.month);
  calendar.dayOfWeek = static_cast<std::uint16_t>(WeekdayOf(dayNumber));
  calendar.day = static_cast<std::uint16_t>(day.day);
  calendar.hour = static_cast<std::uint16_t>(seconds / 3600);
  calendar.minute = static_cast<std::uint16_t>(seconds / 60 % 60);
  calendar.second = static_cast<std::uint16_t>(seconds % 60);
  calendar.milliseconds = 0;
  return calendar;
}

std::optional<double> DateOfCalendar(const platform::SystemTime& calendar) {
  const int year = calendar.year;
  const int month = calendar.month;
  if (year < 100 || year > 9999 || month < 1 || month > 12) return std::nullopt;
  if (calendar.day < 1 || calendar.day > DaysInMonth(year, month)) return std::nullopt;
  if (calendar.hour > 23 || calendar.minute > 59 || calendar.second > 59) return std::nullopt;

  const std::int64_t dayNumber = DayNumberOf({year, month, calendar.day});
  const std::int64_t seconds = calendar.hour * 3600 + calendar.minute * 60 + calendar.second;
  const double timeOfDay = double(seconds) / kSecondsPerDayValue;
  // Before day 0 the time is read forward from the day's midnight while the
  // whole part counts backwards: the moment is the day number minus the time.
  return dayNumber < 0 ? double(dayNumber) - timeOfDay : double(dayNumber) + timeOfDay;
}

}  // namespace WIN32API_Library::filekit
