// A virus scanner opens each fresh executable and holds it for a moment, and
// renaming or deleting it is refused meanwhile: the run's name steps wait such
// a refusal out, the window answering, for a bounded time that the steps of one
// run share, so that a hold that lasts ends the run with its message within
// that bound.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/os.h"
#include "platform/win32_values.h"

namespace tav {

// How long the run waits out refusals that may be a scanner's hold (a
// sharing violation or access denied), counted from the first: scanners hold
// a fresh file for well under a second as a rule, several seconds on a busy
// machine.
inline constexpr std::uint64_t kHoldWaitMilliseconds = 10'000;
// The pause between two tries, during which the window's events are handled.
inline constexpr std::uint32_t kRetryPauseMilliseconds = 50;

// Runs `step` until it succeeds, or until `keepTrying(reason)` says no or the
// clock reaches `deadline` (as GetTickCount64 reads it); the window answers
// between tries. Should the clock stand still, the pauses between the tries
// end it after `longestWait` milliseconds. The reason of the last failure is
// left for the caller.
template <class Step, class KeepTrying>
bool Retried(std::uint64_t deadline, std::uint64_t longestWait, Step step, KeepTrying keepTrying) {
  WIN32API_Library::platform::Os& os = WIN32API_Library::platform::CurrentOs();
  for (std::uint64_t waited = 0; !step(); waited += kRetryPauseMilliseconds) {
    const std::uint32_t reason = os.LastError();
    if (!keepTrying(reason) || os.GetTickCount64() >= deadline || waited >= longestWait) {
      os.SetLastError(reason);
      return false;
    }
    os.ProcessPendingEvents();
    os.Sleep(kRetryPauseMilliseconds);
  }
  return true;
}

// Whether a refusal may be a scanner's hold that ends by itself.
inline bool MayBeAHold(std::uint32_t reason) {
  namespace win32 = WIN32API_Library::platform::win32;
  return reason == win32::kErrorSharingViolation || reason == win32::kErrorAccessDenied;
}

// One run's patience with holds: its bound starts at the first refusal of any
// of its steps.
class HoldWait {
 public:
  // `step`, tried again while it is refused as a hold refuses, within the bound.
  template <class Step>
  bool Try(Step step) {
    if (step()) return true;
    WIN32API_Library::platform::Os& os = WIN32API_Library::platform::CurrentOs();
    if (!MayBeAHold(os.LastError())) return false;
    if (!deadline_) deadline_ = os.GetTickCount64() + kHoldWaitMilliseconds;
    return Retried(*deadline_, kHoldWaitMilliseconds, step, MayBeAHold);
  }

 private:
  std::optional<std::uint64_t> deadline_;
};

}  // namespace tav
