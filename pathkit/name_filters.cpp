#include "WIN32API_Library/name_filters.h"

#include "pathkit/text_helpers.h"
#include "platform/allocation_failure.h"
#include "platform/os.h"

namespace WIN32API_Library {
namespace {

// Whether some pattern of the list matches; `whenNoPattern` when the list holds
// no pattern at all (empty, spaces only, or only ";"). Patterns are tried from
// the left, one platform call each, and the first match ends the walk. The
// platform's wide matcher keeps its grammar and letter-case rule, gives the
// ANSI matcher's answer for every text the code page can spell, and matches
// every other text as it is written (the ANSI call would see "?" wildcards).
bool AnyPatternMatches(const std::u16string& name, std::u16string_view list,
                       bool whenNoPattern) {
  bool tested = false;
  std::u16string_view rest = text::StripBlanks(list);
  while (!rest.empty()) {
    const auto semicolon = rest.find(u';');
    const std::u16string_view pattern = text::StripBlanks(rest.substr(0, semicolon));
    rest = semicolon == std::u16string_view::npos
               ? std::u16string_view()
               : text::StripBlanks(rest.substr(semicolon + 1));
    if (pattern.empty()) continue;
    tested = true;
    if (platform::CurrentOs().PathMatchSpecW(name.c_str(), std::u16string(pattern).c_str()))
      return true;
  }
  return tested ? false : whenNoPattern;
}

}  // namespace

bool MatchNameFilter(TextView name, TextView includeList,
                     TextView excludeList) {
  return platform::AtEdge(false, [&]() -> bool {
    const std::u16string_view trimmed = text::StripBlanks(text::CutAtNul(name));
    if (trimmed.empty()) return false;
    const std::u16string ownName(trimmed);
    if (!AnyPatternMatches(ownName, includeList, true)) return false;
    return !AnyPatternMatches(ownName, excludeList, false);
  });
}

std::u16string ReplaceChars(TextView text, TextView characterSet,
                            TextView replacement) {
  return platform::AtEdge(std::u16string(), [&]() -> std::u16string {
    std::u16string out;
    out.reserve(text.size());
    for (const char16_t c : text) {
      if (characterSet.find(c) != std::u16string_view::npos)
        out += replacement;
      else
        out += c;
    }
    return out;
  });
}

}  // namespace WIN32API_Library
