// Texts between the library's 16-bit code units and the wide Win32 calls the
// Windows tests check it against (Windows builds only).
#pragma once

#include <windows.h>

#include <string>

namespace WIN32API_Library::checks {

inline const wchar_t* Wide(const std::u16string& s) {
  return reinterpret_cast<const wchar_t*>(s.c_str());
}

inline std::u16string Widen(const std::string& ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

// The path with every name written as the file system writes it: through the
// short form, which the file system builds from the names it holds. Empty when
// the path does not exist.
inline std::u16string OnDiskFormOf(const std::u16string& path) {
  wchar_t shortForm[MAX_PATH];
  wchar_t longForm[MAX_PATH];
  const DWORD s = GetShortPathNameW(Wide(path), shortForm, MAX_PATH);
  if (s == 0 || s >= MAX_PATH) return {};
  const DWORD n = GetLongPathNameW(shortForm, longForm, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return {};
  return std::u16string(reinterpret_cast<const char16_t*>(longForm), n);
}

}  // namespace WIN32API_Library::checks
