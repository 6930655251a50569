// Unix links in a test's folders under Wine (Windows builds only): Wine 8
// cannot make a symbolic link from a Windows program, so a test makes one with
// `ln`, which Wine starts as a Unix program.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/windows_text.h"

namespace WIN32API_Library::checks {

// Runs a Linux command: Wine starts a Unix program named by its path. Its
// exit code is not reported, so the test waits for the mark the command
// leaves when done.
inline void RunUnix(const std::string& command) {
  const std::wstring line = L"/bin/sh -c \"" + std::wstring(command.begin(), command.end()) +
                            L" && touch /tmp/tav-unix-done\"";
  DeleteFileW(L"Z:\\tmp\\tav-unix-done");
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  std::wstring mutableLine = line;
  ASSERT_TRUE(CreateProcessW(L"Z:\\bin\\sh", mutableLine.data(), nullptr, nullptr, FALSE, 0,
                             nullptr, nullptr, &startup, &process))
      << GetLastError();
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  for (int tries = 0; GetFileAttributesW(L"Z:\\tmp\\tav-unix-done") == INVALID_FILE_ATTRIBUTES;
       ++tries) {
    ASSERT_LT(tries, 1000) << command;
    Sleep(10);
  }
  DeleteFileW(L"Z:\\tmp\\tav-unix-done");
}

// The Unix path of a Windows path, as Wine maps it; "" where no Wine does.
inline std::string UnixPath(const std::u16string& path) {
  using UnixFileName = char*(__cdecl*)(const wchar_t*);
  const auto unixFileName = reinterpret_cast<UnixFileName>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
  if (unixFileName == nullptr) return {};
  char* name = unixFileName(Wide(path));
  if (name == nullptr) return {};
  std::string unix = name;
  HeapFree(GetProcessHeap(), 0, name);
  return unix;
}

// A symbolic link at `at` (a Windows path) to `target` (a Unix path, or a
// name relative to the link's folder), made anew.
inline void LinkAt(const std::u16string& at, const std::string& target) {
  RunUnix("ln -sfn '" + target + "' '" + UnixPath(at) + "'");
}

// Removes the link at `at` itself, never what it names (as a deletion from
// Windows' side would under Wine).
inline void RemoveLink(const std::u16string& at) { RunUnix("rm -f '" + UnixPath(at) + "'"); }

}  // namespace WIN32API_Library::checks
