// The folder dialog for real (Windows builds, run under Wine with the code
// pages 932 and 949): a second thread finds the dialog that the call opened,
// reads its title and which folder its tree has selected, and presses OK or
// Cancel, or first selects a virtual folder. Titles and start folders of every
// kind of name a code page may lack are shown and selected as they are; a
// dialog that gives no folder leaves its reason.
#include <windows.h>
// After windows.h:
#include <commctrl.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "WIN32API_Library/folder_browsing.h"
#include "platform/standin/standin_os.h"
#include "tests/support/name_kinds.h"
#include "tests/support/printable.h"
#include "tests/support/window_driver.h"

namespace WIN32API_Library {
namespace {

using checks::Printable;
using driving::OtherThread;

std::u16string Text(const std::wstring& s) { return {s.begin(), s.end()}; }

// Records what the dialog returned and what was freed, on the way to the real
// platform.
class ItemListRecorder : public platform::ForwardingOs {
 public:
  ItemListRecorder() : ForwardingOs(platform::RealOs()) {}
  void* SHBrowseForFolderW(const platform::BrowseInfoW& info) override {
    void* chosen = ForwardingOs::SHBrowseForFolderW(info);
    returned.push_back(chosen);
    return chosen;
  }
  void FreeItemIdList(void* list) override {
    freed.push_back(list);
    ForwardingOs::FreeItemIdList(list);
  }
  std::vector<void*> returned, freed;
};

// A fixture folder on C: (the dialog preselects reliably only folders whose
// shell data has settled; see the note on listing below):
//   C:\tav-browse-<pid>\inner, C:\tav-browse-<pid>\フォルダ, and a folder for
//   every kind of name a code page may lack
class FolderDialog : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = L"C:\\tav-browse-" + std::to_wstring(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryW(root_.c_str(), nullptr));
    for (const std::wstring& name : Folders()) {
      ASSERT_TRUE(CreateDirectoryW((root_ + L"\\" + name).c_str(), nullptr));
    }
  }
  static void TearDownTestSuite() {
    for (const std::wstring& name : Folders()) RemoveDirectoryW((root_ + L"\\" + name).c_str());
    RemoveDirectoryW(root_.c_str());
  }
  static std::vector<std::wstring> Folders() {
    std::vector<std::wstring> names = {L"inner", L"フォルダ"};
    for (const checks::NameKind& kind : checks::NameKinds()) {
      names.emplace_back(kind.name.begin(), kind.name.end());
    }
    return names;
  }
  void SetUp() override {
    // Under Wine the dialog selects a folder only when the shell data it reads
    // matches what a listing of its parent gives, access times included:
    // listing the folders on the way settles them.
    for (const std::wstring& folder : {std::wstring(L"C:"), root_}) {
      WIN32_FIND_DATAW found{};
      HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &found);
      if (find == INVALID_HANDLE_VALUE) continue;
      while (FindNextFileW(find, &found)) {
      }
      FindClose(find);
    }
  }

  static std::wstring root_;
};
std::wstring FolderDialog::root_;

// A tree item's text.
std::wstring ItemText(HWND tree, HTREEITEM item) {
  wchar_t text[MAX_PATH] = {};
  TVITEMW request{};
  request.mask = TVIF_TEXT | TVIF_HANDLE;
  request.hItem = item;
  request.pszText = text;
  request.cchTextMax = MAX_PATH;
  SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&request));
  return text;
}

// The selected item and its ancestors, selected first.
std::vector<HTREEITEM> SelectedLine(HWND tree) {
  std::vector<HTREEITEM> line;
  auto item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
  while (item != nullptr) {
    line.push_back(item);
    item = reinterpret_cast<HTREEITEM>(
        SendMessageW(tree, TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(item)));
  }
  return line;
}

enum class Press { Ok, Cancel, OkOnTheComputer };

// What the driver saw in the open dialog.
struct Seen {
  bool opened = false;
  std::wstring title;
  std::vector<std::wstring> selected;  // the selected item's text, then its ancestors'
};

// Waits for the dialog of `threadId`, reads its selection and presses.
void Drive(DWORD threadId, Press press, Seen& seen) {
  HWND dialog = driving::WaitForDialog(threadId);
  if (dialog == nullptr) return;
  seen.opened = true;
  const auto trees = driving::Descendants(dialog, WC_TREEVIEWW);
  if (trees.size() != 1) {
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    return;
  }
  HWND tree = trees.front();
  for (HWND label : driving::Descendants(dialog, L"Static")) {
    if (driving::WindowText(label) != L"") seen.title = driving::WindowText(label);
  }
  std::vector<HTREEITEM> line;
  driving::WaitFor([&] {
    line = SelectedLine(tree);
    return !line.empty();
  });
  for (HTREEITEM item : line) seen.selected.push_back(ItemText(tree, item));
  if (press == Press::OkOnTheComputer) {
    // Desktop > computer > C: > fixture > start folder: the computer is a
    // virtual folder without a file-system path.
    if (line.size() >= 4) {
      SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(line[3]));
    }
  }
  PostMessageW(dialog, WM_COMMAND, press == Press::Cancel ? IDCANCEL : IDOK, 0);
}

struct DialogCase {
  std::string name;
  // Opens the dialog with this title and start folder.
  std::function<std::u16string(const std::u16string& title, const std::u16string& start)> open;
  std::wstring startName;  // below the fixture folder
  Press press;
  bool choosesStart;  // the result is the start folder; else the empty text, with `reason`
  std::vector<std::wstring> selectedAbove;  // ancestors of the start folder read in the tree
  std::u16string title = u"Choose a folder";
  DWORD reason = 0;
};

TEST_F(FolderDialog, OpensOnTheStartFolderAndReturnsWhatIsChosen) {
  const std::wstring fixtureName = root_.substr(3);
  // The fixture folder as an item of the shell, for a dialog rooted there.
  PIDLIST_ABSOLUTE fixtureItem = ILCreateFromPathW(root_.c_str());
  ASSERT_NE(fixtureItem, nullptr);
  auto fromDesktop = [](const std::u16string& title, const std::u16string& start) {
    return BrowseForFolder(0, title, start, 0);
  };
  auto fromRootZero = [](const std::u16string& title, const std::u16string& start) {
    return BrowseForFolderFromRoot(0, title, 0, 0, start);
  };
  auto fromFixture = [fixtureItem](const std::u16string& title, const std::u16string& start) {
    return BrowseForFolderFromRoot(0, title, reinterpret_cast<std::intptr_t>(fixtureItem), 0,
                                   start);
  };

  std::vector<DialogCase> cases = {
      {"from the desktop, OK", fromDesktop, L"inner", Press::Ok, true, {fixtureName}},
      {"from the desktop, a name in the ANSI code page",
       fromDesktop,
       L"フォルダ",
       Press::Ok,
       true,
       {fixtureName}},
      {"from the desktop, Cancel", fromDesktop, L"inner", Press::Cancel, false, {fixtureName},
       u"Choose a folder", ERROR_CANCELLED},
      // The computer is a folder of the shell without a path of the file system.
      {"from the desktop, the computer chosen", fromDesktop, L"inner", Press::OkOnTheComputer,
       false, {fixtureName}, u"Choose a folder", ERROR_PATH_NOT_FOUND},
      {"from root 0, OK", fromRootZero, L"inner", Press::Ok, true, {fixtureName}},
      {"from root 0, Cancel", fromRootZero, L"inner", Press::Cancel, false, {fixtureName},
       u"Choose a folder", ERROR_CANCELLED},
      {"below the fixture folder, OK", fromFixture, L"inner", Press::Ok, true, {fixtureName}},
  };
  for (const checks::NameKind& kind : checks::NameKinds()) {
    cases.push_back({std::string("title and start folder: ") + kind.what, fromDesktop,
                     std::wstring(kind.name.begin(), kind.name.end()), Press::Ok, true,
                     {fixtureName}, u"Choose " + kind.name});
  }
  for (const DialogCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string start = Text(root_ + L"\\" + c.startName);
    ItemListRecorder recorder;
    platform::ScopedOs use(recorder);
    Seen seen;
    std::u16string result;
    DWORD reason = 0;
    {
      const DWORD self = GetCurrentThreadId();
      OtherThread driver([&] { Drive(self, c.press, seen); });
      SetLastError(0);
      result = c.open(c.title, start);
      reason = GetLastError();
    }
    ASSERT_TRUE(seen.opened) << "no dialog showed";
    EXPECT_EQ(Printable(Text(seen.title)), Printable(c.title));
    ASSERT_GE(seen.selected.size(), 1 + c.selectedAbove.size());
    EXPECT_EQ(Printable(Text(seen.selected[0])), Printable(Text(c.startName)))
        << "the start folder is selected";
    for (size_t i = 0; i < c.selectedAbove.size(); ++i) {
      EXPECT_EQ(seen.selected[i + 1], c.selectedAbove[i]);
    }
    EXPECT_EQ(BrowseStartPath, start);

    EXPECT_EQ(Printable(result), Printable(c.choosesStart ? start : u""));
    if (!c.choosesStart) {
      EXPECT_EQ(reason, c.reason);
    }
    ASSERT_EQ(recorder.returned.size(), 1u);
    EXPECT_EQ(recorder.returned[0] == nullptr, c.press == Press::Cancel);
    EXPECT_EQ(recorder.freed, recorder.returned) << "what the dialog returned is freed, also 0";
  }
  ILFree(fixtureItem);
}

// A dialog a program opens itself, exactly as a program does: BrowseCallback
// assigned to BROWSEINFOW::lpfn as it is, data of the program's own in
// lParam, BrowseStartPath set, SHBrowseForFolderW called. The dialog opens on
// the start folder, and OK gives it back.
TEST_F(FolderDialog, AProgramsOwnDialogOpensOnBrowseStartPathThroughBrowseCallback) {
  const std::wstring fixtureName = root_.substr(3);
  const std::wstring programsData = L"C:\\not the start folder";
  for (const std::wstring& startName : {std::wstring(L"inner"), std::wstring(L"フォルダ")}) {
    SCOPED_TRACE(Printable(Text(startName)));
    const std::wstring start = root_ + L"\\" + startName;
    BrowseStartPath = Text(start);
    wchar_t displayName[MAX_PATH] = {};
    BROWSEINFOW info{};
    info.pszDisplayName = displayName;
    info.lpszTitle = L"The program's own";
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    info.lpfn = BrowseCallback;
    info.lParam = reinterpret_cast<LPARAM>(programsData.c_str());

    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    Seen seen;
    PIDLIST_ABSOLUTE chosen = nullptr;
    {
      const DWORD self = GetCurrentThreadId();
      OtherThread driver([&] { Drive(self, Press::Ok, seen); });
      chosen = SHBrowseForFolderW(&info);
    }
    wchar_t path[MAX_PATH] = {};
    const bool hasPath = chosen != nullptr && SHGetPathFromIDListW(chosen, path);
    CoTaskMemFree(chosen);
    if (SUCCEEDED(com)) CoUninitialize();

    ASSERT_TRUE(seen.opened) << "no dialog showed";
    EXPECT_EQ(seen.title, L"The program's own");
    ASSERT_GE(seen.selected.size(), 2u);
    EXPECT_EQ(Printable(Text(seen.selected[0])), Printable(Text(startName)))
        << "the start folder is selected";
    EXPECT_EQ(seen.selected[1], fixtureName);
    EXPECT_TRUE(hasPath);
    EXPECT_EQ(Printable(Text(path)), Printable(Text(start)));
  }
  BrowseStartPath.clear();
}

// The same callback as the dialog calls it, through the dialog's own
// callback type (a __stdcall function on 32 bits), on a window of the test's
// own standing for the dialog: it is sent the start folder to select. Unlike
// the real dialog, which Wine's 32-bit shell cannot show under the emulator,
// this runs on both widths, each call through the pointer as the dialog
// makes it.
struct SelectionsSent {
  std::vector<std::wstring> paths;
  std::vector<WPARAM> flags;
};
SelectionsSent* selectionsSent = nullptr;

LRESULT CALLBACK StandInDialog(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == BFFM_SETSELECTIONW && selectionsSent != nullptr) {
    selectionsSent->flags.push_back(wParam);
    selectionsSent->paths.emplace_back(reinterpret_cast<const wchar_t*>(lParam));
    return 1;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST(BrowseCallbackOnAWindow, SelectsBrowseStartPathThroughTheDialogsCallbackType) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = StandInDialog;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"TavDialogStandIn";
  ASSERT_NE(RegisterClassW(&windowClass), 0);
  HWND window = CreateWindowExW(0, L"TavDialogStandIn", L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                nullptr, windowClass.hInstance, nullptr);
  ASSERT_NE(window, nullptr);
  SelectionsSent sent;
  selectionsSent = &sent;

  BrowseStartPath = u"C:\\start folder";
  const std::wstring programsData = L"C:\\the program's own";
  BROWSEINFOW info{};
  info.lpfn = BrowseCallback;
  info.lParam = reinterpret_cast<LPARAM>(programsData.c_str());
  int answers = 0;
  // Many calls through the pointer: a callback of another calling convention
  // would leave the stack 16 bytes off at each.
  for (int i = 0; i < 1000; ++i) {
    answers += info.lpfn(window, BFFM_INITIALIZED, 0, info.lParam);
    answers += info.lpfn(window, BFFM_SELCHANGED, 0, info.lParam);
  }
  selectionsSent = nullptr;
  DestroyWindow(window);
  UnregisterClassW(L"TavDialogStandIn", windowClass.hInstance);
  BrowseStartPath.clear();

  EXPECT_EQ(answers, 0);
  ASSERT_EQ(sent.paths.size(), 1000u) << "once for each BFFM_INITIALIZED, never otherwise";
  EXPECT_EQ(sent.paths.front(), L"C:\\start folder");
  EXPECT_EQ(sent.paths.back(), L"C:\\start folder");
  EXPECT_EQ(sent.flags.front(), WPARAM(TRUE)) << "the selection is a path";
}

}  // namespace
}  // namespace WIN32API_Library
