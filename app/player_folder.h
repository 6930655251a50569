// The player's folder as the patch run works in it. The tool runs as
// administrator in a folder a standard user may write, and a path names
// whatever its folders and links name at the moment it is read: a junction on
// the way to the folder, changed mid-run, would carry the administrator's
// write, link or rename into another folder. So the run reads the folder's
// path once, first, and holds the folder it reached; from then on every open,
// creation, link, rename and removal of the run reaches its file by a name in
// that held folder (relative to its handle), never through the folder's path
// again, and nothing but this type turns a name into one of those steps.
//
// Every name it writes may have been prepared by someone else, so the run
// acts only on files it can prove its own, each through an open handle:
//   - a file it makes is made new (never opened over whatever stands at the
//     name) and checked to lie in the folder;
//   - a name that stands in its way is removed only when it is a plain file
//     of the folder (a leftover of an interrupted run): one name of a file
//     that lies in the folder, never a link, a junction, a folder, or a file
//     that has a second name elsewhere (a hard link), whose attributes or
//     removal would reach that other name too;
//   - renames and removals go through the handle that was checked.
// The folder is held without delete sharing, which keeps Windows from
// renaming it meanwhile.
//
// A virus scanner opens each fresh executable and holds it for a moment, and
// renaming or deleting it is refused meanwhile: the name steps wait such a
// refusal out for a bounded time.
#pragma once

#include <cstddef>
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

// A file's name in the player's folder: one name, never a path. It is made
// from a literal alone, checked as the program is compiled, so no text put
// together at run time can become one.
class NameInFolder {
 public:
  template <std::size_t N>
  consteval NameInFolder(const char16_t (&name)[N]) : name_(name, N - 1) {
    if (name_.empty() || name_ == u"." || name_ == u"..") throw "a name in the folder is a name";
    for (char16_t c : name_) {
      if (c == u'\\' || c == u'/' || c == u':' || c == 0) throw "a name in the folder is no path";
    }
  }
  std::u16string_view view() const { return name_; }
  // NUL-terminated: a literal is.
  const char16_t* c_str() const { return name_.data(); }

 private:
  std::u16string_view name_;
};

// The path of `name` in the folder as the user knows it (the program's folder
// as the platform names it): for the messages and the existence test, never
// for a file call.
std::u16string ShownPath(std::u16string_view folderPath, NameInFolder name);

// A file's number on its volume: two handles with the same number in one
// folder reach the same file.
using FileId = std::uint64_t;

// What the run holds open of a file: its handle and what it knows of it.
struct OpenFile {
  WIN32API_Library::platform::UniqueFile handle;
  std::uint32_t attributes = 0;  // kInvalidFileAttributes when they cannot be read
  std::optional<FileId> id;      // none when it cannot be read
};

class PlayerFolder {
 public:
  using UniqueFile = WIN32API_Library::platform::UniqueFile;
  using Handle = WIN32API_Library::platform::Handle;

  // Opens the folder at `path` (the program's folder as the platform names
  // it) and holds it for the run; none, with the reason left, when it cannot
  // be opened or it cannot be told where it lies.
  static std::optional<PlayerFolder> Open(const std::u16string& path);

  // Opens `name` to read it, through a link there (a target that is one is
  // read, and only its name replaced), no one else reading or writing it
  // meanwhile; with the right to give it a second name and to set its
  // attributes, which only a plain file of the folder is given. Its names may
  // be removed meanwhile: a second name that a cut run left is a leftover.
  // None, with the reason left, when it cannot be opened.
  std::optional<OpenFile> OpenToRead(NameInFolder name) const;
  // Whether the open `file` is a plain file at `name` in the folder: no link,
  // junction or folder, its handle reached the folder itself, and it has no
  // other name, or is `alsoNameOf` by another name.
  bool HoldsPlainFile(Handle file, NameInFolder name,
                      std::optional<FileId> alsoNameOf = std::nullopt) const;
  // The length and the number of the file `name` leads to, read without
  // holding it; none when they cannot be told.
  std::optional<std::uint64_t> LengthOf(NameInFolder name) const;
  std::optional<FileId> IdAt(NameInFolder name) const;
  // Opens `name` to compare it, sharing it for reading: a link there is
  // followed, as the name leads there for every reader.
  UniqueFile OpenToCompare(NameInFolder name) const;
  // The attribute bits of what stands at `name`; kInvalidFileAttributes when
  // nothing does or they cannot be read.
  std::uint32_t AttributesAt(NameInFolder name) const;

  // Makes the file `name` new, to write it, and proves it lies in the folder;
  // invalid, with the reason left, when anything stands at the name (a
  // leftover is the caller's to remove first) or the file cannot be made or
  // proved. A file made but not proved is removed again; `made` tells whether
  // there was one.
  UniqueFile MakeNew(NameInFolder name, bool* made = nullptr) const;

  enum class Claim {
    Free,     // nothing stands at the name
    Own,      // a plain file of the folder, now held open by the caller
    Foreign,  // anything else: a link, a junction, a folder, a file with a
              // second name, or a file that stays refused; never to be touched
  };
  // Opens what stands at `name` for deleting, renaming and setting its
  // attributes, into `file` when it is Own. `alsoNameOf` admits one more
  // kind: a second name of that file (the run's own staged second name of
  // the target, which a cut run leaves behind).
  Claim ClaimName(NameInFolder name, UniqueFile* file,
                  std::optional<FileId> alsoNameOf = std::nullopt) const;

  // Frees `name` of a plain file of the folder (or of a second name of
  // `alsoNameOf`); false, touching nothing, when something else stands there
  // or the file cannot be removed.
  bool RemoveLeftover(NameInFolder name, std::optional<FileId> alsoNameOf = std::nullopt) const;

  // Removes a file of the run's own through its handle, which it closes. One
  // that is read-only (a copy of a read-only target) loses its attribute
  // first, as Windows deletes no read-only file; that is left alone where the
  // file has another name, which would lose it too.
  bool Discard(UniqueFile& file) const;

  // Gives the open `file` the further name `name`, replacing what stands
  // there: the file itself is its backup.
  bool GiveName(Handle file, NameInFolder name) const;
  // Renames the open `file` to `name`, replacing what stands there.
  bool MoveTo(Handle file, NameInFolder name) const;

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
  PlayerFolder(std::u16string realPath, UniqueFile held)
      : realPath_(std::move(realPath)), held_(std::move(held)) {}

  // Opens what `name` leads to for reading its attributes alone, which shares
  // it with any holder.
  UniqueFile OpenToLookAt(NameInFolder name) const;
  UniqueFile OpenName(NameInFolder name, std::uint32_t access, std::uint32_t shareMode,
                      std::uint32_t disposition, std::uint32_t flags) const;

  std::u16string realPath_;  // where the held folder lies, \\?\ form, with a separator at its end
  UniqueFile held_;
  mutable std::optional<std::uint64_t> holdDeadline_;  // set by the run's first hold
};

// The attribute bits of an open file; kInvalidFileAttributes when they
// cannot be read.
std::uint32_t AttributesOfOpen(WIN32API_Library::platform::Handle file);

}  // namespace tav
