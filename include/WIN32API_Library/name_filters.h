// Wildcard lists for file names, and character replacement.
#pragma once

#include <string>
#include <string_view>

namespace WIN32API_Library {

// Whether `name` (up to its first NUL, spaces trimmed) passes: some pattern of
// `includeList` matches it (or the list holds no pattern at all) and no pattern
// of `excludeList` does. Lists are patterns separated by ";", spaces around
// each pattern ignored; each pattern is matched by the shell's wildcard rules.
// An empty name never passes.
bool MatchNameFilter(std::u16string_view name, std::u16string_view includeList,
                     std::u16string_view excludeList);

// `text` with every character that occurs in `characterSet` replaced by the
// whole of `replacement` (which may be empty). Letter case matters.
std::u16string ReplaceChars(std::u16string_view text, std::u16string_view characterSet,
                            std::u16string_view replacement);

}  // namespace WIN32API_Library
