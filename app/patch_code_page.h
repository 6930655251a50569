// The patch run behind the two buttons: rewrites the pushes of one code page
// into pushes of the other in "Tav.exe" beside the program, through a temporary
// file, keeps a ".OLD" backup, shifts the last-write time by two minutes and
// reports every outcome in a message box.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "app/player_folder.h"
#include "platform/os.h"

namespace tav {

// A run moves the file through one buffer, reused: a chunk of the file at a
// time and a page more, so that its memory stays bounded whatever the file's
// size. The chunk grows with the file, about a 64th of it within these bounds:
// memory new to the process costs a page fault at its first touch (tens of
// microseconds a page under Wine on the build machines), and every chunk a read
// and a write call, so a small file would pay for a large buffer and a large
// one for many calls.
inline constexpr std::uint32_t kSmallestPatchChunk = 64u << 10;
inline constexpr std::uint32_t kLargestPatchChunk = 1u << 20;
// The page the patched file is written in whole multiples of.
inline constexpr std::uint32_t kPatchPageBytes = 4096;

// The chunk for a file of `length` bytes, a whole number of pages.
constexpr std::uint32_t PatchChunkBytes(std::uint32_t length) {
  const std::uint32_t pages = (length / 64 + kPatchPageBytes - 1) / kPatchPageBytes;
  const std::uint32_t share = pages * kPatchPageBytes;
  return std::clamp(share, kSmallestPatchChunk, kLargestPatchChunk);
}

// The folder the runs work in: the one that holds the running program,
// reached when it starts and held for its life, so that whatever its path
// names later, a press works in the folder the program was started from.
struct ProgramFolder {
  std::u16string shownPath;          // as the platform names it, for the messages
  std::optional<PlayerFolder> held;  // none when it could not be reached
};
// Called once, as the program starts, before its window shows.
ProgramFolder HoldProgramFolder();

// `codePage` is 932 or 949; `owner` is the window the message boxes belong to.
void PatchCodePage(std::int32_t codePage, const ProgramFolder& folder,
                   WIN32API_Library::platform::WindowHandle owner = 0);

}  // namespace tav
