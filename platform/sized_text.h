// The "call, enlarge, call again" of the platform's calls that write a text
// into a buffer the caller sizes, in one place. Such a call answers the
// length it wrote when the text fits (less than the size it was given), the
// size it needs, its NUL included, when it does not, and 0 when it fails,
// leaving its reason.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "platform/os.h"
#include "platform/win32_values.h"

namespace WIN32API_Library::platform {

// The longest text such a call writes, the longest path Windows takes, and
// its NUL: a call that asks for more is not asked again.
inline constexpr std::uint32_t kLongestTextWithNul = 32768;

// What the calls left: the buffer as the last call wrote it, and its answer.
struct SizedCallResult {
  std::u16string buffer;
  std::uint32_t answer = 0;

  bool Fitted() const { return answer != 0 && answer < buffer.size(); }
  // The text the call wrote, by its answer; none when the call failed (its
  // reason stands) or the text did not fit even the second time
  // (ERROR_INSUFFICIENT_BUFFER: it grew in between, or is longer than any
  // path).
  std::optional<std::u16string> Text() && {
    if (answer == 0) return std::nullopt;
    if (!Fitted()) {
      SetLastError(win32::kErrorInsufficientBuffer);
      return std::nullopt;
    }
    buffer.resize(answer);
    return std::move(buffer);
  }
};

// `call(buffer, size)` with a buffer of `firstSize` units and, when the text
// did not fit, once more with a buffer of the size it asked for.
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

}  // namespace WIN32API_Library::platform
