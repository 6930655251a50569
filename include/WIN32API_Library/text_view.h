// The one way a procedure takes a text or a path: a view of 16-bit code
// units, made without a copy from every form a program holds one in:
// std::u16string, std::u16string_view, u"..." and const char16_t*; on Windows
// also std::wstring, std::wstring_view, L"..." and const wchar_t* (whose units
// are the same 16 bits) and std::filesystem::path (its native text). The view
// is read during the call only; a temporary argument lives as long. A view
// kept beyond the statement that made it from a temporary string or path
// would outlive its text: where the compiler can check that (clang, MSVC), it
// warns.
//
// Results are std::u16string; ToWide and ToPath give one to a program that
// holds its texts as std::wstring or std::filesystem::path.
#pragma once

#include <string>
#include <string_view>
#ifdef _WIN32
#include <filesystem>
#endif

// Marks a parameter whose object the view refers to: clang and MSVC then warn
// of a view that outlives the temporary it was made from
// (`TextView kept = std::u16string(...);`). Nothing where the compiler has no
// such check.
#if defined(__has_cpp_attribute)
#if __has_cpp_attribute(clang::lifetimebound)
#define WIN32API_LIBRARY_VIEWED [[clang::lifetimebound]]
#elif __has_cpp_attribute(msvc::lifetimebound)
#define WIN32API_LIBRARY_VIEWED [[msvc::lifetimebound]]
#endif
#endif
#ifndef WIN32API_LIBRARY_VIEWED
#define WIN32API_LIBRARY_VIEWED
#endif

namespace WIN32API_Library {

class TextView : public std::u16string_view {
 public:
  constexpr TextView() noexcept = default;
  constexpr TextView(std::u16string_view text) noexcept : std::u16string_view(text) {}
  TextView(const std::u16string& text WIN32API_LIBRARY_VIEWED) noexcept
      : std::u16string_view(text) {}
  constexpr TextView(const char16_t* text) : std::u16string_view(text) {}
#ifdef _WIN32
  static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows' wide units are 16 bits");
  TextView(std::wstring_view text) noexcept
      : std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()) {}
  TextView(const std::wstring& text WIN32API_LIBRARY_VIEWED) noexcept
      : TextView(std::wstring_view(text)) {}
  TextView(const wchar_t* text) : TextView(std::wstring_view(text)) {}
  TextView(const std::filesystem::path& path WIN32API_LIBRARY_VIEWED) noexcept
      : TextView(path.native()) {}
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
