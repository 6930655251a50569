// The calendar arithmetic of date values, with no platform call: day numbers
// both ways, the weekday, and the split of a date value into a calendar record
// and back.
//
// A date value counts days from 30 December 1899 (day 0) in the proleptic
// Gregorian calendar; its fraction is the time of day. Before day 0 the whole
// part is negative and the fraction still reads forward from that day's
// midnight: -1.25 is 29 December 1899, 06:00. The range is 1 January 100 to
// 31 December 9999.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/records.h"

namespace WIN32API_Library::filekit {

// Day numbers of the first and the last day a date value can name.
inline constexpr std::int64_t kFirstDayNumber = -657434;  // 1 January 100
inline constexpr std::int64_t kLastDayNumber = 2958465;   // 31 December 9999

struct CalendarDay {
  int year = 0;
  int month = 0;  // 1-12
  int day = 0;    // 1-31
  friend bool operator==(const CalendarDay&, const CalendarDay&) = default;
};

// Days since 30 December 1899 of a Gregorian date (any year; no range check).
std::int64_t DayNumberOf(const CalendarDay& date);
// The Gregorian date of a day number (any day number that fits a year in int).
CalendarDay CalendarDayOf(std::int64_t dayNumber);
// 0 = Sunday ... 6 = Saturday.
int WeekdayOf(std::int64_t dayNumber);

// The calendar record of a date value: the day of week filled (0 = Sunday),
// the time rounded to the nearest whole second (half a second up, a time that
// rounds to 24:00 becoming the next day's midnight), milliseconds 0. Empty for
// a value that is not a number or that names no moment from 1 January 100,
// 00:00:00 to 31 December 9999, 23:59:59.
std::optional<platform::SystemTime> CalendarOfDate(double date);

// The date value of a calendar record, milliseconds and day of week unread, so
// a fraction of a second is dropped. A day before day 0 is composed by the
// date value's own reading (29 December 1899, 06:00 gives -1.25), so that the
// record and its value name the same moment. Empty for a record that is no
// valid date and time, or lies outside the years 100 to 9999.
std::optional<double> DateOfCalendar(const platform::SystemTime& calendar);

}  // namespace WIN32API_Library::filekit
