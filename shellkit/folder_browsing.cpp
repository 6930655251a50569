#include "WIN32API_Library/folder_browsing.h"


#include "WIN32API_Library/existing_path.h"
#include "platform/os.h"
#include "platform/unique.h"
#include "platform/win32_values.h"

namespace WIN32API_Library {

std::u16string BrowseStartPath;

namespace {

using platform::CurrentOs;
namespace win32 = platform::win32;

constexpr std::uintptr_t kSelectionIsPath = 1;
// Larger than any path the platform writes (260 code units), which it does not
// check.
constexpr std::size_t kPathBufferSize = 1024;

std::u16string ShowDialog(WindowHandle owner, std::u16string_view title, const void* root,
                          std::uint32_t flags) {
  platform::BrowseInfoW info;
  info.owner = owner;
  info.root = root;
  info.title = title;
  info.flags = flags;
  info.callback = BrowseCallback;
  info.callbackData = 0;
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
  BrowseStartPath = startFolder;
  return ShowDialog(owner, title, nullptr, flags);
}

std::u16string BrowseForFolderFromRoot(WindowHandle owner, TextView title,
                                       std::intptr_t rootItemIdList, std::uint32_t flags,
                                       TextView startFolder) {
  BrowseStartPath = startFolder;
  return ShowDialog(owner, title, reinterpret_cast<const void*>(rootItemIdList), flags);
}

std::int32_t BrowseCallback(WindowHandle dialog, std::uint32_t message, std::intptr_t,
                            std::intptr_t) {
  if (message == win32::kBrowseInitialized) {
    // The dialog answers this message with nothing to examine.
    (void)CurrentOs().SendMessageW(dialog, win32::kBrowseSetSelectionW, kSelectionIsPath,
                                   reinterpret_cast<std::intptr_t>(BrowseStartPath.c_str()));
  }
  return 0;
}

}  // namespace WIN32API_Library
