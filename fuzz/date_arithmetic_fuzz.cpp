// Feeds day numbers, calendar days, date values, calendar records and file-time
// counts to the calendar arithmetic, and date values and file times to the five
// conversions on a clock stand-in; aborts when a round trip does not come back,
// a field leaves its range, the order of moments is not kept, or an input is
// accepted or refused against the range promised.
//
// Moments are compared on one forward line: a date value's whole part plus its
// fraction read forward, so -1.25 (29 December 1899, 06:00) lies at -0.75.
#include <fuzzer/FuzzedDataProvider.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <tuple>

#include "WIN32API_Library/date_conversion.h"
#include "filekit/date_arithmetic.h"
#include "fuzz/broken_promises.h"
#include "platform/standin/standin_os.h"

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
    report.Check(
        record->dayOfWeek == WeekdayOf(DayNumberOf({record->year, record->month, record->day})),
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

// The platform's four time calls on a fixed zone offset, by the standard
// library's civil calendar rather than the arithmetic under test: a file time
// with the top bit set has no reading, a reading before 1601 or of no real day
// and time has no file time, and a shift is plain 64-bit arithmetic that may
// wrap past zero into a count with the top bit set, as the platform's does.
class ClockOs : public platform::ScriptedOs {
 public:
  explicit ClockOs(std::int64_t offsetTicks) : offsetTicks_(offsetTicks) {}

  // The reading of a count, when it has one.
  static std::optional<SystemTime> ReadingOf(std::uint64_t count) {
    using namespace std::chrono;
    if (count >> 63) return std::nullopt;
    const sys_days day = kEpoch + days(std::int64_t(count / kTicksPerDay));
    const year_month_day date(day);
    const std::uint64_t tick = count % kTicksPerDay;
    return SystemTime{std::uint16_t(int(date.year())),
                      std::uint16_t(unsigned(date.month())),
                      std::uint16_t(weekday(day).c_encoding()),
                      std::uint16_t(unsigned(date.day())),
                      std::uint16_t(tick / (3600 * kTicksPerSecond)),
                      std::uint16_t(tick / (60 * kTicksPerSecond) % 60),
                      std::uint16_t(tick / kTicksPerSecond % 60),
                      std::uint16_t(tick / 10'000 % 1000)};
  }
  // The count of a reading, when it has one.
  static std::optional<std::uint64_t> CountOf(const SystemTime& t) {
    using namespace std::chrono;
    const year_month_day date(year(t.year), month(t.month), day(t.day));
    if (!date.ok() || t.year < 1601 || t.year > 30827 || t.hour > 23 || t.minute > 59 ||
        t.second > 59 || t.milliseconds > 999)
      return std::nullopt;
    const std::uint64_t dayCount = std::uint64_t((sys_days(date) - kEpoch).count());
    return dayCount * kTicksPerDay +
           std::uint64_t(t.hour * 3600 + t.minute * 60 + t.second) * kTicksPerSecond +
           t.milliseconds * std::uint64_t(10'000);
  }

  bool FileTimeToSystemTime(const FileTime* in, SystemTime* out) override {
    const std::optional<SystemTime> reading = ReadingOf(Count(*in));
    if (reading) *out = *reading;
    return reading.has_value();
  }
  bool SystemTimeToFileTime(const SystemTime* in, FileTime* out) override {
    const std::optional<std::uint64_t> count = CountOf(*in);
    if (count) *out = Record(*count);
    return count.has_value();
  }
  bool FileTimeToLocalFileTime(const FileTime* in, FileTime* out) override {
    *out = Record(Count(*in) + std::uint64_t(offsetTicks_));
    return true;
  }
  bool LocalFileTimeToFileTime(const FileTime* in, FileTime* out) override {
    *out = Record(Count(*in) - std::uint64_t(offsetTicks_));
    return true;
  }

  static std::uint64_t Count(const FileTime& t) {
    return std::uint64_t(t.dwHighDateTime) << 32 | t.dwLowDateTime;
  }
  static FileTime Record(std::uint64_t count) {
    return {std::uint32_t(count & 0xFFFFFFFFu), std::uint32_t(count >> 32)};
  }

 private:
  static constexpr std::chrono::sys_days kEpoch{std::chrono::year(1601) / 1 / 1};
  std::int64_t offsetTicks_;
};

// A conversion's value, or none when it raised the library's error 5.
template <class Call>
auto Converted(Call call) -> std::optional<decltype(call())> {
  try {
    return call();
  } catch (const Error& e) {
    if (e.number() == kInvalidArgumentError) return std::nullopt;
    throw;
  }
}

// A file time shifted by an offset, when both it and the result are file times
// (from 0 to below 2^63).
std::optional<std::uint64_t> Shifted(std::optional<std::uint64_t> count, std::int64_t offset) {
  std::int64_t sum = 0;
  if (!count || *count >> 63 || __builtin_add_overflow(std::int64_t(*count), offset, &sum) ||
      sum < 0)
    return std::nullopt;
  return std::uint64_t(sum);
}

// The promised value of a reading: none after 9999, else its moment to the
// second; compared by the reading its value breaks into.
std::optional<SystemTime> ToTheSecond(std::optional<SystemTime> reading) {
  if (!reading || reading->year > 9999) return std::nullopt;
  reading->milliseconds = 0;
  return reading;
}
std::optional<SystemTime> ReadingOfValue(std::optional<double> date) {
  if (!date) return std::nullopt;
  return CalendarOfDate(*date);
}

// The five conversions at one zone offset, against the clock: each gives the
// reading promised or raises error 5 exactly when a step has no result; a
// local date taken to a file time and back, or to UTC and back, is the date
// to the second.
void CheckConversions(double date, std::uint64_t count, std::int64_t offsetTicks) {
  ClockOs clock(offsetTicks);
  platform::ScopedOs use(clock);
  BrokenPromises report;
  const FileTime fileTime = ClockOs::Record(count);

  const std::optional<double> plain = Converted([&] { return FileTimeToDate(fileTime); });
  report.Check(ReadingOfValue(plain) == ToTheSecond(ClockOs::ReadingOf(count)),
               "FileTimeToDate is not the file time's reading to the second");

  const std::optional<std::uint64_t> localCount = Shifted(count, offsetTicks);
  const std::optional<double> local = Converted([&] { return FileTimeToLocalDate(fileTime); });
  report.Check(ReadingOfValue(local) ==
                   ToTheSecond(localCount ? ClockOs::ReadingOf(*localCount) : std::nullopt),
               "FileTimeToLocalDate is not the shifted file time's reading to the second");

  // A date value's local count: its reading to the second from 1601 on.
  const std::optional<SystemTime> reading = CalendarOfDate(date);
  const std::optional<std::uint64_t> dateCount =
      reading ? ClockOs::CountOf(*reading) : std::nullopt;
  const std::optional<std::uint64_t> utcCount = Shifted(dateCount, -offsetTicks);
  const std::optional<FileTime> toFileTime = Converted([&] { return LocalDateToFileTime(date); });
  report.Check(toFileTime.has_value() == utcCount.has_value() &&
                   (!toFileTime || ClockOs::Count(*toFileTime) == *utcCount),
               "LocalDateToFileTime is not the date's count shifted to UTC");

  const std::optional<double> toUtc = Converted([&] { return LocalDateToUtcDate(date); });
  report.Check(
      ReadingOfValue(toUtc) == ToTheSecond(utcCount ? ClockOs::ReadingOf(*utcCount) : std::nullopt),
      "LocalDateToUtcDate is not the date's reading shifted to UTC");
  const std::optional<std::uint64_t> shiftedToLocal = Shifted(dateCount, offsetTicks);
  const std::optional<double> toLocal = Converted([&] { return UtcDateToLocalDate(date); });
  report.Check(ReadingOfValue(toLocal) ==
                   ToTheSecond(shiftedToLocal ? ClockOs::ReadingOf(*shiftedToLocal) : std::nullopt),
               "UtcDateToLocalDate is not the date's reading shifted to local time");

  // Both ways round: the date to the second, as its reading composes.
  const std::optional<double> canonical = reading ? DateOfCalendar(*reading) : std::nullopt;
  if (toFileTime) {
    report.Check(Converted([&] { return FileTimeToLocalDate(*toFileTime); }) == canonical,
                 "a local date through its file time does not come back");
  }
  if (toUtc) {
    report.Check(Converted([&] { return UtcDateToLocalDate(*toUtc); }) == canonical,
                 "a local date through UTC does not come back");
  }
  report.AbortIfAny([&] {
    return "date " + ShowNumber(date) + " file time " + std::to_string(count) + " offset " +
           std::to_string(offsetTicks) + " ticks";
  });
}

// A date value built near the range: a day number, a second of the day and a
// nudge of a few steps of the floating-point grid, so that the borders of the
// range and the rounding of the second are met often.
double DateNearTheRange(FuzzedDataProvider& in) {
  // Any day of the range, or one of the days where something changes: the
  // range's ends, day 0 where the reading of the fraction turns, and the
  // first day a file time can name.
  const std::int64_t kBorders[] = {kFirstDayNumber, kFileTimeDayNumber, 0, kLastDayNumber};
  const int border = in.ConsumeIntegralInRange<int>(0, 4);
  const std::int64_t dayNumber =
      border == 4 ? in.ConsumeIntegralInRange<std::int64_t>(kFirstDayNumber - 3, kLastDayNumber + 3)
                  : kBorders[border] + in.ConsumeIntegralInRange<int>(-3, 3);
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
  d.year =
      in.ConsumeBool() ? in.ConsumeIntegral<int>() : in.ConsumeIntegralInRange<int>(-802, 10002);
  d.month = in.ConsumeIntegralInRange<int>(1, 12);
  d.day = in.ConsumeIntegralInRange<int>(1, MonthLength(d.year, d.month));
  return d;
}

}  // namespace
}  // namespace WIN32API_Library::filekit

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  using namespace WIN32API_Library::filekit;
  FuzzedDataProvider in(data, size);
  switch (in.ConsumeIntegralInRange<int>(0, 5)) {
    case 0:
      CheckDayNumber(
          in.ConsumeIntegralInRange<std::int64_t>(-kFarthestDayNumber, kFarthestDayNumber));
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
    case 5: {
      // Zone offsets of whole quarter hours up to 14 hours either way.
      const std::int64_t offset =
          in.ConsumeIntegralInRange<int>(-56, 56) * 900 * std::int64_t(kTicksPerSecond);
      const double date = AnyDate(in);
      // Any count, or one a few days either side of 1601, of the year 10000,
      // or of 2^63.
      const std::uint64_t kYear10000 =
          std::uint64_t(kLastDayNumber + 1 - kFileTimeDayNumber) * kTicksPerDay;
      const std::uint64_t kBorders[] = {0, kYear10000, std::uint64_t(1) << 63};
      const int border = in.ConsumeIntegralInRange<int>(0, 3);
      const std::uint64_t count =
          border == 3 ? in.ConsumeIntegral<std::uint64_t>()
                      : kBorders[border] +
                            std::uint64_t(in.ConsumeIntegralInRange<std::int64_t>(
                                -4 * std::int64_t(kTicksPerDay), 4 * std::int64_t(kTicksPerDay)));
      CheckConversions(date, count, offset);
      break;
    }
  }
  return 0;
}
