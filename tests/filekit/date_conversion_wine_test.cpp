// The five conversions against the platform's real time calls (Windows builds,
// run under Wine). The suite runs once in each of several time zones (Wine
// takes the zone from TZ); expected local times follow the offset in force, as
// the platform's own time-zone information reports it.
#include "WIN32API_Library/date_conversion.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/standin/standin_os.h"

namespace WIN32API_Library {
namespace {

using platform::Fault;
using platform::RecordingOs;
using platform::ScopedOs;

constexpr std::int64_t kTicksPerMinute = 600000000;

double Time(int hour, int minute, int second) {
  return double(hour * 3600 + minute * 60 + second) / 86400.0;
}

// The date value of a whole-second moment at or after day 0.
double Date(int dayNumber, int secondsOfDay) { return dayNumber + secondsOfDay / 86400.0; }

// The same moment `minutes` later, as a date value (for days after day 0).
double ShiftedDate(int dayNumber, int secondsOfDay, int minutes) {
  int seconds = secondsOfDay + minutes * 60;
  const int days = int(std::floor(seconds / 86400.0));
  return Date(dayNumber + days, seconds - days * 86400);
}

// Minutes to add to UTC for local time, as the platform reports the offset in
// force now (its bias is the other way round: UTC = local + bias).
int LocalMinusUtcMinutes() {
  TIME_ZONE_INFORMATION zone{};
  const DWORD which = GetTimeZoneInformation(&zone);
  LONG bias = zone.Bias;
  if (which == TIME_ZONE_ID_DAYLIGHT) bias += zone.DaylightBias;
  if (which == TIME_ZONE_ID_STANDARD) bias += zone.StandardBias;
  return int(-bias);
}

FileTime FileTimeOf(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second,
                    WORD milliseconds) {
  const SYSTEMTIME s{year, month, 0, day, hour, minute, second, milliseconds};
  ::FILETIME f{};
  EXPECT_TRUE(::SystemTimeToFileTime(&s, &f));
  return {f.dwLowDateTime, f.dwHighDateTime};
}

FileTime Plus(FileTime t, std::int64_t ticks) {
  const std::uint64_t sum = ((std::uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime) + ticks;
  return {std::uint32_t(sum), std::uint32_t(sum >> 32)};
}

// The error number raised by `call`, 0 when it returns.
int ErrorNumberOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const Error& e) {
    return e.number();
  }
  return 0;
}

// The zones the suite is run in: the zone asked for must be the one in force,
// or every local expectation below would hold trivially.
TEST(DateConversion, TheZoneAskedForIsInForce) {
  const char* tz = std::getenv("TZ");
  const std::string zone = tz ? tz : "";
  const int offset = LocalMinusUtcMinutes();
  TIME_ZONE_INFORMATION info{};
  const bool daylight = GetTimeZoneInformation(&info) == TIME_ZONE_ID_DAYLIGHT;
  struct Known {
    const char* zone;
    int standardOffset, daylightOffset;
  };
  const Known kZones[] = {{"UTC", 0, 0},
                          {"Asia/Tokyo", 540, 540},
                          {"Europe/Berlin", 60, 120},
                          {"America/New_York", -300, -240}};
  for (const Known& k : kZones) {
    if (zone == k.zone) {
      EXPECT_EQ(offset, daylight ? k.daylightOffset : k.standardOffset) << zone;
    }
  }
  RecordProperty("zone", zone);
  RecordProperty("offset", offset);
}

TEST(DateConversion, WorkedExampleAndEdgeCases) {
  const int offset = LocalMinusUtcMinutes();
  const int day = 38472;  // 30 April 2005
  const FileTime example = FileTimeOf(2005, 4, 30, 12, 34, 56, 789);
  // The clock reading, milliseconds dropped; in local time, shifted.
  EXPECT_EQ(FileTimeToDate(example), day + Time(12, 34, 56));
  EXPECT_EQ(FileTimeToLocalDate(example), ShiftedDate(day, 45296, offset));
  if (offset == 540) {
    EXPECT_EQ(FileTimeToLocalDate(example), day + Time(21, 34, 56));
  }
  // Back: the local reading gives the UTC file time, to the second.
  EXPECT_EQ(LocalDateToFileTime(ShiftedDate(day, 45296, offset)),
            FileTimeOf(2005, 4, 30, 12, 34, 56, 0));

  // File time 0 is 1 January 1601 at midnight, a negative date value.
  EXPECT_EQ(FileTimeToDate(FileTime{}), -109205.0);
  // The last tick of a day stays on its day.
  const FileTime lastTick = Plus(FileTimeOf(2005, 4, 30, 23, 59, 59, 999), 9999);
  EXPECT_EQ(FileTimeToDate(lastTick), day + Time(23, 59, 59));
  // The last second a date value can hold, as a file time.
  EXPECT_EQ(FileTimeToDate(Plus(FileTimeOf(9999, 12, 31, 23, 59, 59, 999), 9999)),
            2958465 + Time(23, 59, 59));
  // Date 0 converts without complaint and comes back.
  EXPECT_EQ(FileTimeToLocalDate(LocalDateToFileTime(0.0)), 0.0);
  EXPECT_EQ(LocalDateToFileTime(0.0),
            Plus(FileTimeOf(1899, 12, 30, 0, 0, 0, 0), -std::int64_t(offset) * kTicksPerMinute));
  // A date before day 0 with a time of day, by its own reading.
  EXPECT_EQ(FileTimeToDate(FileTimeOf(1899, 12, 29, 6, 0, 0, 0)), -1.25);
  EXPECT_EQ(LocalDateToFileTime(-1.25),
            Plus(FileTimeOf(1899, 12, 29, 6, 0, 0, 0), -std::int64_t(offset) * kTicksPerMinute));
}

// The shift between local time and UTC is the offset in force now, for a
// winter and a summer date alike; 1 January 2005 05:00 is the example.
TEST(DateConversion, ShiftsUseTheOffsetInForceForEveryDate) {
  const int offset = LocalMinusUtcMinutes();
  struct Row {
    int day;
    int seconds;
  };
  const Row kRows[] = {{38353, 5 * 3600}, {38353, 23 * 3600 + 30 * 60}, {38548, 12 * 3600},
                       {38548, 30}};  // 1 January and 15 July 2005
  for (const Row& r : kRows) {
    SCOPED_TRACE(testing::Message() << r.day << " + " << r.seconds << " s");
    const double local = Date(r.day, r.seconds);
    const double utc = ShiftedDate(r.day, r.seconds, -offset);
    EXPECT_EQ(LocalDateToUtcDate(local), utc);
    EXPECT_EQ(UtcDateToLocalDate(utc), local);
  }
  if (offset == 540) {
    EXPECT_EQ(LocalDateToUtcDate(38353 + Time(5, 0, 0)), 38352 + Time(20, 0, 0));
  }
}

// Both round trips give back every whole-second date value: every day of a
// leap year at a time that changes from day to day, and random moments from
// 1 January 1900 to 30 December 9999.
TEST(DateConversion, RoundTripsOfWholeSecondDates) {
  std::vector<double> dates;
  for (int day = 45292; day < 45292 + 366; ++day) dates.push_back(Date(day, day * 7919 % 86400));
  std::mt19937 random(20050430);
  std::uniform_int_distribution<int> days(2, 2958464), seconds(0, 86399);
  for (int i = 0; i < 3000; ++i) dates.push_back(Date(days(random), seconds(random)));
  int failures = 0;
  for (double d : dates) {
    const double viaFileTime = FileTimeToLocalDate(LocalDateToFileTime(d));
    const double viaUtc = UtcDateToLocalDate(LocalDateToUtcDate(d));
    if (viaFileTime != d || viaUtc != d) {
      ADD_FAILURE() << std::hexfloat << d << " came back as " << viaFileTime << " and " << viaUtc;
      if (++failures > 10) return;
    }
  }
}

// What the platform refuses, and what has no date value, raises Error 5.
TEST(DateConversion, RefusedInputsRaiseInvalidArgument) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Row {
    const char* name;
    std::function<void()> call;
  };
  std::vector<Row> rows = {
      {"31 December 1600 to a file time", [] { LocalDateToFileTime(-109206.0); }},
      {"1 January 100 to a file time", [] { LocalDateToFileTime(-657434.0); }},
      {"1 January 100 to UTC", [] { LocalDateToUtcDate(-657434.0); }},
      {"1 January 100 to local", [] { UtcDateToLocalDate(-657434.0); }},
      {"NaN to a file time", [nan] { LocalDateToFileTime(nan); }},
      {"NaN to UTC", [nan] { LocalDateToUtcDate(nan); }},
      {"infinity to local", [] { UtcDateToLocalDate(std::numeric_limits<double>::infinity()); }},
      {"1 January 10000 to a file time", [] { LocalDateToFileTime(2958466.0); }},
      {"a file time with the top bit", [] { FileTimeToDate({0, 0x80000000u}); }},
      {"the largest count with the top bit", [] { FileTimeToLocalDate({~0u, ~0u}); }},
      {"the largest file time, in 30828", [] { FileTimeToDate({~0u, 0x7FFFFFFFu}); }},
      {"1 January 10000 as a file time",
       [] { FileTimeToDate(FileTimeOf(10000, 1, 1, 0, 0, 0, 0)); }},
  };
  // Shifts that leave the range, where the zone has an offset.
  const int offset = LocalMinusUtcMinutes();
  const double lastSecond = 2958465 + Time(23, 59, 59);
  if (offset > 0) {
    rows.push_back({"local 1 January 1601 is UTC in 1600", [] { LocalDateToFileTime(-109205.0); }});
    rows.push_back({"UTC 31 December 9999 is local 10000",
                    [lastSecond] { UtcDateToLocalDate(lastSecond); }});
  }
  if (offset < 0) {
    rows.push_back({"file time 0 is local 1600", [] { FileTimeToLocalDate(FileTime{}); }});
    rows.push_back({"local 31 December 9999 is UTC 10000",
                    [lastSecond] { LocalDateToUtcDate(lastSecond); }});
  }
  for (const Row& r : rows) EXPECT_EQ(ErrorNumberOf(r.call), 5) << r.name;
}

// Each operation's platform calls in order; each call's failure raises Error 5
// and stops the operation there.
TEST(DateConversion, PlatformCallsInOrderAndEachFailureRaises) {
  const double date = 38472 + Time(12, 34, 56);
  const FileTime fileTime = FileTimeOf(2005, 4, 30, 12, 34, 56, 789);
  struct Row {
    const char* name;
    std::function<void()> call;
    std::vector<std::string> calls;
  };
  const Row kRows[] = {
      {"FileTimeToDate", [&] { FileTimeToDate(fileTime); }, {"FileTimeToSystemTime"}},
      {"FileTimeToLocalDate",
       [&] { FileTimeToLocalDate(fileTime); },
       {"FileTimeToLocalFileTime", "FileTimeToSystemTime"}},
      {"LocalDateToFileTime",
       [&] { LocalDateToFileTime(date); },
       {"SystemTimeToFileTime", "LocalFileTimeToFileTime"}},
      {"LocalDateToUtcDate",
       [&] { LocalDateToUtcDate(date); },
       {"SystemTimeToFileTime", "LocalFileTimeToFileTime", "FileTimeToSystemTime"}},
      {"UtcDateToLocalDate",
       [&] { UtcDateToLocalDate(date); },
       {"SystemTimeToFileTime", "FileTimeToLocalFileTime", "FileTimeToSystemTime"}},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.name);
    {
      RecordingOs os(platform::RealOs());
      ScopedOs installed(os);
      EXPECT_EQ(ErrorNumberOf(r.call), 0);
      EXPECT_EQ(os.CallNames(), r.calls);
    }
    for (size_t failing = 0; failing < r.calls.size(); ++failing) {
      SCOPED_TRACE(r.calls[failing]);
      RecordingOs os(platform::RealOs());
      os.AddFault(Fault{"", int(failing)});
      ScopedOs installed(os);
      EXPECT_EQ(ErrorNumberOf(r.call), 5);
      EXPECT_EQ(os.CallNames(),
                std::vector<std::string>(r.calls.begin(), r.calls.begin() + failing + 1));
    }
  }
}

// The calendar record handed to the platform: day of week filled, the second
// rounded, milliseconds 0.
TEST(DateConversion, TheRecordHandedToThePlatform) {
  struct CapturingOs : platform::ForwardingOs {
    using ForwardingOs::ForwardingOs;
    std::vector<platform::SystemTime> seen;
    bool SystemTimeToFileTime(const platform::SystemTime* in, FileTime* out) override {
      seen.push_back(*in);
      return ForwardingOs::SystemTimeToFileTime(in, out);
    }
  } os(platform::RealOs());
  ScopedOs installed(os);
  const double halfSecond = 0.5 / 86400;
  LocalDateToFileTime(38472 + Time(12, 34, 56) + 0.4 * halfSecond);  // Saturday
  LocalDateToUtcDate(38473 + Time(23, 59, 59) + 1.2 * halfSecond);   // Sunday, rounds to Monday
  UtcDateToLocalDate(-1.25);                                        // Friday
  const std::vector<platform::SystemTime> want = {{2005, 4, 6, 30, 12, 34, 56, 0},
                                                  {2005, 5, 1, 2, 0, 0, 0, 0},
                                                  {1899, 12, 5, 29, 6, 0, 0, 0}};
  EXPECT_EQ(os.seen, want);
}

}  // namespace
}  // namespace WIN32API_Library
