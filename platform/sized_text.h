// The "call, enlarge, call again" of the platform's calls that write a text
// into a buffer the caller sizes, in one place, and one way to read what they
// left: `Text()`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "platform/os.h"
#include "platform/win32_values.h"

namespace WIN32API_Library::platform {

// The longest text such a call writes, the longest path Windows takes, and
// its NUL.
inline constexpr std::uint32_t kLongestTextWithNul = 32768;

// What the calls left: the buffer as the last call wrote it, and its answer.
struct SizedCallResult {
  std::u16string buffer;
  std::uint32_t answer = 0;

  // The text the call wrote, by its answer; none when the call failed (its
  // reason stands) or the text did not fit even the second time: longer than
  // any path (ERROR_FILENAME_EXCED_RANGE) where it did not fit the room of
  // the longest or asked for more, else grown in between
  // (ERROR_INSUFFICIENT_BUFFER). The reason is left where `os` keeps it.
  std::optional<std::u16string> Text(Os& os) && {
    if (answer == 0) return std::nullopt;
    if (answer >= buffer.size()) {
      const bool longerThanAnyPath =
          answer > kLongestTextWithNul || buffer.size() >= kLongestTextWithNul;
      os.SetLastError(longerThanAnyPath ? win32::kErrorFilenameExceedsRange
                                        : win32::kErrorInsufficientBuffer);
      return std::nullopt;
    }
    buffer.resize(answer);
    return std::move(buffer);
  }
  std::optional<std::u16string> Text() && { return std::move(*this).Text(CurrentOs()); }
};

// A call that answers the length it wrote when the text fits (less than the
// size it was given), the size it needs, its NUL included, when it does not,
// and 0 when it fails, leaving its reason: `call(buffer, size)` with a buffer
// of `firstSize` units and, when the text did not fit, once more with a
// buffer of the size it asked for, unless that is more than any path needs.
template <class Call>
SizedCallResult CallWithRoom(std::uint32_t firstSize, Call&& call) {
  SizedCallResult result{std::u16string(firstSize, u'\0')};
  result.answer = call(result.buffer.data(), firstSize);
  if (result.answer > firstSize && result.answer <= kLongestTextWithNul) {
    result.buffer.assign(result.answer, u'\0');
    result.answer = call(result.buffer.data(), result.answer);
  }
  return result;
}

// A call that cuts its text to the buffer and then answers the buffer's size,
// never saying what it needs (the running program's path): `call(buffer,
// size)` with a buffer of `firstSize` units and, when the text was cut, once
// more in the room of the longest text. A text cut even there is longer than
// any path.
template <class Call>
SizedCallResult CallWithRoomCutting(std::uint32_t firstSize, Call&& call) {
  SizedCallResult result{std::u16string(firstSize, u'\0')};
  result.answer = call(result.buffer.data(), firstSize);
  if (result.answer == firstSize && firstSize < kLongestTextWithNul) {
    result.buffer.assign(kLongestTextWithNul, u'\0');
    result.answer = call(result.buffer.data(), kLongestTextWithNul);
  }
  return result;
}

}  // namespace WIN32API_Library::platform
