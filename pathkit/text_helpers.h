// Small text operations shared by the path toolkit. Texts are 16-bit code units.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace WIN32API_Library::text {

inline bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// The text up to (not including) its first NUL; all of it when it holds none.
inline std::u16string_view CutAtNul(std::u16string_view s) {
  return s.substr(0, s.find(u'\0'));
}

// Removes spaces (only the space character) at both ends.
inline std::u16string_view StripBlanks(std::u16string_view s) {
  const auto first = s.find_first_not_of(u' ');
  if (first == std::u16string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(u' ') - first + 1);
}

inline std::u16string_view StripTrailingSeparators(std::u16string_view s) {
  while (!s.empty() && IsSeparator(s.back())) s.remove_suffix(1);
  return s;
}

// The separator to add behind `s`: "/" when its last "/" stands after its last
// "\", else "\" (also when it holds no separator at all).
inline char16_t SeparatorFor(std::u16string_view s) {
  const auto slash = s.rfind(u'/');
  const auto backslash = s.rfind(u'\\');
  if (slash == std::u16string_view::npos) return u'\\';
  if (backslash == std::u16string_view::npos) return u'/';
  return slash > backslash ? u'/' : u'\\';
}

// Whether the first two code units of `s` (padded with spaces) are two
// separators: the mark of a network (UNC) path.
inline bool StartsWithTwoSeparators(std::u16string_view s) {
  return s.size() >= 2 && IsSeparator(s[0]) && IsSeparator(s[1]);
}

// The items of a NUL-separated list (each item followed by one NUL), in order.
inline std::vector<std::u16string> ListItems(std::u16string_view list) {
  std::vector<std::u16string> items;
  for (std::size_t start = 0, nul; (nul = list.find(u'\0', start)) != std::u16string_view::npos;
       start = nul + 1) {
    items.emplace_back(list.substr(start, nul - start));
  }
  return items;
}

}  // namespace WIN32API_Library::text
