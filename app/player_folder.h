// The player's folder as the patch run writes in it. The tool runs as
// administrator in a folder a standard user may write, so every name it
// writes may have been prepared by someone else: a link or junction there
// would carry the administrator's write, delete or rename to a file elsewhere.
// The run therefore acts only on files it can prove its own, each through an
// open handle:
//   - a file it makes is made new (never opened over whatever stands at the
//     name) and checked to lie in the folder;
//   - a name that stands in its way is removed only when it is a plain file
//     of the folder (a leftover of an interrupted run), never a link, a
//     junction or a folder, and never through the name a second time;
//   - renames and deletions go through the handle that was checked, to the
//     path the folder itself really has.
// The folder is held open for the run, which keeps Windows from renaming it
// or putting a junction in its place meanwhile.
//
// A virus scanner opens each fresh executable and holds it for a moment, and
// renaming or deleting it is refused meanwhile: the name steps wait such a
// refusal out for a bounded time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/unique.h"

namespace tav {

// How long the run waits out refusals that may be a scanner's hold (a
// sharing violation or access denied), counted from the first: scanners hold
// a fresh file for well under a second as a rule, several seconds on a busy
// machine. The steps of one run share it, so a hold that lasts ends the run
// with its message within this bound.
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
bool MayBeAHold(std::uint32_t reason);

class PlayerFolder {
 public:
  using UniqueFile = WIN32API_Library::platform::UniqueFile;

  // Opens `path` (the program's folder as the platform names it) for a run;
  // none when it cannot be opened or it cannot be told where it leads.
  static std::optional<PlayerFolder> Open(const std::u16string& path);

  // A name of the folder as the run names it to the user and to the calls
  // that take a path.
  std::u16string PathOf(std::u16string_view name) const;
  // The same name in the folder's real place (the \\?\ form), where renames
  // put files.
  std::u16string RealPathOf(std::u16string_view name) const;

  enum class Claim {
    Free,     // nothing stands at the name
    Own,      // a plain file of the folder, now held open by the caller
    Foreign,  // anything else: a link, a junction, a folder, or a file that
              // stays refused; never to be touched
  };
  // Opens what stands at `name` for deleting, renaming and setting its
  // attributes, into `file` when it is Own.
  Claim ClaimName(std::u16string_view name, UniqueFile* file) const;

  // Whether the open `file` is a plain file at `name` in the folder: no link,
  // junction or folder, and its handle reached the folder itself.
  bool HoldsOwnFile(WIN32API_Library::platform::Handle file, std::u16string_view name) const;

  // Frees `name` of a plain file of the folder; false, touching nothing, when
  // something else stands there or the file cannot be removed.
  bool RemoveLeftover(std::u16string_view name) const;

  // Removes a file of the run's own through its handle, which it closes: a
  // read-only one (a copy of a read-only target) loses its attribute first,
  // as Windows deletes no read-only file.
  bool Discard(UniqueFile& file) const;

  // `step`, tried again while it is refused as a scanner's hold refuses, up
  // to the run's bound (kHoldWaitMilliseconds from the first such refusal).
  template <class Step>
  bool WaitingOutHolds(Step step) const {
    if (step()) return true;
    WIN32API_Library::platform::Os& os = WIN32API_Library::platform::CurrentOs();
    if (!MayBeAHold(os.LastError())) return false;
    if (!holdDeadline_) holdDeadline_ = os.GetTickCount64() + kHoldWaitMilliseconds;
    return Retried(*holdDeadline_, kHoldWaitMilliseconds, step, MayBeAHold);
  }

 private:
  PlayerFolder(std::u16string path, std::u16string realPath, UniqueFile held)
      : path_(std::move(path)), realPath_(std::move(realPath)), held_(std::move(held)) {}

  std::u16string path_;      // without a separator at its end
  std::u16string realPath_;  // with one
  UniqueFile held_;
  mutable std::optional<std::uint64_t> holdDeadline_;  // set by the run's first hold
};

// The attribute bits of an open file; kInvalidFileAttributes when they
// cannot be read.
std::uint32_t AttributesOfOpen(WIN32API_Library::platform::Handle file);

}  // namespace tav
