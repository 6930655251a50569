// The patch run behind the two buttons: rewrites the pushes of one code page
// into pushes of the other in "Tav.exe" beside the program, through a temporary
// file, keeps a ".OLD" backup, shifts the last-write time by two minutes and
// reports every outcome in a message box.
#pragma once

#include <cstdint>
#include <string>

#include "platform/os.h"

namespace tav {

// The patch moves the file through one buffer of this many bytes (and four
// more), reused, so a run takes the same memory whatever the file's size.
inline constexpr std::uint32_t kPatchChunkBytes = 1u << 20;

// `codePage` is 932 or 949; `owner` is the window the message boxes belong to.
void PatchCodePage(std::int32_t codePage, WIN32API_Library::platform::WindowHandle owner = 0);

}  // namespace tav
