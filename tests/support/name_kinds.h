// Names of the kinds that a system code page may lack, for tests that reach
// files, folders and texts under names the code page cannot spell (run under
// the Japanese code page 932 and the Korean 949). Each comes with the
// look-alike that a substituting conversion makes of it where that is a name
// a file can have ("cafe" for "café", the path "a\b" for "a¥b"); the
// look-alike must never be the one reached.
#pragma once

#include <string>
#include <vector>

namespace WIN32API_Library::checks {

struct NameKind {
  const char* what;
  std::u16string name;
  std::u16string lookAlike;  // empty: no look-alike a file can have ("?" stands in)
};

inline const std::vector<NameKind>& NameKinds() {
  static const std::vector<NameKind> kinds = {
      {"Hangul, which 932 lacks", u"\uD0ED\uD50C\uB808\uC774\uC5B4", u""},
      {"a kanji 949 lacks", u"\u8FBC\u307F", u""},
      {"accented Latin", u"caf\u00E9", u"cafe"},
      {"the yen sign, at the separator's byte in 932", u"a\u00A5b", u"a\\b"},
      {"the won sign, at the separator's byte in 949", u"c\u20A9d", u"c\\d"},
      {"an emoji, outside the 16-bit range", u"\U0001F3B5", u""},
  };
  return kinds;
}

}  // namespace WIN32API_Library::checks
