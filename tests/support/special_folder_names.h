// The special-folder names the library knows, with their numbers, and every
// way a caller may write them: shared by the scripted and the real-shell tests.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace WIN32API_Library::checks {

struct NamedFolder {
  std::u16string name;
  int number;
};

// The English names as written in the table, and the Japanese ones.
inline const std::vector<NamedFolder> kEnglishNames = {
    {u"DESKTOP", 0},          {u"PERSONAL", 5},          {u"MYDOCUMENTS", 5},
    {u"DRIVES", 17},          {u"MYCOMPUTER", 17},       {u"NETWORK", 19},
    {u"MYNETWORK", 19},       {u"CONTROLS", 3},          {u"CONTROLPANEL", 3},
    {u"BITBUCKET", 10},       {u"RECYCLEBIN", 10},       {u"PROGRAMS", 2},
    {u"FAVORITES", 6},        {u"STARTUP", 7},           {u"RECENT", 8},
    {u"SENDTO", 9},           {u"STARTMENU", 11},        {u"DESKTOPDIRECTORY", 16},
    {u"NETHOOD", 19},         {u"FONTS", 20},            {u"TEMPLATES", 21},
    {u"COMMON_STARTMENU", 22}, {u"COMMON_PROGRAMS", 23}, {u"COMMON_STARTUP", 24},
    {u"COMMON_DESKTOPDIRECTORY", 25}, {u"APPDATA", 26},
};
inline const std::vector<NamedFolder> kJapaneseNames = {
    {u"デスクトップ", 0},   {u"マイ ドキュメント", 5}, {u"マイ コンピュータ", 17},
    {u"マイ ネットワーク", 19}, {u"コントロール パネル", 3}, {u"ごみ箱", 10},
    {u"プログラム", 2},     {u"お気に入り", 6},       {u"スタートアップ", 7},
    {u"最近使ったファイル", 8}, {u"送る", 9},            {u"スタート メニュー", 11},
    {u"フォント", 20},
};

inline std::u16string Lower(std::u16string s) {
  for (char16_t& c : s)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  return s;
}
inline std::u16string Capitalised(std::u16string s) {
  s = Lower(std::move(s));
  if (!s.empty() && s[0] >= u'a' && s[0] <= u'z') s[0] = char16_t(s[0] - u'a' + u'A');
  return s;
}

// The English names in three letter cases, then the Japanese names as written.
inline std::vector<NamedFolder> EveryWrittenName() {
  std::vector<NamedFolder> cases;
  for (const NamedFolder& row : kEnglishNames)
    for (const auto& written : {row.name, Lower(row.name), Capitalised(row.name)})
      cases.push_back({written, row.number});
  cases.insert(cases.end(), kJapaneseNames.begin(), kJapaneseNames.end());
  return cases;
}

}  // namespace WIN32API_Library::checks
