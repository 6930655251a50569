#include "WIN32API_Library/folder_browsing.h"

#include <optional>
#include <utility>

#include "WIN32API_Library/existing_path.h"
#include "platform/os.h"

namespace WIN32API_Library {

std::u16string BrowseStartPath;

namespace {

using platform::CurrentOs;

constexpr std::uint32_t kBffmInitialized = 1;
constexpr std::uint32_t kBffmSetSelectionA = 0x400 + 102;  // WM_USER + 102
constexpr std::uintptr_t kSelectionIsPath = 1;
// Larger than any path the platform writes (260 code units), which it does not
// check.
constexpr std::size_t kPathBufferSize = 1024;

// Owns the item identifier list that the dialog returned and frees it with the
// shell's allocator, also when there is none (which the allocator accepts).
class ChosenItem {
 public:
  explicit ChosenItem(void* list) : list_(list) {}
  ~ChosenItem() { CurrentOs().FreeItemIdList(list_); }
  ChosenItem(const ChosenItem&) = delete;
  ChosenItem& operator=(const ChosenItem&) = delete;
  const void* get() const { return list_; }

 private:
  void* list_;
};

std::u16string ShowDialog(WindowHandle owner, std::u16string_view title, const void* root,
                          std::uint32_t flags) {
  // A title the code page cannot spell is not shown with substitutes: the
  // dialog is not opened, as when it fails.
  const std::optional<std::string> ansiTitle = platform::ToAnsi(title);
  if (!ansiTitle) return {};
  platform::BrowseInfoA info;
  info.owner = owner;
  info.root = root;
  info.title = *ansiTitle;
  info.flags = flags;
  info.callback = BrowseCallback;
  info.callbackData = 0;
  const ChosenItem chosen(CurrentOs().SHBrowseForFolderA(info));
  if (chosen.get() == nullptr) return {};  // cancelled
  // The chosen folder through the wide call: its real name, whatever the
  // code page can spell.
  std::u16string path(kPathBufferSize, u'\0');
  if (!CurrentOs().SHGetPathFromIDListW(chosen.get(), path.data())) return {};  // virtual
  return BufferToText(path);
}

}  // namespace

std::u16string BrowseForFolder(WindowHandle owner, std::u16string_view title,
                               std::u16string_view startFolder, std::uint32_t flags) {
  BrowseStartPath = startFolder;
  return ShowDialog(owner, title, nullptr, flags);
}

std::u16string BrowseForFolderFromRoot(WindowHandle owner, std::u16string_view title,
                                       std::intptr_t rootItemIdList, std::uint32_t flags,
                                       std::u16string_view startFolder) {
  BrowseStartPath = startFolder;
  return ShowDialog(owner, title, reinterpret_cast<const void*>(rootItemIdList), flags);
}

std::int32_t BrowseCallback(WindowHandle dialog, std::uint32_t message, std::intptr_t,
                            std::intptr_t) {
  if (message == kBffmInitialized) {
    // A start folder the code page cannot spell is not preselected: no
    // look-alike folder is.
    const std::optional<std::string> start = platform::ToAnsi(BrowseStartPath);
    if (!start) return 0;
    // The dialog answers this message with nothing to examine.
    (void)CurrentOs().SendMessageA(dialog, kBffmSetSelectionA, kSelectionIsPath,
                                   reinterpret_cast<std::intptr_t>(start->c_str()));
  }
  return 0;
}

}  // namespace WIN32API_Library
