// Scratch files for the Windows tests on real files: the temporary folder,
// writing and reading a file's bytes, a whole tree removed (read-only files
// included) or a folder made afresh.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "tests/support/windows_text.h"

namespace WIN32API_Library::checks {

// The system's temporary folder, ending in a separator.
inline std::u16string TempFolder() {
  wchar_t temp[MAX_PATH];
  const DWORD n = GetTempPathW(MAX_PATH, temp);
  return std::u16string(reinterpret_cast<const char16_t*>(temp), n);
}

// A file holding `bytes` alone, replacing any of that name; false when it
// could not be made or written whole.
inline bool WriteContents(const std::u16string& file, std::string_view bytes) {
  HANDLE h = CreateFileW(Wide(file), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD n = 0;
  const bool whole = WriteFile(h, bytes.data(), DWORD(bytes.size()), &n, nullptr) && n == bytes.size();
  return CloseHandle(h) && whole;
}

// The first 64 KiB of a file; empty when it cannot be read.
inline std::string Contents(const std::u16string& file) {
  HANDLE h = CreateFileW(Wide(file), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return {};
  std::string out(1 << 16, '\0');
  DWORD n = 0;
  ReadFile(h, out.data(), DWORD(out.size()), &n, nullptr);
  CloseHandle(h);
  out.resize(n);
  return out;
}

inline void RemoveTree(const std::u16string& folder) {
  WIN32_FIND_DATAW d;
  HANDLE h = FindFirstFileW(Wide(folder + u"\\*"), &d);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      const std::u16string name = reinterpret_cast<const char16_t*>(d.cFileName);
      if (name == u"." || name == u"..") continue;
      const std::u16string path = folder + u"\\" + name;
      if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path);
      } else {
        SetFileAttributesW(Wide(path), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(Wide(path));
      }
    } while (FindNextFileW(h, &d));
    FindClose(h);
  }
  RemoveDirectoryW(Wide(folder));
}

// A new, empty folder: whatever a run that was ended before its clean-up left
// under that name goes first (the names carry the process number, and process
// numbers come round again).
inline bool FreshFolder(const std::u16string& folder) {
  RemoveTree(folder);
  return CreateDirectoryW(Wide(folder), nullptr) != 0;
}

}  // namespace WIN32API_Library::checks
