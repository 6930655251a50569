#include "WIN32API_Library/folder_creation.h"

#include "WIN32API_Library/existing_path.h"
#include "WIN32API_Library/path_parts.h"
#include "pathkit/program_folder.h"
#include "platform/os.h"

namespace WIN32API_Library {
namespace {

using platform::CurrentOs;
using platform::ToAnsi;

constexpr std::uint32_t kDriveFixed = 3;  // DRIVE_FIXED

bool pathUsable = false;

bool OnFixedDrive(std::u16string_view path) {
  return CurrentOs().GetDriveTypeA(ToAnsi(path.substr(0, 3)).c_str()) == kDriveFixed;
}

}  // namespace

const bool& PathUsable = pathUsable;

std::u16string MakeFolder(std::u16string_view path) {
  if (!GetExistingPath(path, true, 0).empty()) return std::u16string(path);

  // The walk upwards ends where no parent is left to make: an empty parent, or
  // one no shorter than the folder itself (a root that does not exist).
  const std::u16string parent = GetParentFolder(path, true);
  if (parent.empty() || parent.size() >= path.size()) return {};
  if (MakeFolder(parent).empty()) return {};

  if (!CurrentOs().CreateDirectoryA(ToAnsi(path).c_str())) return {};
  return GetExistingPath(path, true, 0);
}

std::int32_t GetPathKind(std::u16string_view path) {
  if (path.empty()) return 0;

  std::u16string full(path);
  if (GetRootName(path).empty()) full = detail::ProgramFolder() + u"\\" + full;

  if (!GetExistingPath(full, true, 0).empty()) {
    if (!OnFixedDrive(full)) return -2;
    pathUsable = true;
    return -1;
  }
  // Bit 0 is the read-only attribute; the failure value has every bit set.
  const std::uint32_t attributes = CurrentOs().GetFileAttributesA(ToAnsi(full).c_str());
  if ((attributes & 1u) != 0) {
    pathUsable = false;
    return 0;
  }
  pathUsable = true;
  return OnFixedDrive(full) ? 1 : 2;
}

}  // namespace WIN32API_Library
