#include "WIN32API_Library/path_parts.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/path_invariants.h"
#include "tests/support/printable.h"

namespace WIN32API_Library {

// gtest finds this through the record's namespace.
void PrintTo(const PathParts& p, std::ostream* os) {
  using checks::Printable;
  *os << "{FullPath " << Printable(p.FullPath) << ", ShareName " << Printable(p.ShareName)
      << ", ServerName " << Printable(p.ServerName) << ", RootName " << Printable(p.RootName)
      << ", FolderPath " << Printable(p.FolderPath) << ", FileName " << Printable(p.FileName)
      << ", BaseName " << Printable(p.BaseName) << ", Extension " << Printable(p.Extension) << "}";
}

namespace {

using namespace std::string_literals;
using checks::GetterViolations;
using checks::PathPartsViolations;
using checks::Printable;

struct SplitCase {
  std::u16string in;
  // FullPath, ShareName, ServerName, RootName, FolderPath, FileName, BaseName, Extension
  PathParts want;
};

void ExpectSplits(const std::vector<SplitCase>& cases) {
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(Printable(c.in));
    const PathParts got = SplitPath(c.in);
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(PathPartsViolations(c.in, got), "");
    EXPECT_EQ(GetterViolations(c.in), "");
  }
}

TEST(SplitPath, TypicalPaths) {
  ExpectSplits({
      {uR"(C:\dir\file.txt)",
       {uR"(C:\dir\file.txt)", u"", u"", u"C:", uR"(C:\dir\)", u"file.txt", u"file", u"txt"}},
      {u"C:file.txt",
       {uR"(C:\file.txt)", u"", u"", u"C:", uR"(C:\)", u"file.txt", u"file", u"txt"}},
      {uR"(\\server\share\dir\file.txt)",
       {uR"(\\server\share\dir\file.txt)", uR"(\share\dir)", uR"(\\server)", uR"(\\server)",
        uR"(\\server\share\dir\)", u"file.txt", u"file", u"txt"}},
      {uR"(\\server)",
       {uR"(\\server)", u"", uR"(\\server)", uR"(\\server)", uR"(\\server\)", u"", u"", u""}},
      {u"//server/share/",
       {u"//server/share", u"/share", u"//server", u"//server", u"//server/share/", u"", u"", u""}},
      {uR"(\\\\server\\share)",
       {uR"(\\server\\share)", uR"(\\share)", uR"(\\server)", uR"(\\server)", uR"(\\server\\)",
        u"share", u"share", u""}},
      {uR"("C:\a b\c")", {uR"(C:\a b\c)", u"", u"", u"C:", uR"(C:\a b\)", u"c", u"c", u""}},
      {u"file", {u"file", u"", u"", u"", u"", u"file", u"file", u""}},
      {u"", {}},
      {uR"(\\)", {}},
      {u"C:", {u"C:", u"", u"", u"C:", uR"(C:\)", u"", u"", u""}},
      {uR"(dir\file.txt)",
       {uR"(\dir\file.txt)", u"", u"", u"", uR"(\dir\)", u"file.txt", u"file", u"txt"}},
      {uR"(C:\a\b/c)", {uR"(C:\a\b/c)", u"", u"", u"C:", uR"(C:\a\)", u"b/c", u"b/c", u""}},
      {uR"(abc:def\g)", {uR"(abc:\def\g)", u"", u"", u"abc:", uR"(abc:\def\)", u"g", u"g", u""}},
      {u".profile", {u".profile", u"", u"", u"", u"", u".profile", u"", u"profile"}},
      {uR"(\)", {u"", u"", u"", u"", uR"(\)", u"", u"", u""}},
  });
}

TEST(SplitPath, CleaningOfTheArgument) {
  ExpectSplits({
      // A NUL ends the argument, wherever it stands.
      {u"x\0more"s, {u"x", u"", u"", u"", u"", u"x", u"x", u""}},
      {u"\0C:\\x"s, {}},
      {u"C:\\a\0\\b\\c"s, {uR"(C:\a)", u"", u"", u"C:", uR"(C:\)", u"a", u"a", u""}},
      // Spaces only, inside quotes too; tabs are not blanks.
      {u"   ", {}},
      {uR"(" ")", {}},
      {uR"(" C:\x ")", {uR"(C:\x)", u"", u"", u"C:", uR"(C:\)", u"x", u"x", u""}},
      {u"\tC:\\x", {u"\tC:\\x", u"", u"", u"\tC:", u"\tC:\\", u"x", u"x", u""}},
      // Only one pair of quotes goes; the inner pair stays and starts the root.
      {uR"(""C:\x"")", {uR"("C:\x")", u"", u"", uR"("C:)", uR"("C:\)", uR"(x")", uR"(x")", u""}},
      // A lone quote stays where it is.
      {uR"("C:\x)", {uR"("C:\x)", u"", u"", uR"("C:)", uR"("C:\)", u"x", u"x", u""}},
  });
}

TEST(SplitPath, NetworkRoots) {
  ExpectSplits({
      // Bare UNC prefixes of two or three separators, of either kind.
      {u"//", {}},
      {uR"(\\\)", {}},
      {uR"(/\/)", {}},
      // Extra separators after the first two go; the first two stay as typed.
      {uR"(\\\srv)", {uR"(\\srv)", u"", uR"(\\srv)", uR"(\\srv)", uR"(\\srv\)", u"", u"", u""}},
      {uR"(\/srv)", {uR"(\/srv)", u"", uR"(\/srv)", uR"(\/srv)", uR"(\/srv/)", u"", u"", u""}},
      {uR"(\\/srv/share)",
       {uR"(\\srv/share)", u"/share", uR"(\\srv)", uR"(\\srv)", uR"(\\srv/)", u"share", u"share",
        u""}},
      // The share alone, whether or not one name follows it.
      {uR"(\\srv\share)",
       {uR"(\\srv\share)", uR"(\share)", uR"(\\srv)", uR"(\\srv)", uR"(\\srv\)", u"share", u"share",
        u""}},
      {uR"(\\srv\share\a.txt)",
       {uR"(\\srv\share\a.txt)", uR"(\share)", uR"(\\srv)", uR"(\\srv)", uR"(\\srv\share\)",
        u"a.txt", u"a", u"txt"}},
      // A colon in a server name is part of the name, not a drive root.
      {uR"(\\a:b\c)",
       {uR"(\\a:b\c)", uR"(\c)", uR"(\\a:b)", uR"(\\a:b)", uR"(\\a:b\)", u"c", u"c", u""}},
      // A space before the UNC prefix is cleaned away.
      {uR"( \\srv\x)",
       {uR"(\\srv\x)", uR"(\x)", uR"(\\srv)", uR"(\\srv)", uR"(\\srv\)", u"x", u"x", u""}},
  });
  EXPECT_EQ(SplitPath(uR"(\\\srv\share\x)"), SplitPath(uR"(\\srv\share\x)"));
}

TEST(SplitPath, RootsAndSeparators) {
  ExpectSplits({
      // C:\ and C: are the same root.
      {uR"(C:\)", {u"C:", u"", u"", u"C:", uR"(C:\)", u"", u"", u""}},
      {uR"(c:\x)", {uR"(c:\x)", u"", u"", u"c:", uR"(c:\)", u"x", u"x", u""}},
      // A colon in first place starts no root; a digit before it does.
      {u":abc", {u":abc", u"", u"", u"", u"", u":abc", u":abc", u""}},
      {uR"(1:\x)", {uR"(1:\x)", u"", u"", u"1:", uR"(1:\)", u"x", u"x", u""}},
      // The last "\" splits even with a "/" behind it; "/" only without any "\".
      {uR"(C:/a/b\c)", {uR"(C:/a/b\c)", u"", u"", u"C:", uR"(C:/a/b\)", u"c", u"c", u""}},
      {u"C:/a/b", {u"C:/a/b", u"", u"", u"C:", u"C:/a/", u"b", u"b", u""}},
      // The separator put in after the root follows the kinds in the folder.
      {u"C:a/b", {u"C:/a/b", u"", u"", u"C:", u"C:/a/", u"b", u"b", u""}},
      {u"dir/file", {u"/dir/file", u"", u"", u"", u"/dir/", u"file", u"file", u""}},
      {uR"(a/b\c)", {uR"(\a/b\c)", u"", u"", u"", uR"(\a/b\)", u"c", u"c", u""}},
      // Trailing separators leave the full path, not the folder; a "/" behind the
      // last "\" is a file name even there.
      {uR"(C:\dir\\)", {uR"(C:\dir)", u"", u"", u"C:", uR"(C:\dir\\)", u"", u"", u""}},
      {uR"(C:\dir\\/)", {uR"(C:\dir)", u"", u"", u"C:", uR"(C:\dir\\)", u"/", u"/", u""}},
  });
}

TEST(SplitPath, BaseNameAndExtension) {
  ExpectSplits({
      {uR"(C:\dir\name.)",
       {uR"(C:\dir\name.)", u"", u"", u"C:", uR"(C:\dir\)", u"name.", u"name", u""}},
      {uR"(C:\dir\.hidden)",
       {uR"(C:\dir\.hidden)", u"", u"", u"C:", uR"(C:\dir\)", u".hidden", u"", u"hidden"}},
      {u"archive.tar.gz",
       {u"archive.tar.gz", u"", u"", u"", u"", u"archive.tar.gz", u"archive.tar", u"gz"}},
      {u".", {u".", u"", u"", u"", u"", u".", u"", u""}},
      // A dot in a folder name is not an extension.
      {uR"(C:\x.y\z)", {uR"(C:\x.y\z)", u"", u"", u"C:", uR"(C:\x.y\)", u"z", u"z", u""}},
  });
}

struct GetterCase {
  std::u16string in;
  std::u16string root, drive, folder, folderWithSep, parent, parentWithSep, last;
};

void ExpectGetters(const std::vector<GetterCase>& cases) {
  for (const GetterCase& c : cases) {
    SCOPED_TRACE(Printable(c.in));
    EXPECT_EQ(GetRootName(c.in), c.root);
    EXPECT_EQ(GetDriveName(c.in), c.drive);
    EXPECT_EQ(GetFolderPath(c.in, false), c.folder);
    EXPECT_EQ(GetFolderPath(c.in, true), c.folderWithSep);
    EXPECT_EQ(GetParentFolder(c.in, false), c.parent);
    EXPECT_EQ(GetParentFolder(c.in, true), c.parentWithSep);
    EXPECT_EQ(GetLastName(c.in), c.last);
    EXPECT_EQ(PathPartsViolations(c.in, SplitPath(c.in)), "");
    EXPECT_EQ(GetterViolations(c.in), "");
  }
}

TEST(PathGetters, TypicalPaths) {
  // Root, drive, folder false/true, parent false/true, last name.
  ExpectGetters({
      {uR"(C:\dir\file.txt)", uR"(C:\)", u"C:", uR"(C:\dir)", uR"(C:\dir\)", uR"(C:\dir)",
       uR"(C:\dir\)", u"file.txt"},
      {uR"(C:\x.y\)", uR"(C:\)", u"C:", uR"(C:\x.y)", uR"(C:\x.y\)", u"C:", uR"(C:\)", u"x.y"},
      {u"C:", uR"(C:\)", u"C:", u"C:", uR"(C:\)", u"C:", uR"(C:\)", u""},
      {uR"(\\server)", uR"(\\server\)", uR"(\\server)", uR"(\\server)", uR"(\\server\)",
       uR"(\\server)", uR"(\\server\)", u""},
      {u"//server/share/", u"//server/", u"//server", u"//server/share", u"//server/share/",
       u"//server", u"//server/", u"share"},
      {uR"(dir\file.txt)", u"", u"", uR"(\dir)", uR"(\dir\)", uR"(\dir)", uR"(\dir\)", u"file.txt"},
      {uR"(abc:def\g)", uR"(abc:\)", u"", uR"(abc:\def)", uR"(abc:\def\)", uR"(abc:\def)",
       uR"(abc:\def\)", u"g"},
      {u"file", u"", u"", u"", u"", u"", u"", u"file"},
  });
}

TEST(PathGetters, DriveNames) {
  ExpectGetters({
      // The letter keeps the case it was typed in.
      {uR"(c:\x)", uR"(c:\)", u"c:", u"c:", uR"(c:\)", u"c:", uR"(c:\)", u"x"},
      // Only a letter makes a drive; a longer root or a digit does not.
      {uR"(1:\x)", uR"(1:\)", u"", u"1:", uR"(1:\)", u"1:", uR"(1:\)", u"x"},
      {uR"(abc:\x)", uR"(abc:\)", u"", u"abc:", uR"(abc:\)", u"abc:", uR"(abc:\)", u"x"},
      // A UNC path has a drive name only when the argument itself starts with it.
      {uR"( \\srv\x)", uR"(\\srv\)", u"", uR"(\\srv)", uR"(\\srv\)", uR"(\\srv)", uR"(\\srv\)",
       u"x"},
      {uR"("\\srv\x")", uR"(\\srv\)", u"", uR"(\\srv)", uR"(\\srv\)", uR"(\\srv)", uR"(\\srv\)",
       u"x"},
      {u"//srv", u"//srv/", u"//srv", u"//srv", u"//srv/", u"//srv", u"//srv/", u""},
      // The parent of a share is its server, of a root the root.
      {uR"(\\srv\share)", uR"(\\srv\)", uR"(\\srv)", uR"(\\srv)", uR"(\\srv\)", uR"(\\srv)",
       uR"(\\srv\)", u"share"},
      {uR"(C:\)", uR"(C:\)", u"C:", u"C:", uR"(C:\)", u"C:", uR"(C:\)", u""},
  });
}

TEST(PathGetters, TrailingSeparatorsAndEmptyArguments) {
  ExpectGetters({
      // Every trailing separator goes, for the folder, the parent and the last name.
      {uR"(C:\dir\\\)", uR"(C:\)", u"C:", uR"(C:\dir)", uR"(C:\dir\\\)", u"C:", uR"(C:\)", u"dir"},
      // A trailing space protects the separators from the parent's trimming.
      {uR"(C:\a\b\ )", uR"(C:\)", u"C:", uR"(C:\a\b)", uR"(C:\a\b\)", uR"(C:\a\b)", uR"(C:\a\b\)",
       u"b"},
      {uR"(C:\a\b\)", uR"(C:\)", u"C:", uR"(C:\a\b)", uR"(C:\a\b\)", uR"(C:\a)", uR"(C:\a\)", u"b"},
      // Separators alone name nothing.
      {uR"(\)", u"", u"", u"", uR"(\)", u"", u"", u""},
      {u"//", u"", u"", u"", u"", u"", u"", u""},
      {u"", u"", u"", u"", u"", u"", u"", u""},
      {u"   ", u"", u"", u"", u"", u"", u"", u""},
      // A NUL ends the argument for every getter.
      {u"x\0\\y"s, u"", u"", u"", u"", u"", u"", u"x"},
  });
}

// The checker must notice a broken record, or the checks above prove nothing.
TEST(PathInvariants, CheckerReportsBrokenRecords) {
  struct Broken {
    const char* promise;
    std::u16string input;
    PathParts record;
  };
  // Records in field order: FullPath, ShareName, ServerName, RootName,
  // FolderPath, FileName, BaseName, Extension.
  const Broken rows[] = {
      {"nothing but spaces", u"  \0x"s, {u"x", u"", u"", u"", u"", u"x", u"x", u""}},
      {"ServerName differs",
       uR"(\\s)",
       {uR"(\\s)", u"", uR"(\\s)", u"", uR"(\\s\)", u"", u"", u""}},
      {"ServerName ends",
       uR"(\\s\)",
       {uR"(\\s)", u"", uR"(\\s\)", uR"(\\s\)", uR"(\\s\\)", u"", u"", u""}},
      {"ShareName set without", u"x", {u"x", uR"(\x)", u"", u"", u"", u"x", u"x", u""}},
      {"does not end with a separator", u"a", {u"a", u"", u"", u"", u"a", u"", u"", u""}},
      {"begin with RootName", u"C:x", {u"C:x", u"", u"", u"C:", uR"(C:x\)", u"", u"", u""}},
      {"not BaseName.Extension", u"a.b", {u"a.b", u"", u"", u"", u"", u"a.b", u"a.b", u""}},
      {"set without FileName", u"a", {u"", u"", u"", u"", u"", u"", u"a", u""}},
  };
  for (const Broken& row : rows) {
    SCOPED_TRACE(row.promise);
    EXPECT_NE(PathPartsViolations(row.input, row.record).find(row.promise), std::string::npos);
  }
}

}  // namespace
}  // namespace WIN32API_Library
