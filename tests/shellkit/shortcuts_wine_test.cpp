// Shortcuts and commands through the real shell object (Windows builds, run
// under Wine with the code pages 932 and 949). Shortcuts are read back through
// the shell's link interface and, for the window style, the file's own header;
// the failure message box is read and closed by a second thread, and the
// reason of the failure read after it.
#include <windows.h>
// After windows.h:
#include <objbase.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "WIN32API_Library/shortcuts.h"
#include "tests/support/name_kinds.h"
#include "tests/support/printable.h"
#include "tests/support/window_driver.h"

namespace WIN32API_Library {
namespace {

using checks::Printable;
using driving::OtherThread;

std::wstring Wide(std::u16string_view s) { return {s.begin(), s.end()}; }
std::u16string Text(std::wstring_view s) { return {s.begin(), s.end()}; }
bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// What a shortcut file holds, as the shell's link interface reads it.
struct Shortcut {
  std::wstring target = {}, workingFolder = {}, iconFile = {}, description = {};
  // The target as the shortcut's item identifier list names it. Wine reads the
  // raw target path of a shortcut file back through the code page, so a name
  // the code page lacks comes back there as its look-alike; the item list
  // keeps the real name.
  std::wstring item = {};
  int iconIndex = 0;
  std::uint32_t showCommand = 0;  // from the file's header: Wine's interface always says 1
};

Shortcut ReadShortcut(const std::wstring& path) {
  Shortcut s;
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return s;
  IShellLinkW* link = nullptr;
  IPersistFile* file = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                 reinterpret_cast<void**>(&link))) &&
      SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
      SUCCEEDED(file->Load(path.c_str(), STGM_READ))) {
    wchar_t text[1024] = {};
    link->GetPath(text, 1024, nullptr, SLGP_RAWPATH);
    s.target = text;
    PIDLIST_ABSOLUTE item = nullptr;
    text[0] = 0;
    if (SUCCEEDED(link->GetIDList(&item)) && item != nullptr) {
      SHGetPathFromIDListW(item, text);
      ILFree(item);
    }
    s.item = text;
    text[0] = 0;
    link->GetWorkingDirectory(text, 1024);
    s.workingFolder = text;
    text[0] = 0;
    link->GetIconLocation(text, 1024, &s.iconIndex);
    s.iconFile = text;
    text[0] = 0;
    link->GetDescription(text, 1024);
    s.description = text;
  }
  if (file) file->Release();
  if (link) link->Release();
  CoUninitialize();
  // The header: ShowCommand is the 32-bit field at offset 0x3C.
  HANDLE h =
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    std::uint8_t header[0x4C] = {};
    DWORD read = 0;
    if (ReadFile(h, header, sizeof header, &read, nullptr) && read == sizeof header) {
      s.showCommand =
          header[0x3C] | header[0x3D] << 8 | header[0x3E] << 16 | std::uint32_t(header[0x3F]) << 24;
    }
    CloseHandle(h);
  }
  return s;
}

// A fresh folder on C: with an empty program file to point at:
//   C:\tav-links-<pid>\tools\app.exe
class ShellObject : public ::testing::Test {
 protected:
  void SetUp() override {
    static int made = 0;
    folder_ =
        L"C:\\tav-links-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++made);
    ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((folder_ + L"\\tools").c_str(), nullptr));
    HANDLE h = CreateFileW(Program().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
  }
  void TearDown() override {
    for (const std::wstring& folder : {folder_ + L"\\tools", folder_}) {
      WIN32_FIND_DATAW found{};
      HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &found);
      if (find != INVALID_HANDLE_VALUE) {
        do {
          DeleteFileW((folder + L"\\" + found.cFileName).c_str());
        } while (FindNextFileW(find, &found));
        FindClose(find);
      }
      RemoveDirectoryW(folder.c_str());
    }
  }
  std::wstring Program() const { return folder_ + L"\\tools\\app.exe"; }

  std::wstring folder_;
};

struct ShortcutCase {
  const char* name;
  std::u16string target;  // $ stands for the fixture folder
  std::optional<Value> workingFolder = std::nullopt, iconLocation = std::nullopt,
                       windowStyle = std::nullopt, description = std::nullopt;
  Shortcut want = {};  // $ stands for the fixture folder
};

std::wstring Fill(std::wstring_view pattern, const std::wstring& folder) {
  std::wstring out;
  for (wchar_t c : pattern) {
    if (c == L'$') {
      out += folder;
    } else {
      out += c;
    }
  }
  return out;
}

TEST_F(ShellObject, ShortcutHoldsWhatWasGivenAndTheDefaultWorkingFolder) {
  const ShortcutCase kCases[] = {
      {.name = "no options: the working folder is the target's, with its separator",
       .target = u"$\\tools\\app.exe",
       .want = {.target = L"$\\tools\\app.exe", .workingFolder = L"$\\tools\\", .showCommand = 1}},
      {.name = "a target at the drive's root",
       .target = u"C:\\app.exe",
       .want = {.target = L"C:\\app.exe", .workingFolder = L"C:\\", .showCommand = 1}},
      {.name = "mixed separators: the folder ends at the last backslash",
       .target = u"C:\\tav/app.exe",
       .want = {.target = L"C:\\tav\\app.exe", .workingFolder = L"C:\\", .showCommand = 1}},
      {.name = "slashes only: the working folder ends with a slash",
       .target = u"C:/tav/app.exe",
       .want = {.target = L"C:\\tav\\app.exe", .workingFolder = L"C:/tav/", .showCommand = 1}},
      {.name = "every option given as text or number",
       .target = u"$\\tools\\app.exe",
       .workingFolder = u"C:\\work",
       .iconLocation = u"C:\\windows\\system32\\shell32.dll,3",
       .windowStyle = 3,
       .description = u"説明 of the shortcut",
       .want = {.target = L"$\\tools\\app.exe",
                .workingFolder = L"C:\\work",
                .iconFile = L"C:\\windows\\system32\\shell32.dll",
                .description = L"説明 of the shortcut",
                .iconIndex = 3,
                .showCommand = 3}},
      {.name = "a window style as a double, a description as a number",
       .target = u"$\\tools\\app.exe",
       .windowStyle = 7.0,
       .description = 42,
       .want = {.target = L"$\\tools\\app.exe",
                .workingFolder = L"$\\tools\\",
                .description = L"42",
                .showCommand = 7}},
  };
  int n = 0;
  for (const ShortcutCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::wstring path = folder_ + L"\\link" + std::to_wstring(++n) + L".lnk";
    const std::u16string target = Text(Fill(Wide(c.target), folder_));
    EXPECT_EQ(Printable(MakeShortcut(target, Text(path), c.workingFolder, c.iconLocation,
                                     std::nullopt, c.windowStyle, c.description)),
              Printable(Text(path)));
    const Shortcut got = ReadShortcut(path);
    EXPECT_EQ(got.target, Fill(c.want.target, folder_));
    EXPECT_EQ(got.workingFolder, Fill(c.want.workingFolder, folder_));
    EXPECT_EQ(got.iconFile, c.want.iconFile);
    EXPECT_EQ(got.iconIndex, c.want.iconIndex);
    EXPECT_EQ(got.description, c.want.description);
    EXPECT_EQ(got.showCommand, c.want.showCommand);
  }
}

// What the driver read in the message box.
struct Box {
  bool shown = false;
  std::wstring caption, text;
  bool stopIcon = false;
  std::vector<int> buttons;  // the visible buttons' ids; their captions follow the language
};

void ReadAndClose(DWORD threadId, Box& box) {
  HWND dialog = driving::WaitForDialog(threadId);
  if (dialog == nullptr) return;
  box.shown = true;
  box.caption = driving::WindowText(dialog);
  const HICON stop = LoadIconW(nullptr, MAKEINTRESOURCEW(32513)) /* IDI_HAND */;
  for (HWND label : driving::Descendants(dialog, L"Static")) {
    if ((GetWindowLongW(label, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
      box.stopIcon =
          box.stopIcon || reinterpret_cast<HICON>(SendMessageW(label, STM_GETICON, 0, 0)) == stop;
    } else if (GetWindowTextLengthW(label) > 0) {
      box.text = driving::WindowText(label);
    }
  }
  for (HWND button : driving::Descendants(dialog, L"Button")) {
    if (IsWindowVisible(button)) box.buttons.push_back(GetDlgCtrlID(button));
  }
  PostMessageW(dialog, WM_COMMAND, IDOK, 0);
}

std::wstring ProgramName() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring name = path;
  name = name.substr(name.find_last_of(L'\\') + 1);
  return name.substr(0, name.rfind(L'.'));
}

TEST_F(ShellObject, ShortcutInAMissingFolderShowsTheFailureAndLeavesNoFile) {
  const std::wstring path = folder_ + L"\\missing\\app.lnk";
  Box box;
  std::u16string result = u"(not returned)";
  DWORD reason = 0;
  {
    const DWORD self = GetCurrentThreadId();
    OtherThread driver([&] { ReadAndClose(self, box); });
    SetLastError(0);
    result = MakeShortcut(Text(Program()), Text(path));
    reason = GetLastError();
  }
  ASSERT_TRUE(box.shown);
  EXPECT_EQ(box.text, L"ショートカット作成に失敗しました\r\n\r\n" + path);
  EXPECT_EQ(box.caption, ProgramName());
  EXPECT_TRUE(box.stopIcon) << "the critical icon";
  EXPECT_EQ(box.buttons, std::vector<int>{IDOK}) << "OK only";
  EXPECT_EQ(result, u"");
  EXPECT_EQ(reason, DWORD(ERROR_PATH_NOT_FOUND)) << "the save's reason, kept across the box";
  EXPECT_FALSE(Exists(path));
  EXPECT_FALSE(Exists(folder_ + L"\\missing"));
}

// A shortcut of every kind of name a code page may lack, to a target of such a
// name, under either code page: the file is made under its real name and holds
// the real target and working folder.
TEST_F(ShellObject, ShortcutsOfAnyNameHoldTheirRealNames) {
  for (const checks::NameKind& kind : checks::NameKinds()) {
    SCOPED_TRACE(kind.what);
    const std::wstring name(kind.name.begin(), kind.name.end());
    const std::wstring folder = folder_ + L"\\tools\\" + name;
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    const std::wstring target = folder + L"\\" + name + L".exe";
    HANDLE made = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(made, INVALID_HANDLE_VALUE);
    CloseHandle(made);
    const std::wstring path = folder_ + L"\\" + name + L".lnk";
    EXPECT_EQ(Printable(MakeShortcut(Text(target), Text(path))), Printable(Text(path)));
    ASSERT_TRUE(Exists(path)) << Printable(Text(path));
    const Shortcut got = ReadShortcut(path);
    EXPECT_EQ(Printable(Text(got.item)), Printable(Text(target)));
    EXPECT_EQ(Printable(Text(got.workingFolder)), Printable(Text(folder + L"\\")));
    DeleteFileW(path.c_str());
    DeleteFileW(target.c_str());
    RemoveDirectoryW(folder.c_str());
  }
}

TEST_F(ShellObject, RunCommandWithWaitReturnsAfterTheCommandEnded) {
  const std::wstring done = folder_ + L"\\ran.txt";
  const std::wstring command = L"cmd /c echo ran> \"" + done + L"\"";
  EXPECT_EQ(RunCommand(Text(command), 0, true), 0);
  EXPECT_TRUE(Exists(done)) << "the command has run when the call returns";
}

}  // namespace
}  // namespace WIN32API_Library
