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

// Whether the system code page spells `text` exactly: no default character,
// no best fit, and its bytes read back as the very same text.
inline bool CodePageSpells(const std::u16string& text) {
  if (text.empty()) return true;
  BOOL usedDefault = FALSE;
  const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, Wide(text), int(text.size()),
                                    nullptr, 0, nullptr, &usedDefault);
  if (n <= 0 || usedDefault) return false;
  std::string bytes(size_t(n), '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, Wide(text), int(text.size()), bytes.data(), n,
                      nullptr, nullptr);
  std::wstring back(size_t(n), L'\0');
  const int m = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), n, back.data(), n);
  return m > 0 && std::u16string(reinterpret_cast<const char16_t*>(back.data()), size_t(m)) == text;
}

}  // namespace WIN32API_Library::checks
