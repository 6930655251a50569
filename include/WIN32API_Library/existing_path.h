// Does a loosely written path exist, and under what exact text? Plus the text
// and short/long-name helpers the answer is built from.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "WIN32API_Library/value.h"

namespace WIN32API_Library {

// The cleaned or canonical path when it exists, else the empty text.
// `windowHandle` 0 means none; otherwise the text is first read as the name of
// a special folder, owned by that window. Only a letter and a colon name a
// drive: a root such as "1:" or "ab:" names none (ERROR_INVALID_DRIVE).
std::u16string GetExistingPath(TextView path, bool withTrailingSeparator,
                               WindowHandle windowHandle = 0);

// A text: up to its first NUL. With a length below 0: the text's stored bytes
// (two per code unit, low byte first) read in the system's ANSI code page. With
// a length of 0 or more: its first `length` code units.
std::u16string BufferToText(TextView text);
std::u16string BufferToText(TextView text, std::int32_t length);
// A byte array: its bytes taken pairwise as code units, low byte first (NULs
// kept). With a length below 0: the bytes read in the ANSI code page. With a
// length of 0 or more: the first `length` bytes taken pairwise. An odd last
// byte becomes a code unit of its own; an empty array gives the empty text.
std::u16string BufferToText(std::span<const std::uint8_t> bytes);
std::u16string BufferToText(std::span<const std::uint8_t> bytes, std::int32_t length);
// A value of any kind, for callers that hold one: texts and byte arrays as
// above, every other kind gives the empty text.
std::u16string BufferToText(const Value& value, std::optional<std::int32_t> length);

// The short (8.3) and long forms of a path as the file system gives them, or
// the empty text. An answer in the long form (\\?\...) for a path the caller
// wrote in the ordinary form comes back in the ordinary form only where the
// system makes that back into the same path; otherwise (a name ending in "."
// or " ", a device's name) it keeps the long form.
std::u16string GetShortPath(TextView path);
std::u16string GetLongPath(TextView path);

// The raw platform calls: `buffer` receives what the platform wrote followed by
// the rest of the NULs of the buffer; the result is the platform's count.
std::int32_t ShortPathName(TextView path, std::u16string& buffer,
                           std::int32_t bufferLength);
std::int32_t LongPathName(TextView path, std::u16string& buffer,
                          std::int32_t bufferLength);

// Nonzero when the path is an existing folder.
std::int32_t IsFolder(TextView path);

}  // namespace WIN32API_Library
