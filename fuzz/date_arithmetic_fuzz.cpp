// Feeds day numbers, calendar days, date values, calendar records and file-time
// counts to the calendar arithmetic and aborts when a round trip does not come
// back, a field leaves its range, the order of moments is not kept, or an input
// is accepted or refused against the range the arithmetic promises.
//
// Moments are compared on one forward line: a date value's whole part plus its
// fraction read forward, so -1.25 (29 December 1899, 06:00) lies at -0.75.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <tuple>

#include "filekit/date_arithmetic.h"
#include "fuzz/broken_promises.h"

namespace WIN32API_Library::filekit {
namespace {

using fuzzing::BrokenPromises;
using platform::SystemTime;

constexpr std::int64_t kSecondsPerDay = 86400;
// Far enough either way that every year still fits an int.
constexpr std::int64_t kFarthestDayNumber = 700'000'000'000;
// A file time counts 100-nanosecond intervals from 1 January 1601, day -109205.
constexpr std::int64_t kFileTimeDayNumber = -109205;
constexpr std::uint64_t kTicksPerSecond = 10'000'000;
constexpr std::uint64_t kTicksPerDay = kTicksPerSecond * kSecondsPerDay;
// Slack for the rounding of a moment computed in floating point, in seconds:
// far below half a second, far above the spacing of date values near year 9999.
constexpr double kSlack = 1e-3;

// The plain Gregorian rules, spelt out on their own.
bool IsLeap(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }
int MonthLength(std::int64_t year, int month) {
  const int lengths[] = {31, IsLeap(year) ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return lengths[month - 1];
}
bool IsCalendarDay(std::int64_t year, int month, int day) {
  return month >= 1 && month <= 12 && day >= 1 && day <= MonthLength(year, month);
}
CalendarDay NextDay(CalendarDay d) {
  if (++d.day > MonthLength(d.year, d.month)) {
    d.day = 1;
    if (++d.month > 12) {
      d.month = 1;
      ++d.year;
    }
  }
  return d;
}

// The moment of a date value in seconds on the forward line.
double MomentSeconds(double date) {
  const double whole = std::trunc(date);
  return (whole + std::fabs(date - whole)) * double(kSecondsPerDay);
}

// The moment of a calendar record in whole seconds on the same line.
std::int64_t RecordSeconds(const SystemTime& t) {
  return DayNumberOf({t.year, t.month, t.day}) * kSecondsPerDay + t.hour * 3600 + t.minute * 60 +
         t.second;
}

auto Fields(const SystemTime& t) {
  return std::tuple(t.year, t.month, t.day, t.hour, t.minute, t.second);
}

bool FieldsInRange(const SystemTime& t) {
  return t.year >= 100 && t.year <= 9999 && IsCalendarDay(t.year, t.month, t.day) && t.hour < 24 &&
         t.minute < 60 && t.second < 60;
}

std::string Show(const SystemTime& t) {
  char text[96];
  std::snprintf(text, sizeof text, "{%u-%u-%u dow %u %u:%u:%u.%u}", unsigned(t.year),
                unsigned(t.month), unsigned(t.day), unsigned(t.dayOfWeek), unsigned(t.hour),
                unsigned(t.minute), unsigned(t.second), unsigned(t.milliseconds));
  return text;
}

std::string ShowNumber(double d) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", d);
  return text;
}

// A day number: its calendar day is a real day that composes back to it, the
// next day number is the next calendar day, and weekdays step by one.
void CheckDayNumber(std::int64_t dayNumber) {
  BrokenPromises report;
  const CalendarDay day = CalendarDayOf(dayNumber);
  report.Check(IsCalendarDay(day.year, day.month, day.day), "CalendarDayOf gives no calendar day");
  report.Check(DayNumberOf(day) == dayNumber, "DayNumberOf(CalendarDayOf(n)) is not n");
  report.Check(CalendarDayOf(dayNumber + 1) == NextDay(day),
               "the day number after n is not the calendar day after n's");
  const int weekday = WeekdayOf(dayNumber);
  report.Check(weekday >= 0 && weekday <= 6, "the weekday is outside 0-6");
  report.Check(WeekdayOf(dayNumber + 1) == (weekday + 1) % 7, "the weekday does not step by one");
  report.AbortIfAny([&] { return "day number " + std::to_string(dayNumber); });
}

// Two calendar days: each comes back from its day number, and their day
// numbers are ordered as the days are.
void CheckCalendarDays(const CalendarDay& a, const CalendarDay& b) {
  BrokenPromises report;
  const std::int64_t na = DayNumberOf(a), nb = DayNumberOf(b);
  report.Check(CalendarDayOf(na) == a && CalendarDayOf(nb) == b,
               "CalendarDayOf(DayNumberOf(d)) is not d");
  const auto order = std::tuple(a.year, a.month, a.day) <=> std::tuple(b.year, b.month, b.day);
  report.Check((na <=> nb) == order, "day numbers are not ordered as the days");
  report.AbortIfAny([&] {
    return std::to_string(a.year) + "-" + std::to_string(a.month) + "-" + std::to_string(a.day) +
           " and " + std::to_string(b.year) + "-" + std::to_string(b.month) + "-" +
           std::to_string(b.day);
  });
}

// A date value: accepted exactly when it names a moment of the range after
// rounding to the second; then its record has every field in range, lies
// within half a second of the value, and composes to a value that breaks into
// the same record.
std::optional<SystemTime> CheckDate(double date) {
  BrokenPromises report;
  const std::optional<SystemTime> record = CalendarOfDate(date);
  const double firstSecond = double(kFirstDayNumber * kSecondsPerDay);
  const double lastSecond = double((kLastDayNumber + 1) * kSecondsPerDay - 1);
  if (std::isfinite(date)) {
    const double moment = MomentSeconds(date);
    if (moment >= firstSecond - 0.5 + kSlack && moment <= lastSecond + 0.5 - kSlack)
      report.Check(record.has_value(), "a value of the range is refused");
    if (moment < firstSecond - 0.5 - kSlack || moment > lastSecond + 0.5 + kSlack)
      report.Check(!record.has_value(), "a value outside the range is accepted");
  } else {
    report.Check(!record.has_value(), "a value that is no number is accepted");
  }
  if (record) {
    report.Check(FieldsInRange(*record), "a field of the record is out of range");
    report.Check(record->milliseconds == 0, "the record has milliseconds");
    report.Check(record->dayOfWeek == WeekdayOf(DayNumberOf({record->year, record->month,
                                                             record->day})),
                 "the record's day of week is not its day's");
    if (FieldsInRange(*record)) {
      report.Check(std::fabs(double(RecordSeconds(*record)) - MomentSeconds(date)) <= 0.5 + kSlack,
                   "the record is more than half a second from the value");
      const std::optional<double> composed = DateOfCalendar(*record);
      report.Check(composed && CalendarOfDate(*composed) == record,
                   "the record's value does not break into the record again");
    }
  }
  report.AbortIfAny([&] {
    return "date " + ShowNumber(date) + " -> " + (record ? Show(*record) : std::string("none"));
  });
  return record;
}

// A calendar record: composed exactly when every field is in range (the
// milliseconds and day of week unread), into a value of whole seconds at the
// record's moment, which breaks into the record again.
std::optional<double> CheckRecord(const SystemTime& record) {
  BrokenPromises report;
  const std::optional<double> date = DateOfCalendar(record);
  report.Check(date.has_value() == FieldsInRange(record),
               "a record is composed or refused against its fields' ranges");
  if (date) {
    const double moment = MomentSeconds(*date);
    report.Check(std::fabs(moment - double(RecordSeconds(record))) <= kSlack,
                 "the value is not at the record's moment");
    SystemTime want = record;
    want.milliseconds = 0;
    want.dayOfWeek = std::uint16_t(WeekdayOf(DayNumberOf({record.year, record.month, record.day})));
    report.Check(CalendarOfDate(*date) == want, "the value does not break into the record");
  }
  report.AbortIfAny([&] {
    return "record " + Show(record) + " -> " + (date ? ShowNumber(*date) : std::string("none"));
  });
  return date;
}

// Two date values: when both are accepted, their records are ordered as their
// moments are (rounding to the second may make them equal, never swap them).
void CheckDateOrder(double a, double b) {
  const std::optional<SystemTime> ra = CheckDate(a), rb = CheckDate(b);
  if (!ra || !rb || !FieldsInRange(*ra) || !FieldsInRange(*rb)) return;
  BrokenPromises report;
  const double ma = MomentSeconds(a), mb = MomentSeconds(b);
  if (ma < mb) report.Check(Fields(*ra) <= Fields(*rb), "a later value gives an earlier record");
  if (mb < ma) report.Check(Fields(*rb) <= Fields(*ra), "a later value gives an earlier record");
  report.AbortIfAny([&] { return "dates " + ShowNumber(a) + " and " + ShowNumber(b); });
}

// Two records: their values' moments are ordered as the records' fields.
void CheckRecordOrder(const SystemTime& a, const SystemTime& b) {
  const std::optional<double> da = CheckRecord(a), db = CheckRecord(b);
  if (!da || !db) return;
  BrokenPromises report;
  report.Check((MomentSeconds(*da) <=> MomentSeconds(*db)) == (Fields(a) <=> Fields(b)),
               "the values are not ordered as the records");
  report.AbortIfAny([&] { return "records " + Show(a) + " and " + Show(b); });
}

// A file-time count, broken into its clock reading as the platform does: the
// reading composes to a value exactly up to 31 December 9999, the fraction of
// its second dropped and never rounded up, and the value breaks into the same
// reading to the second.
void CheckFileTime(std::uint64_t count) {
  BrokenPromises report;
  const std::int64_t dayNumber = kFileTimeDayNumber + std::int64_t(count / kTicksPerDay);
  const std::uint64_t secondOfDay = count % kTicksPerDay / kTicksPerSecond;
  const CalendarDay day = CalendarDayOf(dayNumber);
  const SystemTime reading{std::uint16_t(day.year),
                           std::uint16_t(day.month),
                           std::uint16_t(WeekdayOf(dayNumber)),
                           std::uint16_t(day.day),
                           std::uint16_t(secondOfDay / 3600),
                           std::uint16_t(secondOfDay / 60 % 60),
                           std::uint16_t(secondOfDay % 60),
                           std::uint16_t(count / 10'000 % 1000)};
  const std::optional<double> date = DateOfCalendar(reading);
  report.Check(date.has_value() == (day.year <= 9999),
               "a file time's reading is composed or refused against the year 9999");
  if (date) {
    SystemTime want = reading;
    want.milliseconds = 0;
    report.Check(CalendarOfDate(*date) == want,
                 "the value of a file time's reading does not break into it to the second");
  }
  report.AbortIfAny([&] { return "file time " + std::to_string(count); });
}

// A date value built near the range: a day number, a second of the day and a
// nudge of a few steps of the floating-point grid, so that the borders of the
// range and the rounding of the second are met often.
double DateNearTheRange(FuzzedDataProvider& in) {
  const std::int64_t dayNumber =
      in.ConsumeIntegralInRange<std::int64_t>(kFirstDayNumber - 3, kLastDayNumber + 3);
  const double seconds = in.ConsumeIntegralInRange<int>(0, int(kSecondsPerDay)) +
                         in.ConsumeIntegralInRange<int>(-2, 2) * 0.25;
  double date = dayNumber < 0 ? double(dayNumber) - seconds / double(kSecondsPerDay)
                              : double(dayNumber) + seconds / double(kSecondsPerDay);
  for (int nudge = in.ConsumeIntegralInRange<int>(-4, 4); nudge != 0; nudge += nudge < 0 ? 1 : -1)
    date = std::nextafter(date, nudge < 0 ? -HUGE_VAL : HUGE_VAL);
  return date;
}

double AnyDate(FuzzedDataProvider& in) {
  if (in.ConsumeBool()) return DateNearTheRange(in);
  const std::uint64_t bits = in.ConsumeIntegral<std::uint64_t>();
  double date;
  std::memcpy(&date, &bits, sizeof date);
  return date;
}

// A record whose fields are mostly near their ranges, sometimes anything.
SystemTime AnyRecord(FuzzedDataProvider& in) {
  const auto field = [&](int low, int high) {
    return in.ConsumeBool() ? in.ConsumeIntegral<std::uint16_t>()
                            : std::uint16_t(in.ConsumeIntegralInRange<int>(low, high));
  };
  SystemTime t;
  t.year = field(98, 10001);
  t.month = field(0, 13);
  t.dayOfWeek = in.ConsumeIntegral<std::uint16_t>();
  t.day = field(0, 32);
  t.hour = field(0, 24);
  t.minute = field(0, 60);
  t.second = field(0, 60);
  t.milliseconds = in.ConsumeIntegral<std::uint16_t>();
  return t;
}

CalendarDay AnyCalendarDay(FuzzedDataProvider& in) {
  CalendarDay d;
  d.year = in.ConsumeBool() ? in.ConsumeIntegral<int>() : in.ConsumeIntegralInRange<int>(-802, 10002);
  d.month = in.ConsumeIntegralInRange<int>(1, 12);
  d.day = in.ConsumeIntegralInRange<int>(1, MonthLength(d.year, d.month));
  return d;
}

}  // namespace
}  // namespace WIN32API_Library::filekit

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  using namespace WIN32API_Library::filekit;
  FuzzedDataProvider in(data, size);
  switch (in.ConsumeIntegralInRange<int>(0, 4)) {
    case 0:
      CheckDayNumber(in.ConsumeIntegralInRange<std::int64_t>(-kFarthestDayNumber, kFarthestDayNumber));
      break;
    case 1: {
      const CalendarDay a = AnyCalendarDay(in);
      CheckCalendarDays(a, AnyCalendarDay(in));
      break;
    }
    case 2: {
      const double a = AnyDate(in);
      CheckDateOrder(a, AnyDate(in));
      break;
    }
    case 3: {
      const SystemTime a = AnyRecord(in);
      CheckRecordOrder(a, AnyRecord(in));
      break;
    }
    case 4:
      CheckFileTime(in.ConsumeIntegralInRange<std::uint64_t>(0, (std::uint64_t(1) << 63) - 1));
      break;
  }
  return 0;
}
