// Wildcard lists for file names, and character replacement.
#pragma once

#include <string>
#include <string_view>

#include "WIN32API_Library/text_view.h"

namespace WIN32API_Library {

// Whether `name` (up to its first NUL, spaces trimmed) passes: some pattern of
// `includeList` matches it (or the list holds no pattern at all) and no pattern
// of `excludeList` does. Lists are patterns separated by ";", spaces around
// each pattern ignored; each pattern is matched by the shell's wildcard rules.
// An empty name never passes.
bool MatchNameFilter(TextView name, TextView includeList,
                     TextView excludeList);

// `text` with every character that occurs in `characterSet` replaced by the
// whole of `replacement` (which may be empty). Letter case matters.
std::u16string ReplaceChars(TextView text, TextView characterSet,
                            TextView replacement);

}  // namespace WIN32API_Library
