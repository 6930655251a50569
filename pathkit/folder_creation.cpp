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
  const std::optional<std::string> root = ToAnsi(path.substr(0, 3));
  return root && CurrentOs().GetDriveTypeA(root->c_str()) == kDriveFixed;
}

// The attributes of the path; a path the code page cannot spell has none.
std::uint32_t AttributesOf(std::u16string_view path) {
  const std::optional<std::string> ansi = ToAnsi(path);
  return ansi ? CurrentOs().GetFileAttributesA(ansi->c_str()) : platform::kInvalidFileAttributes;
}

}  // namespace

const bool& PathUsable = pathUsable;

std::u16string MakeFolder(std::u16string_view path) {
  if (!GetExistingPath(path, true, 0).empty()) return std::u16string(path);
  // A name the code page cannot spell is never made, nor any folder above it.
  const std::optional<std::string> ansiPath = ToAnsi(path);
  if (!ansiPath) return {};

  // The walk upwards ends where no parent is left to make: an empty parent, or
  // one no shorter than the folder itself (a root that does not exist).
  const std::u16string parent = GetParentFolder(path, true);
  if (parent.empty() || parent.size() >= path.size()) return {};
  if (MakeFolder(parent).empty()) return {};

  if (!CurrentOs().CreateDirectoryA(ansiPath->c_str())) return {};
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
  const std::uint32_t attributes = AttributesOf(full);
  if ((attributes & 1u) != 0) {
    pathUsable = false;
    return 0;
  }
  pathUsable = true;
  return OnFixedDrive(full) ? 1 : 2;
}

}  // namespace WIN32API_Library
