// The one way a procedure takes a text or a path: a view of 16-bit code
// units, made without a copy from every form a program holds one in:
// std::u16string, std::u16string_view, u"..." and const char16_t*; on Windows
// also std::wstring, std::wstring_view, L"..." and const wchar_t* (whose units
// are the same 16 bits) and std::filesystem::path (its native text). The view
// is read during the call only; a temporary argument lives as long.
//
// Results are std::u16string; ToWide and ToPath give one to a program that
// holds its texts as std::wstring or std::filesystem::path.
#pragma once

#include <string>
#include <string_view>
#ifdef _WIN32
#include <filesystem>
#endif

namespace WIN32API_Library {

class TextView : public std::u16string_view {
 public:
  constexpr TextView() noexcept = default;
  constexpr TextView(std::u16string_view text) noexcept : std::u16string_view(text) {}
  TextView(const std::u16string& text) noexcept : std::u16string_view(text) {}
  constexpr TextView(const char16_t* text) : std::u16string_view(text) {}
#ifdef _WIN32
  static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows' wide units are 16 bits");
  TextView(std::wstring_view text) noexcept
      : std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()) {}
  TextView(const std::wstring& text) noexcept : TextView(std::wstring_view(text)) {}
  TextView(const wchar_t* text) : TextView(std::wstring_view(text)) {}
  TextView(const std::filesystem::path& path) noexcept : TextView(path.native()) {}
#endif
};

#ifdef _WIN32
// A result as a wide text of Windows.
inline std::wstring ToWide(std::u16string_view text) {
  return std::wstring(reinterpret_cast<const wchar_t*>(text.data()), text.size());
}
// A result as a path.
inline std::filesystem::path ToPath(std::u16string_view text) {
  return std::filesystem::path(ToWide(text));
}
#endif

}  // namespace WIN32API_Library
