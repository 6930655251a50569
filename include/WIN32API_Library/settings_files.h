// One key of an INI settings file, written or read through the platform's
// private-profile calls. A file name without a drive or server root is a name
// in the running program's folder (a.ini, conf\a.ini and \a.ini alike).
// A file that begins with a UTF-16 byte order mark keeps every character; any
// other keeps its texts in the system's ANSI code page, and a section, key or
// value that code page cannot spell is refused (ERROR_NO_UNICODE_TRANSLATION),
// never written as another text. A file is never turned from one form into
// the other. The private-profile calls take no path whose full form has 260
// code units or more: such a file name is refused (ERROR_FILENAME_EXCED_RANGE).
// A shorter one written in the long form (\\?\C:\dir\a.ini) reaches them in its
// ordinary form where the system makes that back into the same path; where
// it would name another file (a.ini. as a.ini, nul.ini as the device) it is
// refused (ERROR_INVALID_NAME).
//
// A settings file is a file on a disk: nothing else is read or written, and
// no procedure waits on a device. A name the system reads as a device (con,
// prn, aux, nul, com0 to com9, lpt0 to lpt9, with or without an extension, in
// any letter case, in any folder: aux.ini, COM1, nul .txt) is refused
// (ERROR_INVALID_NAME) before anything is opened. A file that is there is
// first opened for its attributes alone, which reads nothing, and taken only
// when the system calls it a file on a disk; a pipe or any other device is
// refused (ERROR_BAD_FILE_TYPE), a folder with the open's own reason. A write
// refused so answers 0; a read gives the default.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "WIN32API_Library/value.h"

namespace WIN32API_Library {

// Writes `value` as text: a text unchanged, an integer in decimal, a
// floating-point number in its shortest exact decimal form ("." as the decimal
// point; plain digits from 1e-7 up to 1e21, so a number read gives its whole
// part, an exponent outside), a Boolean as -1 or 0 (the library's true and
// false, so a number read gives them back), a date as YYYY-MM-DD or
// YYYY-MM-DD hh:mm:ss, the empty value as the empty text. 0 for an empty file
// name or a failed write, else nonzero.
std::int32_t WriteIniValue(TextView fileName, TextView section,
                           TextView key, const Value& value);

// With `asNumber`: the key's value read as a whole number, else `fallback` as a
// 32-bit integer (a text counts by its leading whole number, as the platform
// reads stored values; a floating-point number is rounded to even). Without:
// the key's value text (at most 254 bytes in the system's ANSI code page, or
// 254 code units of a UTF-16 file), else
// `fallback` written as WriteIniValue writes it. A missing file, section or key
// counts as missing.
std::variant<std::int32_t, std::u16string> ReadIniValue(TextView fileName,
                                                         TextView section,
                                                         TextView key,
                                                         const Value& fallback, bool asNumber);

}  // namespace WIN32API_Library
