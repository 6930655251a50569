// Name filters with the shell's real wildcard matching (Windows builds, run
// under Wine with the code pages 932 and 949), and the patterns each platform
// call receives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WIN32API_Library/name_filters.h"
#include "platform/standin/standin_os.h"
#include "tests/support/printable.h"

namespace WIN32API_Library {
namespace {

using namespace std::string_literals;
using checks::Printable;
using platform::RecordingOs;
using platform::ScopedOs;

TEST(NameFilters, IncludeAndExcludeLists) {
  const struct {
    std::u16string name, include, exclude;
    bool want;
  } cases[] = {
      // No lists: every non-empty name passes.
      {u"a.txt", u"", u"", true},
      {u"a.txt", u"   ", u"  ", true},
      {u"", u"", u"", false},
      {u"   ", u"", u"", false},
      {u"\0a.txt"s, u"", u"", false},
      {u"  a.txt  ", u"a.txt", u"", true},          // the name is trimmed
      {u"a.txt\0junk"s, u"*.txt", u"", true},       // and cut at its first NUL
      // Inclusion.
      {u"a.txt", u"*.txt", u"", true},
      {u"a.doc", u"*.txt", u"", false},
      {u"a.doc", u" *.txt ; *.doc ", u"", true},
      {u"a.doc", u"*.txt;*.doc", u"", true},
      {u"a.doc", u";;", u"", true},                 // no pattern at all
      {u"a.doc", u" ; ; ", u"", true},
      {u"a.doc", u";*.txt;", u"", false},
      {u"A.TXT", u"*.txt", u"", true},              // the shell's matching ignores case
      {u"report1.txt", u"report?.txt", u"", true},
      {u"report10.txt", u"report?.txt", u"", false},
      {u"a;b.txt", u"*.txt", u"", true},            // only the lists are split at ";"
      {u"ファイル.txt", u"ファ*", u"", true},
      // Names and patterns are matched as written, also where the code page
      // cannot spell them: a look-alike neither matches nor is matched.
      {u"caf\u00E9.txt", u"caf\u00E9.*", u"", true},
      {u"caf\u00E9.txt", u"cafe.*", u"", false},
      {u"cafe.txt", u"caf\u00E9.*", u"", false},
      {u"\uCE74\uD398.txt", u"\uCE74*", u"", true},
      {u"\uCE74\uD398.txt", u"??.txt", u"", true},
      {u"\u99C5.txt", u"*.txt", u"\u99C5*", false},
      {u"\U0001F3B5.mp3", u"\U0001F3B5*", u"", true},
      {u"\U0001F3B5.mp3", u"?.mp3", u"", false},  // two code units: "?" matches one
      {u"\u00A5en.txt", u"\\en.txt", u"", false},
      {u"a\u20A9b", u"a?b", u"a\\b", true},
      // Exclusion wins.
      {u"a.txt", u"*.txt", u"a.*", false},
      {u"a.txt", u"", u"*.txt", false},
      {u"a.txt", u"", u"*.doc; *.txt", false},
      {u"a.txt", u"", u"*.doc;;", true},
      {u"a.txt", u"", u";;", true},
      {u"a.doc", u"*.txt", u"*.doc", false},        // not included: exclusion not reached
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Printable(c.name) + " + " + Printable(c.include) + " - " + Printable(c.exclude));
    EXPECT_EQ(MatchNameFilter(c.name, c.include, c.exclude), c.want);
  }
}

// One pattern per call, in list order, stopping at the first match; the
// exclude list is not read for a name that is not included.
TEST(NameFilters, EachCallGetsOnePattern) {
  const struct {
    std::u16string name, include, exclude;
    std::vector<std::string> patterns;
  } cases[] = {
      {u"a.doc", u" *.txt ; *.doc ; *.xls", u"", {"*.txt", "*.doc"}},
      {u"a.doc", u"*.txt", u"*.doc", {"*.txt"}},
      {u"a.doc", u";;*.doc", u" b* ;; a* ; c*", {"*.doc", "b*", "a*"}},
      {u"a.doc", u"", u"", {}},
      {u"a.doc", u"\uCE74*; *.doc", u"", {"\xEC\xB9\xB4*", "*.doc"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Printable(c.include) + " - " + Printable(c.exclude));
    RecordingOs os(platform::RealOs());
    ScopedOs use(os);
    MatchNameFilter(c.name, c.include, c.exclude);
    std::vector<std::string> patterns;
    for (const auto& call : os.CallsOf("PathMatchSpecW")) {
      EXPECT_EQ(call.args[0], "a.doc");
      patterns.push_back(call.args[1]);
    }
    EXPECT_EQ(patterns, c.patterns);
  }
}

}  // namespace
}  // namespace WIN32API_Library
