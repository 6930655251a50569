// Conversions between file times (UTC, 100-nanosecond intervals since 1601)
// and date values (days since 30 December 1899, the fraction the time of day,
// from 1 January 100 to 31 December 9999).
//
// Every date value produced holds whole seconds: a file time's fraction of a
// second is dropped. A date value's fraction of a second is rounded to the
// nearest second when it is read. The shifts between UTC and local time use
// the offset in force at the moment of the call, for every date alike.
//
// An input the platform cannot convert (a date value before 1 January 1601 or
// not a date at all, a file time of 2^63 or more, a result after 31 December
// 9999 or before 1601) raises Error with kInvalidArgumentError (5).
#pragma once

#include "WIN32API_Library/value.h"

namespace WIN32API_Library {

// The date value of a file time's own clock reading, without a time-zone shift.
double FileTimeToDate(const FileTime& fileTime);
// The local date value of a UTC file time.
double FileTimeToLocalDate(const FileTime& fileTime);
// The UTC file time of a local date value.
FileTime LocalDateToFileTime(double localDate);
// A local date value shifted to UTC, and back.
double LocalDateToUtcDate(double localDate);
double UtcDateToLocalDate(double utcDate);

}  // namespace WIN32API_Library
