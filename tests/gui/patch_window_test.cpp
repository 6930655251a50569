// Drives TavCodePagePatch.exe through its real window, as a user would: starts
// it in a fresh folder beside a Tav.exe, presses its buttons with the mouse or
// the keyboard, reads and closes its message boxes, and checks what the press
// left in the folder.
#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "app/main_window.h"
#include "app/resources/resource.h"
#include "tav_version.h"
#include "tests/support/unix_links.h"
#include "tests/support/window_driver.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using tav::kCommand932Id;
using tav::kCommand949Id;
using WIN32API_Library::driving::ClassName;
using WIN32API_Library::driving::kDeadlineMs;
using WIN32API_Library::driving::WaitFor;
using WIN32API_Library::driving::WindowText;

constexpr wchar_t kCaption[] = L"TavPlayer CodePage fix patch";
constexpr wchar_t kToolName[] = L"TavCodePagePatch.exe";
constexpr wchar_t kTarget[] = L"Tav.exe";
// Places that a press of "Japanese (932)" changes in the sample player (see
// sample/tav_sample.c).
constexpr int kSamplePushesOf949 = 5;
// A path of the build tree, as Wine shows the Linux root.
std::wstring FromBuildTree(std::string_view unixPath) {
  std::wstring path = L"Z:";
  for (char c : unixPath) path += c == '/' ? L'\\' : static_cast<wchar_t>(c);
  return path;
}

// The program the tests start: the build's, or the one that
// TAV_TOOL_UNDER_TEST names (a Linux path of the build tree, as the build's),
// as the release tests name the signed program.
std::wstring ToolUnderTest() {
  static const std::wstring tool = [] {
    const char* named = std::getenv("TAV_TOOL_UNDER_TEST");
    if (named == nullptr || *named == '\0') return FromBuildTree(TAV_TOOL_EXE);
    std::printf("The tool under test: %s\n", named);
    return FromBuildTree(named);
  }();
  return tool;
}

// ---------------------------------------------------------------------------
// Fixtures.

constexpr std::uint8_t k949 = 0xB5;  // low byte of the immediate of push 949
constexpr std::uint8_t k932 = 0xA4;  // ... and of push 932

// A small player: seven pushes of one code page (`seven`: the low byte of the
// immediate), among them two back to back, one right behind a stray 0x68 and
// one that ends in the file's last byte; one push of `one`; and near misses
// that no press changes.
Bytes Player(std::uint8_t seven, std::uint8_t one) {
  Bytes b = {'M', 'Z', 0x90, 0x00};
  auto push = [&b](std::uint8_t low) { b.insert(b.end(), {0x68, low, 0x03, 0x00, 0x00}); };
  push(seven);
  b.push_back(0xC3);
  push(seven);
  push(seven);
  b.push_back(0x68);
  push(seven);
  b.insert(b.end(), {0x68, 0xB5, 0x03, 0x00, 0x01, 0x68, 0xB5, 0x04, 0x00, 0x00,
                     0x68, 0xA4, 0x03, 0x00, 0x01, 0x68, 0xA4, 0x04, 0x00, 0x00});
  push(one);
  push(seven);
  b.push_back(0x90);
  push(seven);
  push(seven);
  return b;
}

// The byte-by-byte rule: every 68 <from> 03 00 00 becomes 68 <to> 03 00 00.
Bytes Switched(Bytes bytes, std::uint8_t from, std::uint8_t to) {
  for (size_t k = 0; k + 5 <= bytes.size(); ++k) {
    if (bytes[k] == 0x68 && bytes[k + 1] == from && bytes[k + 2] == 0x03 && bytes[k + 3] == 0 &&
        bytes[k + 4] == 0) {
      bytes[k + 1] = to;
    }
  }
  return bytes;
}

Bytes ReadBytes(const std::wstring& path) {
  HANDLE file =
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    ADD_FAILURE() << "cannot read " << path;
    return {};
  }
  LARGE_INTEGER size{};
  GetFileSizeEx(file, &size);
  Bytes bytes(static_cast<size_t>(size.QuadPart));
  DWORD read = 0;
  if (!bytes.empty())
    ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
  CloseHandle(file);
  bytes.resize(read);
  return bytes;
}

// ---------------------------------------------------------------------------
// File times, compared as readable UTC texts.

struct Clock {
  WORD hour, minute, second;
};

FILETIME Utc(WORD year, WORD month, WORD day, Clock clock) {
  SYSTEMTIME fields{};
  fields.wYear = year;
  fields.wMonth = month;
  fields.wDay = day;
  fields.wHour = clock.hour;
  fields.wMinute = clock.minute;
  fields.wSecond = clock.second;
  FILETIME time{};
  EXPECT_TRUE(SystemTimeToFileTime(&fields, &time));
  return time;
}

std::string Text(const FILETIME& time) {
  SYSTEMTIME f{};
  if (!FileTimeToSystemTime(&time, &f)) return "(invalid)";
  char text[48];
  std::snprintf(
      text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%07lu", f.wYear, f.wMonth, f.wDay, f.wHour,
      f.wMinute, f.wSecond,
      static_cast<unsigned long>(
          ((static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime) % 10000000));
  return text;
}

constexpr Clock kDefaultLastWrite = {10, 59, 30};
const FILETIME kCreated = Utc(2021, 5, 6, {7, 8, 9});
const FILETIME kAccessed = Utc(2024, 1, 2, {3, 4, 5});
FILETIME LastWriteAt(Clock clock) { return Utc(2023, 3, 4, clock); }

// What a folder holds: per file name its bytes and times. The times are read
// before the bytes, since reading may move the last-access time.
struct FileState {
  Bytes bytes;
  std::string created, accessed, written;
  DWORD attributes = 0;
};

// Bytes, last-write time and attributes: what a run that changes nothing must
// keep.
bool SameContent(const std::map<std::wstring, FileState>& a,
                 const std::map<std::wstring, FileState>& b) {
  if (a.size() != b.size()) return false;
  for (const auto& [name, state] : a) {
    auto other = b.find(name);
    if (other == b.end() || other->second.bytes != state.bytes ||
        other->second.written != state.written || other->second.attributes != state.attributes) {
      return false;
    }
  }
  return true;
}

std::vector<std::wstring> Names(const std::map<std::wstring, FileState>& files) {
  std::vector<std::wstring> names;
  for (const auto& entry : files) names.push_back(entry.first);
  return names;
}

// A fresh folder under the temporary folder with the tool copied in; removed
// with everything in it at the end. `suffix` ends the folder's name.
class PlayerFolder {
 public:
  explicit PlayerFolder(std::wstring_view suffix = L"") {
    static int made = 0;
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    path_ = std::wstring(temp) + L"tav-gui-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(++made) + std::wstring(suffix);
    EXPECT_TRUE(CreateDirectoryW(path_.c_str(), nullptr)) << path_;
    const std::wstring tool = ToolUnderTest();
    EXPECT_TRUE(CopyFileW(tool.c_str(), File(kToolName).c_str(), FALSE)) << tool;
  }
  ~PlayerFolder() {
    for (const auto& name : Names(Snapshot())) {
      SetFileAttributesW(File(name).c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileW(File(name).c_str());
    }
    RemoveDirectoryW(path_.c_str());
  }
  PlayerFolder(const PlayerFolder&) = delete;
  PlayerFolder& operator=(const PlayerFolder&) = delete;

  const std::wstring& path() const { return path_; }
  std::wstring File(std::wstring_view name) const { return path_ + L"\\" + std::wstring(name); }

  void Write(std::wstring_view name, const Bytes& bytes) const {
    HANDLE file = CreateFileW(File(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << File(name);
    DWORD written = 0;
    if (!bytes.empty()) {
      WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    }
    CloseHandle(file);
    EXPECT_EQ(written, bytes.size());
  }

  void SetTimes(std::wstring_view name, FILETIME created, FILETIME accessed,
                FILETIME written) const {
    HANDLE file = CreateFileW(File(name).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                              0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << File(name);
    EXPECT_TRUE(SetFileTime(file, &created, &accessed, &written));
    CloseHandle(file);
  }

  std::map<std::wstring, FileState> Snapshot() const {
    std::map<std::wstring, FileState> files;
    WIN32_FIND_DATAW found{};
    HANDLE find = FindFirstFileW(File(L"*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return files;
    do {
      std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      files[name] = {{},
                     Text(found.ftCreationTime),
                     Text(found.ftLastAccessTime),
                     Text(found.ftLastWriteTime),
                     found.dwFileAttributes};
    } while (FindNextFileW(find, &found));
    FindClose(find);
    for (auto& [name, state] : files) state.bytes = ReadBytes(File(name));
    return files;
  }

 private:
  std::wstring path_;
};

// Whether this file system keeps a creation time apart from the last-write
// time (Wine reports the last-write time as the creation time).
bool KeepsCreationTimes(const PlayerFolder& folder) {
  folder.Write(L"probe", {1});
  folder.SetTimes(L"probe", kCreated, kAccessed, LastWriteAt(kDefaultLastWrite));
  bool keeps = folder.Snapshot()[L"probe"].created == Text(kCreated);
  DeleteFileW(folder.File(L"probe").c_str());
  return keeps;
}

// ---------------------------------------------------------------------------
// The running tool.

struct WindowSearch {
  DWORD processId;
  const wchar_t* className;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectWindow(HWND window, LPARAM search) {
  auto& s = *reinterpret_cast<WindowSearch*>(search);
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  if (processId == s.processId && IsWindowVisible(window) && ClassName(window) == s.className) {
    s.found.push_back(window);
  }
  return TRUE;
}

// The visible top-level windows of a process with that class.
std::vector<HWND> TopLevelWindows(DWORD processId, const wchar_t* className) {
  WindowSearch search{processId, className, {}};
  EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The visible children of a window with that class.
std::vector<HWND> Children(HWND parent, const wchar_t* className) {
  std::vector<HWND> found;
  for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    if (IsWindowVisible(child) && ClassName(child) == className) found.push_back(child);
  }
  return found;
}

// A rectangle as the test names it: left, top, width, height.
struct Place {
  long left, top, width, height;
  friend bool operator==(const Place&, const Place&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Place& b) {
    return out << "{" << b.left << ", " << b.top << ", " << b.width << ", " << b.height << "}";
  }
};

int ScreenDpi() {
  HDC screen = GetDC(nullptr);
  int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi;
}

// Pixels at 96 DPI, scaled as the tool scales them.
Place Scaled(Place b) {
  const int dpi = ScreenDpi();
  return {MulDiv(b.left, dpi, 96), MulDiv(b.top, dpi, 96), MulDiv(b.width, dpi, 96),
          MulDiv(b.height, dpi, 96)};
}

class RunningTool {
 public:
  // Starts the tool in `folder` (also its working folder) and waits for its window.
  explicit RunningTool(const PlayerFolder& folder)
      : RunningTool(folder.File(kToolName), folder.path()) {}
  // Starts the program `exe` in the working folder `workingFolder`.
  RunningTool(const std::wstring& exe, const std::wstring& workingFolder) {
    std::wstring commandLine = L"\"" + exe + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // No standard handles: the tool writes nothing there, and under Wine it
    // would otherwise hold the test's output open, so that a test program that
    // dies (as 32-bit ones under qemu do at their first failure) would leave
    // ctest waiting for the tool until the test's time runs out.
    startup.dwFlags = STARTF_USESTDHANDLES;
    if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        workingFolder.c_str(), &startup, &process_)) {
      ADD_FAILURE() << "CreateProcessW failed with error " << GetLastError();
      return;
    }
    WaitFor([this] {
      auto windows = TopLevelWindows(process_.dwProcessId, tav::kMainWindowClass);
      if (!windows.empty()) window_ = windows.front();
      return window_ != nullptr;
    });
    button932_ = GetDlgItem(window_, kCommand932Id);
    button949_ = GetDlgItem(window_, kCommand949Id);
  }

  // Ends the tool if a test has not closed it. The tool keeps nothing open
  // between runs; ending it outright spares the two seconds that Wine waits
  // for a window manager to take a closing window away when none runs.
  ~RunningTool() {
    if (process_.hProcess == nullptr) return;
    TerminateProcess(process_.hProcess, 0);
    WaitForSingleObject(process_.hProcess, static_cast<DWORD>(kDeadlineMs));
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
  }
  RunningTool(const RunningTool&) = delete;
  RunningTool& operator=(const RunningTool&) = delete;

  bool ok() const { return window_ != nullptr && button932_ != nullptr && button949_ != nullptr; }
  DWORD processId() const { return process_.dwProcessId; }
  HWND window() const { return window_; }
  HWND button(int id) const { return id == kCommand932Id ? button932_ : button949_; }

  // The control with the keyboard focus in the tool's thread.
  HWND Focus() const {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    DWORD thread = GetWindowThreadProcessId(window_, nullptr);
    return GetGUIThreadInfo(thread, &info) ? info.hwndFocus : nullptr;
  }

  // Clicks a button as the mouse does. The click runs until its last message
  // box is closed, so it is posted, not sent.
  void Click(int id) const { PostMessageW(button(id), BM_CLICK, 0, 0); }

  // A key pressed and released on the focused control.
  void Key(WPARAM key) const {
    HWND focus = Focus();
    PostMessageW(focus, WM_KEYDOWN, key, 1);
    PostMessageW(focus, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
  }

  // Follows the run that was just started: reads each message box, checks it
  // and that both buttons are disabled while it is open, closes it with OK, and
  // returns the texts once both buttons are enabled again.
  std::vector<std::wstring> Messages() const {
    std::vector<std::wstring> texts;
    HWND box = nullptr;
    if (!WaitFor([&] { return (box = OpenBox()) != nullptr; })) {
      ADD_FAILURE() << "no message box appeared";
      return texts;
    }
    while (box != nullptr) {
      texts.push_back(BoxText(box));
      EXPECT_EQ(WindowText(box), kCaption);
      EXPECT_EQ(GetWindow(box, GW_OWNER), window_);
      auto buttons = Children(box, L"Button");
      EXPECT_EQ(buttons.size(), 1u) << "an OK button only";
      if (!buttons.empty()) {
        EXPECT_EQ(GetDlgCtrlID(buttons.front()), IDOK);
      }
      EXPECT_FALSE(IsWindowEnabled(button932_)) << "Command_932 while a box is open";
      EXPECT_FALSE(IsWindowEnabled(button949_)) << "Command_949 while a box is open";

      PostMessageW(box, WM_COMMAND, IDOK, 0);
      if (!WaitFor([&] { return !IsWindow(box); })) {
        ADD_FAILURE() << "the message box did not close";
        return texts;
      }
      box = nullptr;
      if (!WaitFor([&] { return (box = OpenBox()) != nullptr || ButtonsEnabled(); })) {
        ADD_FAILURE() << "the buttons stayed disabled after the last message box";
        return texts;
      }
    }
    Settle();
    return texts;
  }

  // Waits until the tool's thread is back in its message loop.
  void Settle() const {
    SendMessageTimeoutW(window_, WM_NULL, 0, 0, SMTO_NORMAL, kDeadlineMs, nullptr);
  }

  // Closes the window as its close box does; returns the program's exit code.
  DWORD Close() const {
    PostMessageW(window_, WM_SYSCOMMAND, SC_CLOSE, 0);
    DWORD code = STILL_ACTIVE;
    if (WaitForSingleObject(process_.hProcess, static_cast<DWORD>(kDeadlineMs)) == WAIT_OBJECT_0) {
      GetExitCodeProcess(process_.hProcess, &code);
    }
    return code;
  }

 private:
  bool ButtonsEnabled() const { return IsWindowEnabled(button932_) && IsWindowEnabled(button949_); }

  HWND OpenBox() const {
    auto boxes = TopLevelWindows(process_.dwProcessId, L"#32770");
    EXPECT_LE(boxes.size(), 1u) << "one message box at a time";
    return boxes.empty() ? nullptr : boxes.front();
  }

  // The message of a box: the text of its one visible Static control with
  // text. A box of this tool shows no icon.
  static std::wstring BoxText(HWND box) {
    std::vector<std::wstring> texts;
    for (HWND control : Children(box, L"Static")) {
      if ((GetWindowLongW(control, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
        DWORD_PTR icon = 0;
        SendMessageTimeoutW(control, STM_GETICON, 0, 0, SMTO_NORMAL, kDeadlineMs, &icon);
        EXPECT_EQ(icon, 0u) << "no icon";
      }
      if (GetWindowTextLengthW(control) > 0) texts.push_back(WindowText(control));
    }
    EXPECT_EQ(texts.size(), 1u) << "one text in the box";
    return texts.empty() ? L"" : texts.front();
  }

  PROCESS_INFORMATION process_{};
  HWND window_ = nullptr;
  HWND button932_ = nullptr;
  HWND button949_ = nullptr;
};

// What a message box shows about the target.
std::wstring AboutTarget(const PlayerFolder& folder, std::wstring_view message) {
  return folder.File(kTarget) + L"\t\r\n\r\n" + std::wstring(message);
}

std::wstring Applied(int places) { return std::to_wstring(places) + L"箇所に変更を適用しました。"; }
constexpr wchar_t kNothingToChange[] = L"変更箇所はありません。";

// ---------------------------------------------------------------------------
// The window.

TEST(PatchWindow, OpensWithItsLayoutFocusAndTabOrder) {
  PlayerFolder folder;
  RunningTool tool(folder);
  ASSERT_TRUE(tool.ok());
  HWND window = tool.window();

  EXPECT_EQ(WindowText(window), kCaption);
  const LONG style = GetWindowLongW(window, GWL_STYLE);
  for (LONG part : {WS_CAPTION, WS_SYSMENU, WS_THICKFRAME, WS_MINIMIZEBOX}) {
    EXPECT_EQ(style & part, part) << std::hex << "style " << style << " lacks " << part;
  }
  EXPECT_EQ(style & WS_MAXIMIZEBOX, 0) << "no maximize box";

  RECT client{};
  GetClientRect(window, &client);
  EXPECT_EQ((Place{0, 0, client.right, client.bottom}), Scaled({0, 0, 259, 47}));

  struct Expected {
    int id;
    const wchar_t* caption;
    Place place;
  };
  const Expected kButtons[] = {
      {kCommand932Id, L"Japanese (932)", {24, 8, 97, 33}},
      {kCommand949Id, L"Korean (949)", {144, 8, 97, 33}},
  };
  auto placeOf = [window](HWND control) {
    RECT r{};
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
    return Place{r.left, r.top, r.right - r.left, r.bottom - r.top};
  };
  for (const Expected& b : kButtons) {
    SCOPED_TRACE(b.caption);
    HWND button = tool.button(b.id);
    EXPECT_EQ(ClassName(button), L"Button");
    EXPECT_EQ(WindowText(button), b.caption);
    EXPECT_EQ(placeOf(button), Scaled(b.place));
    const LONG buttonStyle = GetWindowLongW(button, GWL_STYLE);
    EXPECT_EQ(buttonStyle & BS_TYPEMASK, BS_PUSHBUTTON) << "a plain push button, not the default";
    EXPECT_TRUE(buttonStyle & WS_TABSTOP);
    EXPECT_TRUE(IsWindowEnabled(button));
  }

  // Tab order: 932, then 949, then round again.
  HWND b932 = tool.button(kCommand932Id);
  HWND b949 = tool.button(kCommand949Id);
  EXPECT_EQ(GetNextDlgTabItem(window, b932, FALSE), b949);
  EXPECT_EQ(GetNextDlgTabItem(window, b949, FALSE), b932);
  EXPECT_EQ(GetNextDlgTabItem(window, b932, TRUE), b949);
  EXPECT_TRUE(WaitFor([&] { return tool.Focus() == b932; })) << "the focus starts on Command_932";

  // Resizing moves nothing inside.
  RECT frame{};
  GetWindowRect(window, &frame);
  SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left + 120, frame.bottom - frame.top + 80,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  tool.Settle();
  GetClientRect(window, &client);
  EXPECT_GT(client.right, Scaled({0, 0, 259, 47}).width) << "the frame can be resized";
  for (const Expected& b : kButtons) EXPECT_EQ(placeOf(tool.button(b.id)), Scaled(b.place));

  EXPECT_EQ(tool.Close(), 0u) << "closing the window ends the program";
}

TEST(PatchWindow, ExecutableCarriesIconVersionAndManifest) {
  const std::wstring exe = ToolUnderTest();
  HMODULE image = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(image, nullptr);
  auto resource = [image](LPCWSTR type, LPCWSTR name) -> std::string_view {
    HRSRC found = FindResourceW(image, name, type);
    if (found == nullptr) return {};
    return {static_cast<const char*>(LockResource(LoadResource(image, found))),
            SizeofResource(image, found)};
  };

  // The icon: one image, 16 x 16 in 16 colours.
  std::string_view group = resource(RT_GROUP_ICON, MAKEINTRESOURCEW(IDI_APP));
  ASSERT_EQ(group.size(), 6u + 14u) << "one image in the icon";
  const auto* entry = reinterpret_cast<const std::uint8_t*>(group.data()) + 6;
  EXPECT_EQ(entry[0], 16);                   // width
  EXPECT_EQ(entry[1], 16);                   // height
  EXPECT_EQ(entry[2], 16);                   // colours
  EXPECT_EQ(entry[6] | (entry[7] << 8), 4);  // bits per pixel

  // The manifest: the tool's version, visual styles, DPI awareness, supported
  // systems, elevation.
  const std::string manifest(resource(RT_MANIFEST, MAKEINTRESOURCEW(1)));
  const std::string identity = "name=\"TavCodePagePatch\" version=\"" TAV_VERSION_TEXT ".0\"";
  for (const char* part :
       {identity.c_str(), "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
        "level=\"requireAdministrator\"", ">true</dpiAware>", ">system</dpiAwareness>",
        "{e2011457-1546-43c5-a5fe-008deee3d3f0}", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
        "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
        "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"}) {
    EXPECT_NE(manifest.find(part), std::string::npos) << part;
  }
  FreeLibrary(image);

  // The version block: the project's version, in numbers and in text.
  DWORD unused = 0;
  std::vector<char> version(GetFileVersionInfoSizeW(exe.c_str(), &unused));
  ASSERT_FALSE(version.empty());
  ASSERT_TRUE(
      GetFileVersionInfoW(exe.c_str(), 0, static_cast<DWORD>(version.size()), version.data()));
  void* value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(
      VerQueryValueW(version.data(), L"\\StringFileInfo\\040904B0\\ProductName", &value, &length));
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(value)), L"TavCodePagePatch");
  for (const wchar_t* name : {L"FileVersion", L"ProductVersion"}) {
    const std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    ASSERT_TRUE(VerQueryValueW(version.data(), query.c_str(), &value, &length)) << name;
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(value)), L"" TAV_VERSION_TEXT) << name;
  }
  ASSERT_TRUE(VerQueryValueW(version.data(), L"\\", &value, &length));
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
  constexpr DWORD kMajorMinor = TAV_VERSION_MAJOR << 16 | TAV_VERSION_MINOR;
  constexpr DWORD kPatchBuild = TAV_VERSION_PATCH << 16;
  EXPECT_EQ(fixed->dwFileVersionMS, kMajorMinor);
  EXPECT_EQ(fixed->dwFileVersionLS, kPatchBuild);
  EXPECT_EQ(fixed->dwProductVersionMS, kMajorMinor);
  EXPECT_EQ(fixed->dwProductVersionLS, kPatchBuild);
}

// ---------------------------------------------------------------------------
// One press in a fresh folder.

struct PressCase {
  const char* name;
  std::optional<Bytes> target;  // none: no Tav.exe
  int button;
  std::vector<const wchar_t*> messages;         // each shown about the target path
  std::optional<Bytes> patched = std::nullopt;  // the new Tav.exe; none: every file stays as it was
  Clock lastWrite = kDefaultLastWrite;          // of the target before the press
  Clock newLastWrite = {11, 1, 30};
  std::map<std::wstring, Bytes> others = {};  // more files in the folder before the press
  bool holdOpen = false;                      // the test holds the target open without sharing
  DWORD attributes = 0;                       // given to the target before the press, if any
  const wchar_t* folderSuffix = L"";          // ends the player folder's name
};

TEST(PatchWindow, PressShowsItsMessagesAndLeavesTheFolderAsExpected) {
  const Bytes sample = ReadBytes(FromBuildTree(TAV_SAMPLE_PLAYER));
  const std::wstring samplePlaces = Applied(kSamplePushesOf949);
  const std::wstring sevenPlaces = Applied(7);
  const std::wstring onePlace = Applied(1);
  const Bytes stale = {'s', 't', 'a', 'l', 'e'};
  const Bytes older = {'o', 'l', 'd', 'e', 'r'};

  const PressCase kCases[] = {
      {.name = "932 turns 7 pushes of 949 into 932 and moves 10:59:30 to 11:01:30",
       .target = Player(k949, k932),
       .button = kCommand932Id,
       .messages = {sevenPlaces.c_str()},
       .patched = Player(k932, k932)},
      {.name = "949 turns the push of 932 into 949 and moves 11:00:30 to 10:58:30",
       .target = Player(k949, k932),
       .button = kCommand949Id,
       .messages = {onePlace.c_str()},
       .patched = Player(k949, k949),
       .lastWrite = {11, 0, 30},
       .newLastWrite = {10, 58, 30}},
      {.name = "with 932 a last write at 23:59 stays",
       .target = Player(k949, k932),
       .button = kCommand932Id,
       .messages = {sevenPlaces.c_str()},
       .patched = Player(k932, k932),
       .lastWrite = {23, 59, 0},
       .newLastWrite = {23, 59, 0}},
      {.name = "with 949 a last write at 00:01 stays",
       .target = Player(k949, k932),
       .button = kCommand949Id,
       .messages = {onePlace.c_str()},
       .patched = Player(k949, k949),
       .lastWrite = {0, 1, 0},
       .newLastWrite = {0, 1, 0}},
      {.name = "the sample player",
       .target = sample,
       .button = kCommand932Id,
       .messages = {samplePlaces.c_str()},
       .patched = Switched(sample, k949, k932)},
      {.name = "a stale temporary file is overwritten",
       .target = Player(k949, k932),
       .button = kCommand932Id,
       .messages = {sevenPlaces.c_str()},
       .patched = Player(k932, k932),
       .others = {{L"Tav.exe.tmp", stale}}},
      {.name = "an older backup is replaced",
       .target = Player(k949, k932),
       .button = kCommand932Id,
       .messages = {sevenPlaces.c_str()},
       .patched = Player(k932, k932),
       .others = {{L"Tav.exe.OLD", older}}},
      // As the target was renamed away, Windows allowing it: the backup keeps
      // the attribute.
      {.name = "a read-only target is patched",
       .target = Player(k949, k932),
       .button = kCommand932Id,
       .messages = {sevenPlaces.c_str()},
       .patched = Player(k932, k932),
       .attributes = FILE_ATTRIBUTE_READONLY},
      {.name = "a read-only target is patched and replaces an older backup",
       .target = Player(k949, k932),
       .button = kCommand932Id,
       .messages = {sevenPlaces.c_str()},
       .patched = Player(k932, k932),
       .others = {{L"Tav.exe.OLD", older}},
       .attributes = FILE_ATTRIBUTE_READONLY},
      {.name = "a read-only target with nothing to change stays as it was",
       .target = Player(k932, k932),
       .button = kCommand932Id,
       .messages = {kNothingToChange},
       .attributes = FILE_ATTRIBUTE_READONLY},
      {.name = "a folder named in Japanese shows in the message as it is",
       .target = Player(k949, k932),
       .button = kCommand932Id,
       .messages = {sevenPlaces.c_str()},
       .patched = Player(k932, k932),
       .folderSuffix = L"-プレーヤー"},
      {.name = "a missing target",
       .target = std::nullopt,
       .button = kCommand932Id,
       .messages = {L"ファイルが見つかりません"}},
      {.name = "a target held open without sharing",
       .target = Player(k949, k932),
       .button = kCommand932Id,
       .messages = {L"ファイルのオープン失敗", L"ファイル読み込み失敗"},
       .holdOpen = true},
      {.name = "an empty target",
       .target = Bytes{},
       .button = kCommand949Id,
       .messages = {kNothingToChange}},
      {.name = "a target shorter than 5 bytes",
       .target = Bytes{0x68, 0xB5, 0x03, 0x00},
       .button = kCommand932Id,
       .messages = {kNothingToChange}},
  };

  const bool checkCreation = [] {
    PlayerFolder probe;
    return KeepsCreationTimes(probe);
  }();
  if (!checkCreation) std::printf("This file system keeps no creation times: not checked.\n");

  for (const PressCase& c : kCases) {
    SCOPED_TRACE(c.name);
    PlayerFolder folder(c.folderSuffix);
    auto setTimes = [&] {
      if (c.target) folder.SetTimes(kTarget, kCreated, kAccessed, LastWriteAt(c.lastWrite));
    };
    if (c.target) folder.Write(kTarget, *c.target);
    for (const auto& [name, bytes] : c.others) folder.Write(name, bytes);
    if (c.attributes != 0) {
      ASSERT_TRUE(SetFileAttributesW(folder.File(kTarget).c_str(), c.attributes));
    }
    setTimes();
    const auto before = folder.Snapshot();
    setTimes();  // reading the target for the snapshot moved its last-access time

    RunningTool tool(folder);
    ASSERT_TRUE(tool.ok());
    ASSERT_TRUE(WaitFor([&] { return tool.Focus() == tool.button(kCommand932Id); }));
    HANDLE held = INVALID_HANDLE_VALUE;
    if (c.holdOpen) {
      held = CreateFileW(folder.File(kTarget).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                         nullptr);
      ASSERT_NE(held, INVALID_HANDLE_VALUE);
    }
    tool.Click(c.button);
    std::vector<std::wstring> expected;
    for (const wchar_t* m : c.messages) expected.push_back(AboutTarget(folder, m));
    EXPECT_EQ(tool.Messages(), expected);
    EXPECT_EQ(tool.Focus(), tool.button(c.button)) << "the focus is back on the pressed button";
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);

    const auto after = folder.Snapshot();
    if (!c.patched) {
      EXPECT_TRUE(SameContent(after, before)) << "every file stays as it was";
      continue;
    }
    EXPECT_EQ(Names(after), (std::vector<std::wstring>{L"Tav.exe", L"Tav.exe.OLD", kToolName}));
    const FileState& patched = after.at(L"Tav.exe");
    EXPECT_EQ(patched.bytes, *c.patched);
    EXPECT_EQ(after.at(L"Tav.exe.OLD").bytes, *c.target) << "the backup is the old target";
    EXPECT_EQ(after.at(L"Tav.exe.OLD").attributes, before.at(L"Tav.exe").attributes)
        << "with its attributes";
    EXPECT_EQ(patched.written, Text(LastWriteAt(c.newLastWrite)));
    EXPECT_EQ(patched.accessed, Text(kAccessed));
    if (checkCreation) {
      EXPECT_EQ(patched.created, Text(kCreated));
    }
  }
}

// The tool finds itself, Tav.exe, its temporary file and its backup by their
// real names in a folder of any name, whatever the system code page can spell,
// and names the real path in its message.
TEST(PatchWindow, WorksInAFolderOfAnyName) {
  const std::wstring sevenPlaces = Applied(7);
  const wchar_t* const kSuffixes[] = {
      L"-탭플레이어",  // Hangul
      L"-込み",        // a kanji the Korean code page lacks
      L"-café-ß",      // accented Latin, which look-alikes would flatten
      L"-a¥b₩c",       // currency signs that some code pages put at the separator's byte
      L"-🎵",          // outside the 16-bit range
  };
  for (const wchar_t* suffix : kSuffixes) {
    SCOPED_TRACE(testing::Message() << "folder ending " << testing::PrintToString(std::wstring(suffix)));
    PlayerFolder folder(suffix);
    folder.Write(kTarget, Player(k949, k932));
    RunningTool tool(folder);
    ASSERT_TRUE(tool.ok());
    tool.Click(kCommand932Id);
    EXPECT_EQ(tool.Messages(), std::vector<std::wstring>{AboutTarget(folder, sevenPlaces)});
    const auto after = folder.Snapshot();
    EXPECT_EQ(Names(after), (std::vector<std::wstring>{L"Tav.exe", L"Tav.exe.OLD", kToolName}));
    EXPECT_EQ(after.at(L"Tav.exe").bytes, Player(k932, k932));
    EXPECT_EQ(after.at(L"Tav.exe.OLD").bytes, Player(k949, k932));
  }
}

// Started through a link on its folder's path (a junction a standard user
// made and may change, on Windows), the tool works in the folder it was
// started from: pointed at another player's folder while the window waits,
// the link changes nothing a press does. The message names the path as the
// user started the tool.
TEST(PatchWindow, WorksInTheFolderItWasStartedFrom) {
  if (WIN32API_Library::checks::UnixPath(u"Z:\\tmp").empty()) {
    GTEST_SKIP() << "not under Wine: no Unix links to plant";
  }
  PlayerFolder started, other;
  started.Write(kTarget, Player(k949, k932));
  Bytes otherPlayer = Player(k949, k949);
  otherPlayer.push_back(0x90);
  other.Write(kTarget, otherPlayer);
  const std::wstring link = started.path() + L"-link";
  const auto linkText = [&] { return std::u16string(link.begin(), link.end()); };
  const auto unixPath = [](const std::wstring& path) {
    return WIN32API_Library::checks::UnixPath(std::u16string(path.begin(), path.end()));
  };
  WIN32API_Library::checks::LinkAt(linkText(), unixPath(started.path()));
  {
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    RunningTool tool(link + L"\\" + kToolName, temp);
    ASSERT_TRUE(tool.ok());
    WIN32API_Library::checks::LinkAt(linkText(), unixPath(other.path()));
    tool.Click(kCommand932Id);
    EXPECT_EQ(tool.Messages(),
              std::vector<std::wstring>{link + L"\\Tav.exe\t\r\n\r\n" + Applied(7)});
  }
  WIN32API_Library::checks::RemoveLink(linkText());
  const auto patched = started.Snapshot();
  EXPECT_EQ(Names(patched), (std::vector<std::wstring>{L"Tav.exe", L"Tav.exe.OLD", kToolName}));
  EXPECT_EQ(patched.at(L"Tav.exe").bytes, Player(k932, k932));
  EXPECT_EQ(patched.at(L"Tav.exe.OLD").bytes, Player(k949, k932));
  const auto untouched = other.Snapshot();
  EXPECT_EQ(Names(untouched), (std::vector<std::wstring>{L"Tav.exe", kToolName}));
  EXPECT_EQ(untouched.at(L"Tav.exe").bytes, otherPlayer);
}

// ---------------------------------------------------------------------------
// Several presses in one session.

TEST(PatchWindow, SamePressAgainChangesNothingAndTheOtherPressSwitchesBack) {
  PlayerFolder folder;
  folder.Write(kTarget, Player(k949, k932));
  folder.SetTimes(kTarget, kCreated, kAccessed, LastWriteAt(kDefaultLastWrite));
  RunningTool tool(folder);
  ASSERT_TRUE(tool.ok());

  tool.Click(kCommand932Id);
  EXPECT_EQ(tool.Messages(), std::vector<std::wstring>{AboutTarget(folder, Applied(7))});
  const auto first = folder.Snapshot();
  EXPECT_EQ(first.at(L"Tav.exe").bytes, Player(k932, k932));

  // The same button again: nothing to change, nothing touched.
  tool.Click(kCommand932Id);
  EXPECT_EQ(tool.Messages(), std::vector<std::wstring>{AboutTarget(folder, kNothingToChange)});
  EXPECT_TRUE(SameContent(folder.Snapshot(), first));

  // The other button: every push of 932 becomes 949 again, also the one that
  // was there from the start, and the time goes back by two minutes.
  tool.Click(kCommand949Id);
  EXPECT_EQ(tool.Messages(), std::vector<std::wstring>{AboutTarget(folder, Applied(8))});
  const auto second = folder.Snapshot();
  EXPECT_EQ(second.at(L"Tav.exe").bytes, Player(k949, k949));
  EXPECT_EQ(second.at(L"Tav.exe").written, Text(LastWriteAt(kDefaultLastWrite)));
  EXPECT_EQ(second.at(L"Tav.exe.OLD").bytes, Player(k932, k932)) << "the backup is replaced";
  EXPECT_FALSE(second.contains(L"Tav.exe.tmp"));
  EXPECT_EQ(tool.Focus(), tool.button(kCommand949Id));
}

// ---------------------------------------------------------------------------
// A run ended outright, as by a power cut or the task manager.

// The tool is ended at random moments of a run on a large Tav.exe: each time
// Tav.exe is whole and so is Tav.exe.OLD where it stands, and the press after
// the last one patches or finds nothing to change and leaves no leftover.
TEST(PatchWindow, EndedAtAnyMomentTheNextPressFinishes) {
  PlayerFolder folder;
  Bytes original(32u << 20, 0x90);
  for (size_t at = 100; at + 5 <= original.size(); at += 4096) {
    std::copy_n(Player(k949, k949).begin() + 4, 5, original.begin() + at);  // one push of 949
  }
  const Bytes patched = Switched(original, k949, k932);
  folder.Write(kTarget, original);
  // Under emulation each start of the tool takes many seconds.
  const int rounds = sizeof(void*) == 4 ? 2 : 8;
  std::mt19937 random(27);
  for (int round = 0; round < rounds; ++round) {
    const DWORD after = std::uniform_int_distribution<DWORD>(0, 300)(random);
    SCOPED_TRACE("ended " + std::to_string(after) + " ms after the press");
    {
      RunningTool tool(folder);
      ASSERT_TRUE(tool.ok());
      tool.Click(kCommand932Id);
      Sleep(after);
    }  // ended outright
    const Bytes target = ReadBytes(folder.File(kTarget));
    ASSERT_TRUE(target == original || target == patched);
    const auto files = folder.Snapshot();
    if (files.contains(L"Tav.exe.OLD")) {
      EXPECT_TRUE(files.at(L"Tav.exe.OLD").bytes == original);
    }
  }
  const bool wasPatched = ReadBytes(folder.File(kTarget)) == patched;
  RunningTool tool(folder);
  ASSERT_TRUE(tool.ok());
  tool.Click(kCommand932Id);
  const std::wstring told = wasPatched ? kNothingToChange : Applied(int(original.size() / 4096));
  EXPECT_EQ(tool.Messages(), std::vector<std::wstring>{AboutTarget(folder, told)});
  const auto files = folder.Snapshot();
  EXPECT_TRUE(files.at(L"Tav.exe").bytes == patched);
  EXPECT_TRUE(files.at(L"Tav.exe.OLD").bytes == original);
  EXPECT_FALSE(files.contains(L"Tav.exe.tmp"));
  EXPECT_FALSE(files.contains(L"Tav.exe.OLD.tmp"));
}

// ---------------------------------------------------------------------------
// The keyboard, as in a dialog.

TEST(PatchWindow, KeyboardPressesTheFocusedButton) {
  struct KeyCase {
    const char* name;
    std::vector<WPARAM> tabs_then;  // Tabs first, then the key that presses
    int pressed;
  };
  const KeyCase kCases[] = {
      {"Space on the first button", {VK_SPACE}, kCommand932Id},
      {"Enter on the first button", {VK_RETURN}, kCommand932Id},
      {"Tab, then Space", {VK_TAB, VK_SPACE}, kCommand949Id},
      {"Tab, then Enter", {VK_TAB, VK_RETURN}, kCommand949Id},
      {"Tab twice comes round to the first button", {VK_TAB, VK_TAB, VK_SPACE}, kCommand932Id},
  };
  for (const KeyCase& c : kCases) {
    SCOPED_TRACE(c.name);
    PlayerFolder folder;
    folder.Write(kTarget, Player(k949, k932));
    RunningTool tool(folder);
    ASSERT_TRUE(tool.ok());
    int focused = kCommand932Id;
    ASSERT_TRUE(WaitFor([&] { return tool.Focus() == tool.button(focused); }));
    for (size_t i = 0; i + 1 < c.tabs_then.size(); ++i) {
      tool.Key(c.tabs_then[i]);
      focused = focused == kCommand932Id ? kCommand949Id : kCommand932Id;
      ASSERT_TRUE(WaitFor([&] { return tool.Focus() == tool.button(focused); })) << "Tab " << i;
    }
    tool.Key(c.tabs_then.back());
    const std::wstring message = c.pressed == kCommand932Id ? Applied(7) : Applied(1);
    EXPECT_EQ(tool.Messages(), std::vector<std::wstring>{AboutTarget(folder, message)});
    EXPECT_EQ(tool.Focus(), tool.button(c.pressed));
  }
}

// ---------------------------------------------------------------------------
// DLLs planted beside the tool.

// Tells Wine to prefer a DLL in the program's folder over its own for these
// names when the tool runs, as Windows does for every name outside its known
// DLLs, until the end of the scope. Wine reads a program's own DLL overrides
// from the registry at each start (WINEDLLOVERRIDES would have to be in the
// Linux environment the tool starts with); Windows ignores them.
class PreferDllsInProgramFolder {
 public:
  explicit PreferDllsInProgramFolder(std::vector<std::wstring> names) : names_(std::move(names)) {
    HKEY parent = HKEY_CURRENT_USER;
    for (const wchar_t* name : kKeyPath) {
      Key key{parent, name};
      DWORD disposition = 0;
      EXPECT_EQ(RegCreateKeyExW(parent, name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key.handle,
                                &disposition),
                ERROR_SUCCESS)
          << name;
      key.made = disposition == REG_CREATED_NEW_KEY;
      keys_.push_back(key);
      parent = key.handle;
    }
    for (const std::wstring& name : names_) {
      static constexpr wchar_t kNativeFirst[] = L"native,builtin";
      EXPECT_EQ(RegSetValueExW(parent, name.c_str(), 0, REG_SZ,
                               reinterpret_cast<const BYTE*>(kNativeFirst), sizeof kNativeFirst),
                ERROR_SUCCESS)
          << "override of " << name;
    }
  }
  // Takes away the values it set and the keys it made.
  ~PreferDllsInProgramFolder() {
    for (const std::wstring& name : names_) RegDeleteValueW(keys_.back().handle, name.c_str());
    for (auto key = keys_.rbegin(); key != keys_.rend(); ++key) {
      RegCloseKey(key->handle);
      if (key->made) RegDeleteKeyW(key->parent, key->name);
    }
  }
  PreferDllsInProgramFolder(const PreferDllsInProgramFolder&) = delete;
  PreferDllsInProgramFolder& operator=(const PreferDllsInProgramFolder&) = delete;

 private:
  // HKEY_CURRENT_USER\Software\Wine\AppDefaults\TavCodePagePatch.exe\DllOverrides
  static constexpr const wchar_t* kKeyPath[] = {L"Software", L"Wine", L"AppDefaults", kToolName,
                                                L"DllOverrides"};
  struct Key {
    HKEY parent;
    const wchar_t* name;
    HKEY handle = nullptr;
    bool made = false;
  };
  std::vector<std::wstring> names_;
  std::vector<Key> keys_;
};

// The paths of the modules loaded in a running process. None where this
// process cannot read another's memory, as a 32-bit process cannot under qemu
// (error 998, ERROR_NOACCESS).
std::optional<std::vector<std::wstring>> ModulePaths(DWORD processId) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, processId);
  if (snapshot == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_NOACCESS)) << "no list of the modules";
    return std::nullopt;
  }
  std::vector<std::wstring> paths;
  MODULEENTRY32W module{};
  module.dwSize = sizeof module;
  for (BOOL more = Module32FirstW(snapshot, &module); more; more = Module32NextW(snapshot, &module)) {
    paths.push_back(module.szExePath);
  }
  CloseHandle(snapshot);
  return paths;
}

std::wstring Lowercase(std::wstring text) {
  CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

// Windows looks in a program's own folder first for every DLL that is not one
// of its known DLLs, and the tool runs with administrator rights from wherever
// it was saved. DLLs planted beside it under the names of such system DLLs,
// the one the library calls and those the window code loads, with Wine told to
// prefer a DLL in the program's folder for those names as Windows does: each
// would leave a mark beside itself, "<name>.ran", had it run. None runs, the
// tool patches as usual, and the common controls are still the manifest's
// version 6.
TEST(PatchWindow, DllsPlantedBesideTheToolNeverRun) {
  const std::vector<std::wstring> kPlantedNames = {L"mpr", L"comctl32", L"uxtheme", L"dwmapi"};
  PlayerFolder folder;
  folder.Write(kTarget, Player(k949, k932));
  const std::wstring planted = FromBuildTree(TAV_PLANTED_DLL);
  for (const std::wstring& name : kPlantedNames) {
    ASSERT_TRUE(CopyFileW(planted.c_str(), folder.File(name + L".dll").c_str(), FALSE)) << planted;
  }
  const auto before = folder.Snapshot();

  PreferDllsInProgramFolder asWindowsDoes(kPlantedNames);
  RunningTool tool(folder);
  ASSERT_TRUE(tool.ok());
  tool.Click(kCommand932Id);
  EXPECT_EQ(tool.Messages(), std::vector<std::wstring>{AboutTarget(folder, Applied(7))});

  if (const auto modules = ModulePaths(tool.processId())) {
    const std::wstring ownFolder = Lowercase(folder.path() + L"\\");
    const std::wstring toolPath = Lowercase(folder.File(kToolName));
    bool commonControls = false;
    for (const std::wstring& module : *modules) {
      const std::wstring path = Lowercase(module);
      EXPECT_TRUE(path == toolPath || !path.starts_with(ownFolder)) << "loaded " << module;
      if (path.ends_with(L"\\comctl32.dll")) {
        commonControls = true;
        EXPECT_NE(path.find(L"microsoft.windows.common-controls_6595b64144ccf1df_6."),
                  std::wstring::npos)
            << "the common controls of version 6, not " << module;
      }
    }
    EXPECT_TRUE(commonControls) << "the common controls are loaded";
  } else {
    std::printf("The tool's modules cannot be listed here: its folder and its common controls "
                "are not checked, the marks are.\n");
  }

  const auto after = folder.Snapshot();
  for (const std::wstring& name : Names(after)) {
    EXPECT_FALSE(Lowercase(name).ends_with(L".ran")) << "a planted DLL ran: " << name;
  }
  ASSERT_TRUE(after.contains(L"Tav.exe"));
  EXPECT_EQ(after.at(L"Tav.exe").bytes, Player(k932, k932));
  EXPECT_EQ(after.at(L"Tav.exe.OLD").bytes, Player(k949, k932));
  for (const std::wstring& name : kPlantedNames) {
    EXPECT_EQ(after.at(name + L".dll").bytes, before.at(name + L".dll").bytes);
  }
}

}  // namespace
