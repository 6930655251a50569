#include "platform/program_path.h"

#include "platform/os.h"
#include "platform/sized_text.h"
#include "platform/win32_values.h"

namespace WIN32API_Library::platform {

// Read through the wide call: the path is the program's real name, also where
// the ANSI code page cannot spell it. A path cut even in the room of the
// longest path fails, since a part of a path names another place.
std::u16string ProgramPath() {
  return CallWithRoomCutting(260,
                             [](char16_t* buffer, std::uint32_t size) {
                               return CurrentOs().GetModuleFileNameW(buffer, size);
                             })
      .Text()
      .value_or(std::u16string());
}

std::u16string ProgramFolder() {
  const std::u16string path = ProgramPath();
  const auto last = path.find_last_of(u"\\/");
  if (last != std::u16string::npos) return path.substr(0, last);
  // An empty path keeps the platform's reason; a path without a folder has none.
  if (!path.empty()) platform::SetLastError(platform::win32::kErrorPathNotFound);
  return {};
}

}  // namespace WIN32API_Library::platform
