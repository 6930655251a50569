#include "WIN32API_Library/folder_browsing.h"

#include <mutex>

#include "WIN32API_Library/existing_path.h"
#include "platform/allocation_failure.h"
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

std::u16string StartPathStored() {
  const std::lock_guard guard(startPathGuard);
  return BrowseStartPath;
}

using platform::CurrentOs;
namespace win32 = platform::win32;

constexpr std::uintptr_t kSelectionIsPath = 1;

// Selects `start` in the dialog, when it has been created; ignores every other
// message. The dialog answers the selection with nothing to examine.
std::int32_t SelectWhenCreated(WindowHandle dialog, std::uint32_t message,
                               const std::u16string& start) {
  if (message != win32::kBrowseInitialized) return 0;
  (void)CurrentOs().SendMessageW(dialog, win32::kBrowseSetSelectionW, kSelectionIsPath,
                                 reinterpret_cast<std::intptr_t>(start.c_str()));
  return 0;
}

// The callback of the library's own dialogs: their data is the start folder
// each was given, which no other dialog sees. BrowseCallback, which a program
// may install on a dialog of its own with data of its own, never reads data.
int SelectOwnStartFolder(WindowHandle dialog, std::uint32_t message, std::intptr_t,
                         std::intptr_t ownStartFolder) {
  return SelectWhenCreated(dialog, message,
                           *reinterpret_cast<const std::u16string*>(ownStartFolder));
}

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
  info.callback = SelectOwnStartFolder;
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
  return platform::AtEdge(std::u16string(), [&]() -> std::u16string {
    SetStartFolder(startFolder);
    return ShowDialog(owner, title, nullptr, flags, std::u16string(startFolder));
  });
}

std::u16string BrowseForFolderFromRoot(WindowHandle owner, TextView title,
                                       std::intptr_t rootItemIdList, std::uint32_t flags,
                                       TextView startFolder) {
  return platform::AtEdge(std::u16string(), [&]() -> std::u16string {
    SetStartFolder(startFolder);
    return ShowDialog(owner, title, reinterpret_cast<const void*>(rootItemIdList), flags,
                      std::u16string(startFolder));
  });
}

// The data is the program's, whatever it holds: never read.
int WIN32API_LIBRARY_CALLBACK BrowseCallback(HWND__* dialog, unsigned int message, MessageParam,
                                             MessageParam) {
  return platform::AtEdge(0, [&]() -> int {
    if (message != win32::kBrowseInitialized) return 0;
    return SelectWhenCreated(reinterpret_cast<WindowHandle>(dialog), message, StartPathStored());
  });
}

}  // namespace WIN32API_Library
