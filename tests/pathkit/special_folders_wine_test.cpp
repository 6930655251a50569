// Special folders against the real shell (Windows builds, run under Wine). The
// expected paths come from the shell's wide call and the file system's own
// spelling, so no ANSI conversion under test plays a part in them.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "WIN32API_Library/existing_path.h"
#include "WIN32API_Library/special_folders.h"
#include "tests/support/printable.h"
#include "tests/support/special_folder_names.h"
#include "tests/support/windows_text.h"

namespace WIN32API_Library {
namespace {

using checks::Wide;
using checks::OnDiskFormOf;
using checks::Printable;
using namespace checks;

// The folder of the number as the shell names it and the file system writes
// it, with one trailing "\"; empty when the shell has no path for it or the
// folder does not exist.
std::u16string ExpectedFolder(int number) {
  wchar_t path[MAX_PATH] = {};
  if (!SHGetSpecialFolderPathW(nullptr, path, number, FALSE)) return {};
  const std::u16string folder = OnDiskFormOf(reinterpret_cast<const char16_t*>(path));
  if (folder.empty()) return {};
  return folder.back() == u'\\' ? folder : folder + u"\\";
}

TEST(SpecialFoldersOnTheShell, EveryNameAndNumberGivesTheShellsFolder) {
  const std::vector<NamedFolder> cases = EveryWrittenName();

  int withPath = 0;
  for (const NamedFolder& c : cases) {
    SCOPED_TRACE(Printable(c.name));
    const std::u16string want = ExpectedFolder(c.number);
    EXPECT_EQ(GetSpecialFolder(0, c.name), want);
    EXPECT_EQ(GetSpecialFolder(0, c.number), want);
    EXPECT_EQ(GetSpecialFolder(0, Value(std::int16_t(c.number))), want);
    withPath += !want.empty();
  }
  // The folders the shell has no path for under this system, for the record.
  std::string none;
  for (const NamedFolder& row : kEnglishNames)
    if (ExpectedFolder(row.number).empty()) {
      none += ' ';
      none += Printable(row.name);
    }
  std::printf("names without a folder path:%s\n", none.c_str());
  // Most folders have a path: the comparison above is not a string of empties.
  EXPECT_GE(withPath, int(cases.size()) / 2);
  EXPECT_FALSE(ExpectedFolder(0).empty());
  EXPECT_FALSE(ExpectedFolder(5).empty());
  EXPECT_FALSE(ExpectedFolder(20).empty());
}

TEST(SpecialFoldersOnTheShell, TheRestAndTheTextsThatNameNothing) {
  const std::u16string desktop = ExpectedFolder(0);
  ASSERT_FALSE(desktop.empty());
  const struct {
    std::u16string in;
    std::u16string want;
  } cases[] = {
      {uR"(DESKTOP\a.txt)", desktop + u"a.txt"},
      {uR"(desktop\\a.txt)", desktop + u"a.txt"},
      {uR"(デスクトップ\notes\a.txt)", desktop + uR"(notes\a.txt)"},
      {uR"(DESKTOP/a.txt)", uR"(DESKTOP/a.txt)"},
      {u" DESKTOP", u" DESKTOP"},
      {u"マイ\u3000ドキュメント", u"マイ\u3000ドキュメント"},
      {uR"(C:\Windows)", uR"(C:\Windows)"},
      {u"5", u"5"},
      {u"", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Printable(c.in));
    EXPECT_EQ(GetSpecialFolder(0, c.in), c.want);
  }
  EXPECT_EQ(GetSpecialFolder(0, 5.0), u"");
  EXPECT_EQ(GetSpecialFolder(0, Value()), u"");
}

// With a window handle the resolver reads the text as a special folder first.
TEST(SpecialFoldersOnTheShell, TheResolverWithAWindowHandle) {
  const WindowHandle window = reinterpret_cast<WindowHandle>(GetDesktopWindow());
  ASSERT_NE(window, 0);
  const std::u16string desktop = ExpectedFolder(0);
  const std::u16string documents = ExpectedFolder(5);
  ASSERT_FALSE(desktop.empty());
  ASSERT_FALSE(documents.empty());
  const std::u16string desktopBare = desktop.substr(0, desktop.size() - 1);

  char16_t missing = 0;
  for (char16_t letter = u'A'; letter <= u'Z' && missing == 0; ++letter)
    if (!(GetLogicalDrives() >> (letter - u'A') & 1u)) missing = letter;
  ASSERT_NE(missing, 0);
  const std::u16string missingDrive = std::u16string(1, missing) + u":";

  const struct {
    std::u16string in;
    bool withSeparator;
    WindowHandle window;
    std::u16string want;
  } cases[] = {
      {u"Desktop", true, window, desktop},
      {u"Desktop", false, window, desktopBare},
      {u" \"PERSONAL\\\" ", true, window, documents},
      {uR"(DESKTOP\notes)", false, window, desktop + u"notes"},
      {u"Desktop", true, 0, u""},
      {missingDrive, false, window, missingDrive},
      {missingDrive, false, 0, u""},
      {missingDrive + uR"(\a)", false, window, u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Printable(c.in) + (c.window ? " with window" : ""));
    EXPECT_EQ(GetExistingPath(c.in, c.withSeparator, c.window), c.want);
  }
}

}  // namespace
}  // namespace WIN32API_Library
