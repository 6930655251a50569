// The five conversions: each platform call's answer is tested before the next
// step, and an input that any step refuses raises Error 5 rather than giving a
// value that names another moment.
#include "WIN32API_Library/date_conversion.h"

#include "filekit/date_arithmetic.h"
#include "filekit/toolkit_errors.h"
#include "platform/allocation_failure.h"
#include "platform/os.h"

namespace WIN32API_Library {
namespace {

using platform::CurrentOs;
using platform::SystemTime;

// A shift into or out of local time near either end of the file-time range
// can wrap past zero; the platform hands such a count back as if it were
// valid, with the top bit set, which no file time may have.
bool IsValidFileTime(const FileTime& t) { return (t.dwHighDateTime & 0x80000000u) == 0; }

SystemTime CalendarOf(double date) {
  const auto calendar = filekit::CalendarOfDate(date);
  if (!calendar) filekit::RaiseInvalidArgument();
  return *calendar;
}

double DateOf(const SystemTime& calendar) {
  const auto date = filekit::DateOfCalendar(calendar);
  if (!date) filekit::RaiseInvalidArgument();
  return *date;
}

FileTime FileTimeOf(const SystemTime& calendar) {
  FileTime fileTime;
  if (!CurrentOs().SystemTimeToFileTime(&calendar, &fileTime)) filekit::RaiseInvalidArgument();
  return fileTime;
}

SystemTime CalendarOf(const FileTime& fileTime) {
  SystemTime calendar;
  if (!CurrentOs().FileTimeToSystemTime(&fileTime, &calendar)) filekit::RaiseInvalidArgument();
  return calendar;
}

FileTime ToLocal(const FileTime& utc) {
  // A count with the top bit set is refused before the shift, which could
  // otherwise wrap it round to a small, valid-looking count.
  if (!IsValidFileTime(utc)) filekit::RaiseInvalidArgument();
  FileTime local;
  if (!CurrentOs().FileTimeToLocalFileTime(&utc, &local) || !IsValidFileTime(local)) {
    filekit::RaiseInvalidArgument();
  }
  return local;
}

FileTime ToUtc(const FileTime& local) {
  FileTime utc;
  if (!CurrentOs().LocalFileTimeToFileTime(&local, &utc) || !IsValidFileTime(utc)) {
    filekit::RaiseInvalidArgument();
  }
  return utc;
}

}  // namespace

double FileTimeToDate(const FileTime& fileTime) {
  return platform::AtEdge(0.0, [&]() -> double {
    return DateOf(CalendarOf(fileTime));
  });
}

double FileTimeToLocalDate(const FileTime& fileTime) {
  return platform::AtEdge(0.0, [&]() -> double {
    return DateOf(CalendarOf(ToLocal(fileTime)));
  });
}

FileTime LocalDateToFileTime(double localDate) {
  return platform::AtEdge(FileTime(), [&]() -> FileTime {
    return ToUtc(FileTimeOf(CalendarOf(localDate)));
  });
}

double LocalDateToUtcDate(double localDate) {
  return platform::AtEdge(0.0, [&]() -> double {
    return DateOf(CalendarOf(ToUtc(FileTimeOf(CalendarOf(localDate)))));
  });
}

double UtcDateToLocalDate(double utcDate) {
  return platform::AtEdge(0.0, [&]() -> double {
    return DateOf(CalendarOf(ToLocal(FileTimeOf(CalendarOf(utcDate)))));
  });
}

}  // namespace WIN32API_Library
