// A program of the kind that uses the library from outside this tree: it sees
// only the public include folder and links the built library file. It calls
// every procedure once, so a declaration without a definition, or a public
// header that needs the tree's private headers, fails the build. Where a
// procedure reports failure, the reason is read as such a program reads it:
// GetLastError.
#include <windows.h>
// After windows.h:
#include <shlobj.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "WIN32API_Library.h"

namespace lib = WIN32API_Library;

// callback_before_windows.cpp, which includes the library's header first.
BROWSEINFOW ProgramsOwnDialog(LPARAM programsData);

namespace {
int failures = 0;
void Expect(bool ok, const char* what) {
  if (!ok) {
    std::printf("failed: %s\n", what);
    ++failures;
  }
}
}  // namespace

int main() {
  // Path parts.
  Expect(lib::SplitPath(u"C:\\dir\\a.txt").FileName == u"a.txt", "SplitPath");
  Expect(lib::GetFullPath(u"C:\\a") == u"C:\\a", "GetFullPath");
  lib::GetShareName(u"\\\\srv\\share");
  lib::GetServerName(u"\\\\srv\\share");
  lib::GetRootName(u"C:\\a");
  Expect(lib::GetDriveName(u"C:\\a") == u"C:", "GetDriveName");
  lib::GetFolderPath(u"C:\\a\\b", true);
  lib::GetFileName(u"C:\\a\\b");
  lib::GetBaseName(u"C:\\a\\b.txt");
  lib::GetExtension(u"C:\\a\\b.txt");
  lib::GetParentFolder(u"C:\\a\\b", false);
  lib::GetLastName(u"C:\\a\\b");

  // The wide forms a Windows program holds its texts in, taken without a copy,
  // and results given back in them.
  const std::wstring wide = L"C:\\dir\\a.txt";
  const std::wstring_view wideView = wide;
  const std::filesystem::path path = L"C:\\dir\\a.txt";
  Expect(lib::TextView(wide).data() == reinterpret_cast<const char16_t*>(wide.data()),
         "TextView of a wide text, no copy");
  Expect(lib::TextView(path).data() == reinterpret_cast<const char16_t*>(path.c_str()),
         "TextView of a path, no copy");
  Expect(lib::GetFileName(L"C:\\dir\\a.txt") == u"a.txt", "a wide literal");
  Expect(lib::GetFileName(wide) == u"a.txt", "a std::wstring");
  Expect(lib::GetFileName(wideView) == u"a.txt", "a std::wstring_view");
  Expect(lib::GetFileName(wide.c_str()) == u"a.txt", "a const wchar_t*");
  Expect(lib::GetFileName(path) == u"a.txt", "a std::filesystem::path");
  Expect(lib::ToWide(lib::GetFolderPath(path, false)) == L"C:\\dir", "ToWide");
  Expect(lib::ToPath(lib::GetParentFolder(wide, false)) == std::filesystem::path(L"C:\\dir"),
         "ToPath");
  Expect(lib::Value(L"text") == lib::Value(u"text"), "a wide Value");

  // Existing paths.
  Expect(lib::GetExistingPath(u"C:\\", false) == u"C:", "GetExistingPath");
  Expect(lib::BufferToText(u"ab\0c") == u"ab", "BufferToText");
  lib::BufferToText(lib::Value(u"ab"), std::nullopt);
  lib::GetShortPath(u"C:\\windows");
  lib::GetLongPath(u"C:\\windows");
  std::u16string buffer(260, u'\0');
  lib::ShortPathName(u"C:\\windows", buffer, 260);
  lib::LongPathName(u"C:\\windows", buffer, 260);
  Expect(lib::IsFolder(u"C:\\windows") != 0, "IsFolder");

  // Network names.
  std::u16string providers, domains;
  lib::EnumNetworkNames(providers, domains);

  // Find-file emulation.
  lib::FindData found;
  const lib::FindHandle search = lib::FindFirstItem(u"C:\\windows\\*", found);
  Expect(search != -1, "FindFirstItem");
  Expect(lib::FindNextItem(search, found) != 0, "FindNextItem");
  Expect(lib::FindCloseItem(search) != 0, "FindCloseItem");
  Expect(!lib::FindTable().has_value(), "FindTable");

  // Special folders, folder creation and path kind, name filters.
  Expect(!lib::GetSpecialFolder(0, u"DESKTOP").empty(), "GetSpecialFolder");
  Expect(lib::MakeFolder(u"C:\\windows") == u"C:\\windows", "MakeFolder");
  Expect(lib::GetPathKind(u"C:\\windows") == -1 && lib::PathUsable, "GetPathKind");
  Expect(lib::MatchNameFilter(u"a.txt", u"*.txt", u""), "MatchNameFilter");
  Expect(lib::ReplaceChars(u"a/b", u"/", u"_") == u"a_b", "ReplaceChars");

  // Settings files.
  SetLastError(0);
  Expect(lib::WriteIniValue(u"", u"s", u"k", 1) == 0 && GetLastError() == ERROR_INVALID_PARAMETER,
         "WriteIniValue");
  Expect(std::get<std::int32_t>(lib::ReadIniValue(u"", u"s", u"k", 7, true)) == 7, "ReadIniValue");

  // Values and errors.
  Expect(lib::Value(5).Integer() == 5, "Value");
  Expect(lib::Error(lib::kFileNotFoundError, u"x").number() == 53, "Error");

  // Date values and file times.
  const lib::FileTime fileTime = lib::LocalDateToFileTime(38472.5);
  Expect(lib::FileTimeToLocalDate(fileTime) == 38472.5, "LocalDateToFileTime");
  lib::FileTimeToDate(fileTime);
  Expect(lib::UtcDateToLocalDate(lib::LocalDateToUtcDate(2.25)) == 2.25, "LocalDateToUtcDate");
  double windowsDate = 0;
  lib::GetFileTimeDate(u"C:\\windows", windowsDate, lib::LastWriteTimeFlag);
  Expect(windowsDate != 0 && lib::GetFileDate(u"C:\\windows") == windowsDate, "GetFileDate");
  Expect(lib::SetFileTimeDate(u"C:\\windows", windowsDate, 0) == 1, "SetFileTimeDate");
  SetLastError(0);
  Expect(lib::OpenFileOrFolder(u"C:\\no such file", 0, 0, 0, 1, 0, 0) == -1 &&
             GetLastError() == ERROR_FILE_NOT_FOUND,
         "OpenFileOrFolder");

  // Shell toolkit. The dialogs would wait for a user: they are only linked.
  using Browse = std::u16string (*)(lib::WindowHandle, lib::TextView, lib::TextView,
                                    std::uint32_t);
  using BrowseFromRoot = std::u16string (*)(lib::WindowHandle, lib::TextView, std::intptr_t,
                                            std::uint32_t, lib::TextView);
  Browse volatile browse = &lib::BrowseForFolder;
  BrowseFromRoot volatile browseFromRoot = &lib::BrowseForFolderFromRoot;
  Expect(browse != nullptr && browseFromRoot != nullptr, "BrowseForFolder");
  Expect(lib::BrowseCallback(0, 2, 0, 0) == 0 && lib::BrowseStartPath.empty(), "BrowseCallback");
  // The dialog's own callback type, assigned as it is, whichever header came first.
  BROWSEINFOW ownDialog{};
  ownDialog.lpfn = lib::BrowseCallback;
  const BFFCALLBACK callback = lib::BrowseCallback;
  Expect(ownDialog.lpfn == callback && ProgramsOwnDialog(7).lpfn == callback,
         "BrowseCallback as BROWSEINFOW::lpfn");
  Expect(lib::DllHasRoutine(u"kernel32.dll", u"GetTickCount"), "DllHasRoutine");
  SetLastError(0);
  Expect(!lib::DllHasRoutine(u"kernel32.dll", u"NoSuchRoutine") &&
             GetLastError() == ERROR_PROC_NOT_FOUND,
         "DllHasRoutine, a routine that is not there");
  Expect(lib::RunCommand(u"cmd /c exit", 0, true) == 0, "RunCommand");
  char temp[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, temp);
  const std::string folder = temp;
  const std::u16string link = std::u16string(folder.begin(), folder.end()) + u"tav-public.lnk";
  Expect(lib::MakeShortcut(u"C:\\windows\\notepad.exe", link) == link, "MakeShortcut");
  DeleteFileA((folder + "tav-public.lnk").c_str());
  const std::string bytesFile = folder + "tav-public.bin";
  HANDLE file = CreateFileA(bytesFile.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  const auto handle = reinterpret_cast<std::intptr_t>(file);
  std::uint32_t moved = 0;
  Expect(lib::WriteFileBytes(handle, "abc", 3, moved) != 0 && moved == 3, "WriteFileBytes");
  SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  char back[3] = {};
  Expect(lib::ReadFileBytes(handle, back, 3, moved) != 0 && moved == 3, "ReadFileBytes");
  CloseHandle(file);

  std::printf("%d passed, %d failed\n", failures ? 0 : 1, failures ? 1 : 0);
  return failures ? 1 : 0;
}
