// Special folders against the real shell (Windows builds, run under Wine with
// the code pages 932 and 949), and the reason a caller reads after a failure.
// The expected paths come from the shell's wide call and the file system's own
// spelling.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "WIN32API_Library/existing_path.h"
#include "WIN32API_Library/special_folders.h"
#include "platform/standin/standin_os.h"
#include "tests/support/printable.h"
#include "tests/support/reasons.h"
#include "tests/support/special_folder_names.h"
#include "tests/support/windows_text.h"

namespace WIN32API_Library {
namespace {

using checks::kNoReasonLeft;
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

// The reason the shell leaves through the seam when it has no path for the
// number (Wine's shell gives none, which the seam reports as "path not
// found"); none when the shell has a path.
std::optional<DWORD> ReasonWithoutPath(int number) {
  char16_t path[MAX_PATH] = {};
  if (platform::RealOs().SHGetSpecialFolderPathW(0, path, number, false)) return std::nullopt;
  return platform::RealOs().LastError();
}

TEST(SpecialFoldersOnTheShell, EveryNameAndNumberGivesTheShellsFolder) {
  const std::vector<NamedFolder> cases = EveryWrittenName();

  int withPath = 0;
  for (const NamedFolder& c : cases) {
    SCOPED_TRACE(Printable(c.name));
    const std::u16string want = ExpectedFolder(c.number);
    for (const Value& folder : {Value(c.name), Value(c.number), Value(std::int16_t(c.number))}) {
      const std::optional<DWORD> shellReason = ReasonWithoutPath(c.number);
      SetLastError(kNoReasonLeft);
      EXPECT_EQ(GetSpecialFolder(0, folder), want);
      if (shellReason) {
        EXPECT_EQ(GetLastError(), *shellReason);
      }
    }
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
  for (const Value& neither : {Value(5.0), Value()}) {
    SetLastError(kNoReasonLeft);
    EXPECT_EQ(GetSpecialFolder(0, neither), u"");
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  }
}

// A reason given by a failing step of the platform reaches the caller as it was.
TEST(SpecialFoldersOnTheShell, TheReasonOfTheFailedStepReachesTheCaller) {
  using platform::Fault;
  using platform::FaultKind;
  for (const Fault& fault :
       {Fault{"SHGetSpecialFolderPathW", 0, FaultKind::Fail, ERROR_ACCESS_DENIED},
        Fault{"GetShortPathNameW", 0, FaultKind::Fail, ERROR_SHARING_VIOLATION}}) {
    for (const Value& folder : {Value(uR"(DESKTOP\a.txt)"), Value(5)}) {
      SCOPED_TRACE(fault.function + " " + Printable(BufferToText(folder, std::nullopt)));
      platform::RecordingOs os(platform::RealOs());
      os.AddFault(fault);
      platform::ScopedOs use(os);
      EXPECT_EQ(GetSpecialFolder(0, folder), u"");
      EXPECT_EQ(GetLastError(), fault.code);
    }
  }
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
    DWORD reason = 0;  // what the caller reads when `want` is empty
  } cases[] = {
      {u"Desktop", true, window, desktop},
      {u"Desktop", false, window, desktopBare},
      {u" \"PERSONAL\\\" ", true, window, documents},
      {uR"(DESKTOP\notes)", false, window, desktop + u"notes"},
      {missingDrive, false, window, missingDrive},
      {missingDrive, false, 0, u"", ERROR_INVALID_DRIVE},
      {missingDrive + uR"(\a)", false, window, u"", ERROR_FILE_NOT_FOUND},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Printable(c.in) + (c.window ? " with window" : ""));
    SetLastError(kNoReasonLeft);
    EXPECT_EQ(GetExistingPath(c.in, c.withSeparator, c.window), c.want);
    if (c.want.empty()) {
      EXPECT_EQ(GetLastError(), c.reason);
    }
  }
  // Without a handle the name is looked up on the network, from its top: the
  // reason is the network's, which depends on whether the tests' provider is
  // registered in this prefix yet (no network; or, with a provider, Wine's
  // refusal of a request with an empty provider name).
  SetLastError(kNoReasonLeft);
  EXPECT_EQ(GetExistingPath(u"Desktop", true, 0), u"");
  const DWORD networkReason = GetLastError();
  EXPECT_TRUE(networkReason == ERROR_NO_NETWORK || networkReason == ERROR_BAD_PROVIDER)
      << networkReason;
}

}  // namespace
}  // namespace WIN32API_Library
