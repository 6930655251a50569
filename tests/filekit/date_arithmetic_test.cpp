// The calendar arithmetic of date values, on its own: checked against a plain
// day-by-day walk of the calendar over the whole range, and on known pairs.
#include "filekit/date_arithmetic.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>

namespace WIN32API_Library::filekit {
namespace {

using platform::SystemTime;

constexpr double kSecond = 1.0 / 86400.0;

double Time(int hour, int minute, int second) {
  return double(hour * 3600 + minute * 60 + second) / 86400.0;
}

std::string Show(const SystemTime& s) {
  char text[80];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u (weekday %u) %02u:%02u:%02u.%03u",
                unsigned(s.year), unsigned(s.month), unsigned(s.day), unsigned(s.dayOfWeek),
                unsigned(s.hour), unsigned(s.minute), unsigned(s.second), unsigned(s.milliseconds));
  return text;
}

// The next day by the rules of the Gregorian calendar, spelt out plainly.
CalendarDay NextDay(CalendarDay d) {
  const bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
  const int lengths[] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (++d.day > lengths[d.month - 1]) {
    d.day = 1;
    if (++d.month > 12) {
      d.month = 1;
      ++d.year;
    }
  }
  return d;
}

// Every day from 1 January 100 to 31 December 9999: the day numbers run on by
// one with the plain walk, both ways; the weekday steps by one; day 0 is
// 30 December 1899, a Saturday. Each day goes through date -> calendar ->
// date exactly, at midnight and at a time that changes from day to day.
TEST(DateArithmetic, EveryDayOfTheRangeMatchesTheCalendarWalk) {
  CalendarDay walk{100, 1, 1};
  std::int64_t dayNumber = DayNumberOf(walk);
  ASSERT_EQ(dayNumber, kFirstDayNumber);
  int weekday = WeekdayOf(dayNumber);
  int failures = 0;
  for (;; walk = NextDay(walk), ++dayNumber, weekday = (weekday + 1) % 7) {
    if (walk == CalendarDay{1899, 12, 30}) {
      ASSERT_EQ(dayNumber, 0);
      ASSERT_EQ(weekday, 6);
    }
    const int seconds = int((dayNumber * 7919 % 86400 + 86400) % 86400);
    const int hour = seconds / 3600, minute = seconds / 60 % 60, second = seconds % 60;
    const SystemTime want{std::uint16_t(walk.year), std::uint16_t(walk.month),
                          std::uint16_t(weekday),   std::uint16_t(walk.day),
                          std::uint16_t(hour),      std::uint16_t(minute),
                          std::uint16_t(second),    0};
    const bool dayOk = DayNumberOf(walk) == dayNumber && CalendarDayOf(dayNumber) == walk &&
                       WeekdayOf(dayNumber) == weekday;
    const std::optional<double> date = DateOfCalendar(want);
    const std::optional<SystemTime> back = date ? CalendarOfDate(*date) : std::nullopt;
    const std::optional<SystemTime> midnight = CalendarOfDate(double(dayNumber));
    SystemTime wantMidnight = want;
    wantMidnight.hour = wantMidnight.minute = wantMidnight.second = 0;
    if (!dayOk || !back || *back != want || !midnight || *midnight != wantMidnight ||
        DateOfCalendar(*midnight) != double(dayNumber)) {
      ADD_FAILURE() << "day " << dayNumber << ": " << Show(want);
      if (++failures > 10) return;
    }
    if (walk == CalendarDay{9999, 12, 31}) break;
  }
  EXPECT_EQ(dayNumber, kLastDayNumber);
}

// Every second of the days where the reading changes (either side of day 0)
// and of the first and last days of the range.
TEST(DateArithmetic, EverySecondOfTheBorderDaysRoundTrips) {
  for (std::int64_t dayNumber : {kFirstDayNumber, std::int64_t(-2), std::int64_t(-1),
                                 std::int64_t(0), std::int64_t(1), kLastDayNumber}) {
    int failures = 0;
    const CalendarDay day = CalendarDayOf(dayNumber);
    for (int seconds = 0; seconds < 86400; ++seconds) {
      const SystemTime calendar{std::uint16_t(day.year), std::uint16_t(day.month),
                                std::uint16_t(WeekdayOf(dayNumber)), std::uint16_t(day.day),
                                std::uint16_t(seconds / 3600), std::uint16_t(seconds / 60 % 60),
                                std::uint16_t(seconds % 60), 0};
      const std::optional<double> date = DateOfCalendar(calendar);
      const std::optional<SystemTime> back = date ? CalendarOfDate(*date) : std::nullopt;
      // The whole part of the value is the day itself, except for day 0 (-0).
      const bool wholePartOk = date && std::int64_t(*date) == dayNumber;
      if (!back || *back != calendar || !wholePartOk) {
        ADD_FAILURE() << Show(calendar) << " -> " << (date ? *date : -1e300);
        if (++failures > 10) break;
      }
    }
  }
}

// The day-number functions take any year an int holds; the outermost ones,
// across the leap day where the count starts its years in March.
TEST(DateArithmetic, DayNumbersOfTheOutermostYearsComeBack) {
  constexpr int kLowest = std::numeric_limits<int>::min();  // a leap year
  constexpr int kHighest = std::numeric_limits<int>::max();
  const CalendarDay kDays[] = {{kLowest, 1, 1},   {kLowest, 2, 28}, {kLowest, 2, 29},
                               {kLowest, 3, 1},   {kHighest, 2, 28}, {kHighest, 3, 1},
                               {kHighest, 12, 31}};
  for (const CalendarDay& d : kDays) {
    SCOPED_TRACE(std::to_string(d.year) + "-" + std::to_string(d.month) + "-" +
                 std::to_string(d.day));
    EXPECT_EQ(CalendarDayOf(DayNumberOf(d)), d);
  }
  EXPECT_EQ(DayNumberOf({kLowest, 3, 1}) - DayNumberOf({kLowest, 2, 28}), 2);
  EXPECT_EQ(DayNumberOf({kLowest, 3, 1}) - DayNumberOf({kLowest, 1, 1}), 31 + 29);
  EXPECT_EQ(DayNumberOf({kHighest, 3, 1}) - DayNumberOf({kHighest, 2, 28}), 1);
}

struct KnownPair {
  const char* name;
  double date;
  SystemTime calendar;
};

// Pairs that hold both ways: the value breaks into the record, the record
// composes to the value.
TEST(DateArithmetic, KnownPairs) {
  const KnownPair kPairs[] = {
      {"day 0, a Saturday", 0.0, {1899, 12, 6, 30, 0, 0, 0, 0}},
      {"day 1", 1.0, {1899, 12, 0, 31, 0, 0, 0, 0}},
      {"day 2 is 1 January 1900", 2.0, {1900, 1, 1, 1, 0, 0, 0, 0}},
      {"noon of day 0", 0.5, {1899, 12, 6, 30, 12, 0, 0, 0}},
      {"-1.25 is 29 December 1899 06:00", -1.25, {1899, 12, 5, 29, 6, 0, 0, 0}},
      {"-1.75 is 29 December 1899 18:00", -1.75, {1899, 12, 5, 29, 18, 0, 0, 0}},
      {"-2 is 28 December 1899", -2.0, {1899, 12, 4, 28, 0, 0, 0, 0}},
      {"1 January 1601", -109205.0, {1601, 1, 1, 1, 0, 0, 0, 0}},
      {"1 January 100", -657434.0, {100, 1, 5, 1, 0, 0, 0, 0}},
      {"1 January 100 23:59:59", -657434.0 - Time(23, 59, 59), {100, 1, 5, 1, 23, 59, 59, 0}},
      {"29 February 2000", 36585.0, {2000, 2, 2, 29, 0, 0, 0, 0}},
      {"30 April 2005 12:34:56", 38472.0 + Time(12, 34, 56), {2005, 4, 6, 30, 12, 34, 56, 0}},
      {"31 December 9999 23:59:59", 2958465.0 + Time(23, 59, 59),
       {9999, 12, 5, 31, 23, 59, 59, 0}},
  };
  for (const KnownPair& p : kPairs) {
    SCOPED_TRACE(p.name);
    EXPECT_EQ(DateOfCalendar(p.calendar), p.date);
    const std::optional<SystemTime> calendar = CalendarOfDate(p.date);
    ASSERT_TRUE(calendar);
    EXPECT_EQ(Show(*calendar), Show(p.calendar));
  }
}

// What the composition reads and drops, and how a value's fraction of a second
// is rounded.
TEST(DateArithmetic, MillisecondsAreDroppedAndFractionsOfASecondRounded) {
  const double noon = 38472.5;  // 30 April 2005 12:00, a Saturday
  // The record's milliseconds and day of week are not read.
  EXPECT_EQ(DateOfCalendar({2005, 4, 0, 30, 12, 34, 56, 789}), 38472.0 + Time(12, 34, 56));
  EXPECT_EQ(DateOfCalendar({2005, 4, 3, 30, 23, 59, 59, 999}), 38472.0 + Time(23, 59, 59));

  struct Rounding {
    const char* name;
    double date;
    SystemTime want;
  };
  const Rounding kRows[] = {
      {"0.4 s is cut", noon + 0.4 * kSecond, {2005, 4, 6, 30, 12, 0, 0, 0}},
      {"0.6 s rounds up", noon + 0.6 * kSecond, {2005, 4, 6, 30, 12, 0, 1, 0}},
      {"a value a hair below a second", noon + kSecond * (1 - 1e-6), {2005, 4, 6, 30, 12, 0, 1, 0}},
      {"23:59:59.6 rounds to the next midnight", 38472.0 + Time(23, 59, 59) + 0.6 * kSecond,
       {2005, 5, 0, 1, 0, 0, 0, 0}},
      {"before day 0, 23:59:59.6 rounds to the next day", -2.0 - Time(23, 59, 59) - 0.6 * kSecond,
       {1899, 12, 5, 29, 0, 0, 0, 0}},
      {"-0.25 reads as 30 December 1899 06:00", -0.25, {1899, 12, 6, 30, 6, 0, 0, 0}},
  };
  for (const Rounding& r : kRows) {
    SCOPED_TRACE(r.name);
    const std::optional<SystemTime> calendar = CalendarOfDate(r.date);
    ASSERT_TRUE(calendar);
    EXPECT_EQ(Show(*calendar), Show(r.want));
  }
}

TEST(DateArithmetic, ValuesAndRecordsOutsideTheRangeHaveNoCounterpart) {
  const double kNotValues[] = {
      -657434.0 - 1e-9 - Time(23, 59, 59) - kSecond,  // past the first day's last second
      -657435.0,                                      // 31 December 99
      2958466.0,                                      // 1 January 10000
      2958465.0 + Time(23, 59, 59) + 0.6 * kSecond,   // rounds into the year 10000
      1e300, -1e300, std::numeric_limits<double>::infinity(),
      std::numeric_limits<double>::quiet_NaN(),
  };
  for (double date : kNotValues) EXPECT_FALSE(CalendarOfDate(date)) << date;

  const SystemTime kNotDates[] = {
      {10000, 1, 0, 1, 0, 0, 0, 0}, {30828, 9, 0, 14, 2, 48, 5, 477}, {99, 12, 0, 31, 0, 0, 0, 0},
      {2005, 2, 0, 29, 0, 0, 0, 0}, {2005, 13, 0, 1, 0, 0, 0, 0},      {2005, 0, 0, 1, 0, 0, 0, 0},
      {2005, 1, 0, 0, 0, 0, 0, 0},  {2005, 1, 0, 1, 24, 0, 0, 0},      {2005, 1, 0, 1, 0, 60, 0, 0},
      {2005, 1, 0, 1, 0, 0, 60, 0},
  };
  for (const SystemTime& calendar : kNotDates) EXPECT_FALSE(DateOfCalendar(calendar)) << Show(calendar);
}

}  // namespace
}  // namespace WIN32API_Library::filekit
