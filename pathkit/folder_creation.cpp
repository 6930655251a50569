#include "WIN32API_Library/folder_creation.h"

#include <atomic>

#include "WIN32API_Library/existing_path.h"
#include "WIN32API_Library/path_parts.h"
#include "pathkit/resolver_handover.h"
#include "pathkit/text_helpers.h"
#include "platform/allocation_failure.h"
#include "platform/long_paths.h"
#include "platform/os.h"
#include "platform/path_queries.h"
#include "platform/program_path.h"
#include "platform/win32_values.h"

namespace WIN32API_Library {
namespace {

using platform::AttributesOf;
using platform::CurrentOs;
using platform::SetLastError;
namespace win32 = platform::win32;

std::atomic<bool> pathUsable = false;

bool OnFixedDrive(std::u16string_view path) {
  const std::u16string root(path.substr(0, 3));
  return CurrentOs().GetDriveTypeW(root.c_str()) == win32::kDriveFixed;
}

}  // namespace

const std::atomic<bool>& PathUsable = pathUsable;

std::u16string MakeFolder(TextView path) {
  return platform::AtEdge(std::u16string(), [&]() -> std::u16string {
    // The long form is taken as written: the resolver, which cleans blanks
    // at the ends, would find "d" for "\\?\C:\d ".
    const bool longForm = platform::FormOf(path) == platform::PathForm::Long;
    const std::u16string_view written = text::CutAtNul(path);
    const bool exists = longForm ? AttributesOf(written) != platform::kInvalidFileAttributes
                                 : !GetExistingPath(path, true, 0).empty();
    if (exists) return std::u16string(path);

    // The walk upwards ends where no parent is left to make: an empty parent, or
    // one no shorter than the folder itself (a root that does not exist). The
    // resolver's reason for the folder stands.
    const std::u16string parent = GetParentFolder(path, true);
    if (parent.empty() || parent.size() >= path.size()) return {};
    if (MakeFolder(parent).empty()) return {};

    const std::optional<std::u16string> asked =
        platform::SystemPath(longForm ? written : path, platform::kLongestOrdinaryFolder);
    if (!asked || !CurrentOs().CreateDirectoryW(asked->c_str())) return {};
    // The answer is what was made: in the long form the very name written,
    // else the folder as the resolver finds it.
    if (!longForm) return GetExistingPath(path, true, 0);
    std::u16string made(written);
    if (made.back() != u'\\') made += u'\\';
    return made;
  });
}

std::int32_t GetPathKind(TextView path) {
  return platform::AtEdge(std::int32_t(0), [&]() -> std::int32_t {
    if (path.empty()) {
      SetLastError(win32::kErrorInvalidParameter);
      return 0;
    }

    if (detail::RootNamesNoDrive(path)) {
      SetLastError(win32::kErrorInvalidDrive);
      pathUsable = false;
      return 0;
    }
    std::u16string full(path);
    if (GetRootName(path).empty()) {
      const std::u16string folder = platform::ProgramFolder();
      if (folder.empty()) {  // the platform cannot tell where the name would be
        pathUsable = false;
        return 0;
      }
      full = folder + u"\\" + full;
    }

    if (!GetExistingPath(full, true, 0).empty()) {
      if (!OnFixedDrive(full)) return -2;
      pathUsable = true;
      return -1;
    }
    // Bit 0 is the read-only attribute; the failure value has every bit set.
    const std::uint32_t attributes = AttributesOf(full);
    if ((attributes & win32::kFileAttributeReadOnly) != 0) {
      if (attributes != platform::kInvalidFileAttributes) SetLastError(win32::kErrorAccessDenied);
      pathUsable = false;
      return 0;
    }
    pathUsable = true;
    return OnFixedDrive(full) ? 1 : 2;
  });
}

}  // namespace WIN32API_Library
