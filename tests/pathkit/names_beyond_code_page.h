// Names that the system's ANSI code page cannot spell, for the path toolkit's
// tests on real files (Windows builds, run under Wine with the code pages 932
// and 949), and the look-alike a substituting conversion makes of each: the
// name that an ANSI call would have found or made in its place.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "tests/support/windows_text.h"

namespace WIN32API_Library::checks {

struct NameBeyond {
  std::u16string name;
  // Which of the two code pages lacks a character of the name (as measured
  // under Wine 8): a run under each covers at least the names it lacks.
  bool lackedBy932, lackedBy949;
};

inline const std::vector<NameBeyond> kNamesBeyond = {
    {u"caf\u00E9", true, true},                 // 932 and 949 make it "cafe"
    {u"\uCE74\uD398", true, false},             // Hangul
    {u"\u99C5", false, true},                   // a kanji that Korean writes in its old form
    {u"stra\u00DFe", true, false},
    {u"\u00A5en", true, true},                  // the yen sign: "\" in 932
    {u"\u20A9on", true, true},                  // the won sign: "\" in 949
    {u"\U0001F3B5 music", true, true},          // beyond 16 bits
    {u"\u30BD\u30D5\u30C8", false, false},      // in both; in 932 its second byte is that of "\"
};

inline bool LackedHere(const NameBeyond& n) {
  const UINT acp = GetACP();
  return acp == 932 ? n.lackedBy932 : acp == 949 ? n.lackedBy949 : false;
}

// The text through the code page and back as a conversion that substitutes
// makes it ("cafe" for "café", "?" where nothing looks alike).
inline std::u16string ThroughCodePage(const std::u16string& text) {
  std::string ansi(text.size() * 4 + 1, '\0');
  const int n = WideCharToMultiByte(CP_ACP, 0, Wide(text), int(text.size()), ansi.data(),
                                    int(ansi.size()), nullptr, nullptr);
  std::wstring back(ansi.size(), L'\0');
  const int m = MultiByteToWideChar(CP_ACP, 0, ansi.data(), n, back.data(), int(back.size()));
  return std::u16string(reinterpret_cast<const char16_t*>(back.data()), size_t(m));
}

// The entry a substituting conversion of `name` would reach in a folder: none
// when it is the name itself or no name at all ("?" stands for a character);
// a leading "\" (the yen or won sign) joins it to the folder.
inline std::u16string LookAlikeOf(const std::u16string& name) {
  std::u16string lookAlike = ThroughCodePage(name);
  while (!lookAlike.empty() && lookAlike.front() == u'\\') lookAlike.erase(0, 1);
  if (lookAlike == name || lookAlike.empty()) return {};
  if (lookAlike.find_first_of(u"?*\\/:<>|\"") != std::u16string::npos) return {};
  return lookAlike;
}

}  // namespace WIN32API_Library::checks
