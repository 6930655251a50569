// ReplaceChars is pure text work; a table of cases.
#include "WIN32API_Library/name_filters.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/printable.h"

namespace WIN32API_Library {
namespace {

using namespace std::string_literals;
using checks::Printable;

TEST(ReplaceChars, ReplacesEveryCharacterOfTheSetByTheWholeReplacement) {
  const struct {
    std::u16string text, set, replacement, want;
  } cases[] = {
      {u"a/b:c", u"/:", u"_", u"a_b_c"},
      {u"a/b:c", u"/:", u"", u"abc"},
      {u"a/b:c", u"/:", u"--", u"a--b--c"},
      {u"a/b:c", u"", u"_", u"a/b:c"},
      {u"", u"/:", u"_", u""},
      {u"aAa", u"a", u"b", u"bAb"},                  // letter case matters
      {u"aaa", u"a", u"aa", u"aaaaaa"},              // the replacement is not examined again
      {u"x\0y"s, u"\0"s, u"0", u"x0y"},              // a NUL is a character like any other
      {u"パス/名前", u"/", u"\uFF0F", u"パス\uFF0F名前"},
      {u"a//b", u"//", u"|", u"a||b"},               // a character twice in the set
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Printable(c.text) + " " + Printable(c.set) + " " + Printable(c.replacement));
    EXPECT_EQ(ReplaceChars(c.text, c.set, c.replacement), c.want);
  }
}

}  // namespace
}  // namespace WIN32API_Library
