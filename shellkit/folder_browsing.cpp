#include "WIN32API_Library/folder_browsing.h"

#include <mutex>

#include "WIN32API_Library/existing_path.h"
#include "platform/os.h"
#include "platform/unique.h"
#include "platform/win32_values.h"

namespace WIN32API_Library {

std::u16string BrowseStartPath;

namespace {

// Guards BrowseStartPath, which the dialogs of several threads may set.
std::mutex startPathGuard;

// The start folder of a dialog: kept for BrowseStartPath's readers, and handed
// to the dialog's own callback, so that dialogs open on several threads each
// select their own.
void SetStartFolder(std::u16string_view startFolder) {
  const std::lock_guard guard(startPathGuard);
  BrowseStartPath = startFolder;
}

using platform::CurrentOs;
namespace win32 = platform::win32;

constexpr std::uintptr_t kSelectionIsPath = 1;
// Larger than any path the platform writes (260 code units), which it does not
// check.
constexpr std::size_t kPathBufferSize = 1024;

std::u16string ShowDialog(WindowHandle owner, std::u16string_view title, const void* root,
                          std::uint32_t flags, const std::u16string& startFolder) {
  platform::BrowseInfoW info;
  info.owner = owner;
  info.root = root;
  info.title = title;
  info.flags = flags;
  info.callback = BrowseCallback;
  info.callbackData = reinterpret_cast<std::intptr_t>(&startFolder);
  const platform::UniqueItemIdList chosen(CurrentOs().SHBrowseForFolderW(info));
  if (!chosen.valid()) {
    // The dialog answers a cancel and a failure to show itself alike.
    platform::SetLastError(win32::kErrorCancelled);
    return {};
  }
  std::u16string path(kPathBufferSize, u'\0');
  // Fails, with its reason, for an item that is no folder of the file system.
  if (!CurrentOs().SHGetPathFromIDListW(chosen.get(), path.data())) return {};
  return BufferToText(path);
}

}  // namespace

std::u16string BrowseForFolder(WindowHandle owner, TextView title,
                               TextView startFolder, std::uint32_t flags) {
  SetStartFolder(startFolder);
  return ShowDialog(owner, title, nullptr, flags, std::u16string(startFolder));
}

std::u16string BrowseForFolderFromRoot(WindowHandle owner, TextView title,
                                       std::intptr_t rootItemIdList, std::uint32_t flags,
                                       TextView startFolder) {
  SetStartFolder(startFolder);
  return ShowDialog(owner, title, reinterpret_cast<const void*>(rootItemIdList), flags,
                    std::u16string(startFolder));
}

// The dialogs this library opens hand the callback their own start folder;
// one opened elsewhere (no data) selects BrowseStartPath.
std::int32_t BrowseCallback(WindowHandle dialog, std::uint32_t message, std::intptr_t,
                            std::intptr_t data) {
  if (message != win32::kBrowseInitialized) return 0;
  std::u16string start;
  if (data != 0) {
    start = *reinterpret_cast<const std::u16string*>(data);
  } else {
    const std::lock_guard guard(startPathGuard);
    start = BrowseStartPath;
  }
  // The dialog answers this message with nothing to examine.
  (void)CurrentOs().SendMessageW(dialog, win32::kBrowseSetSelectionW, kSelectionIsPath,
                                 reinterpret_cast<std::intptr_t>(start.c_str()));
  return 0;
}

}  // namespace WIN32API_Library
