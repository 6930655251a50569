// Every form of a path against Windows' rule for its length, on a scripted
// machine whose full-path call makes full paths as Windows does, below a
// current folder of 99 units on C: (and one of 53 on D:). What the library
// hands to a call with a long form, and to one without, at the boundaries
// where the full form has 259 and 260 units (247 and 248 for a new folder);
// and the stand-in that applies the rule takes the first and refuses the
// path as written exactly where its full form is over.
#include "platform/long_paths.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/standin/standin_os.h"
#include "platform/win32_values.h"
#include "tests/support/printable.h"
#include "tests/support/reasons.h"

namespace WIN32API_Library {
namespace {

using checks::kNoReasonLeft;
using checks::Printable;
using platform::FormOf;
using platform::PathForm;
using platform::ScopedOs;
using platform::ScriptedOs;
using platform::WindowsLengthRulesOs;
namespace win32 = platform::win32;

std::u16string Run(std::size_t n, char16_t c = u'n') { return std::u16string(n, c); }

const std::u16string kCurrent = u"C:\\" + Run(96, u'w');  // 99 units
const std::u16string kCurrentD = u"D:\\" + Run(50, u'd');  // 53 units

struct Machine : ScriptedOs {
  Machine() {
    currentFolder = kCurrent;
    driveFolders[u'D'] = kCurrentD;
  }
};

TEST(PathForms, AreReadAsWindowsReadsThem) {
  const struct {
    std::u16string path;
    PathForm form;
  } cases[] = {
      {u"", PathForm::Relative},
      {u"a.txt", PathForm::Relative},
      {u"dir/a.txt", PathForm::Relative},
      {u"C:a.txt", PathForm::DriveRelative},
      {u"C:", PathForm::DriveRelative},
      {u"\\a.txt", PathForm::Rooted},
      {u"/a.txt", PathForm::Rooted},
      {u"C:\\a.txt", PathForm::DriveAbsolute},
      {u"C:/a.txt", PathForm::DriveAbsolute},
      {u"\\\\srv\\share", PathForm::Unc},
      {u"//srv/share", PathForm::Unc},
      {u"\\\\.x\\share", PathForm::Unc},
      {u"\\\\.\\C:\\a.txt", PathForm::LocalDevice},
      {u"//./C:/a.txt", PathForm::LocalDevice},
      // Only "\\?\" written with backslashes is the long form.
      {u"//?/C:/a.txt", PathForm::LocalDevice},
      {u"\\\\?/C:\\a.txt", PathForm::LocalDevice},
      {u"\\\\?\\", PathForm::LocalDevice},
      {u"\\\\.", PathForm::RootLocalDevice},
      {u"\\\\?", PathForm::RootLocalDevice},
      {u"\\\\?\\C:\\a.txt", PathForm::Long},
      {u"\\\\?\\UNC\\srv\\share", PathForm::Long},
      {u"\\\\?\\x.ini", PathForm::Long},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Printable(c.path));
    EXPECT_EQ(FormOf(c.path), c.form);
  }
}

struct Row {
  const char* what;
  std::u16string written;
  std::size_t longest;
  std::u16string system;                      // what a call with a long form gets
  std::optional<std::u16string> ordinary;     // what a call without one gets; none: refused
  bool over;                                  // whether the full form is over the limit
};

std::vector<Row> Rows() {
  const std::size_t P = platform::kLongestOrdinaryPath, F = platform::kLongestOrdinaryFolder;
  const std::u16string longC = u"\\\\?\\" + kCurrent + u"\\";
  std::vector<Row> rows;
  const auto fits = [&](const char* what, std::u16string written, std::size_t longest) {
    rows.push_back({what, written, longest, written, written, false});
  };
  const auto over = [&](const char* what, std::u16string written, std::size_t longest,
                        std::u16string longForm) {
    rows.push_back({what, written, longest, longForm, std::nullopt, true});
  };
  // Relative: below the current folder (99 units and a separator).
  fits("relative, 259 in full", Run(159), P);
  over("relative, 260 in full", Run(160), P, longC + Run(160));
  fits("relative with \"/\", 259 in full", u"sub/" + Run(155), P);
  over("relative with \"/\", 260 in full", u"sub/" + Run(156), P, longC + u"sub\\" + Run(156));
  fits("relative with \"..\", 259 in full", u"sub\\..\\" + Run(159), P);
  over("relative with \".\", 260 in full", u".\\" + Run(160), P, longC + Run(160));
  fits("relative folder, 247 in full", Run(147), F);
  over("relative folder, 248 in full", Run(148), F, longC + Run(148));
  // Drive-relative: below that drive's current folder.
  fits("this drive, 259 in full", u"C:" + Run(159), P);
  over("this drive, 260 in full", u"C:" + Run(160), P, longC + Run(160));
  fits("another drive, 259 in full", u"D:" + Run(205), P);
  over("another drive, 260 in full", u"d:" + Run(206), P,
       u"\\\\?\\" + kCurrentD + u"\\" + Run(206));
  // Rooted: at the root of the current drive.
  fits("rooted, 259 in full", u"\\" + Run(256), P);
  over("rooted, 260 in full", u"\\" + Run(257), P, u"\\\\?\\C:\\" + Run(257));
  over("rooted with \"/\", 260 in full", u"/" + Run(257), P, u"\\\\?\\C:\\" + Run(257));
  // Drive-absolute: as written, or in full.
  fits("drive, 259", u"C:\\" + Run(256), P);
  over("drive, 260", u"C:\\" + Run(257), P, u"\\\\?\\C:\\" + Run(257));
  fits("drive with \"/\", 259", u"C:/d/" + Run(254), P);
  over("drive with \"/\", 260", u"C:/d/" + Run(255), P, u"\\\\?\\C:\\d\\" + Run(255));
  fits("drive, 267 written but 253 in full", u"C:\\" + Run(10, u'a') + u"\\..\\" + Run(250), P);
  fits("drive folder, 247", u"C:\\" + Run(244), F);
  over("drive folder, 248", u"C:\\" + Run(245), F, u"\\\\?\\C:\\" + Run(245));
  // UNC.
  fits("UNC, 259", u"\\\\srv\\share\\" + Run(247), P);
  over("UNC, 260", u"\\\\srv\\share\\" + Run(248), P, u"\\\\?\\UNC\\srv\\share\\" + Run(248));
  over("UNC with \"/\", 260", u"//srv/share/" + Run(248), P,
       u"\\\\?\\UNC\\srv\\share\\" + Run(248));
  fits("UNC folder, 247", u"\\\\srv\\share\\" + Run(235), F);
  over("UNC folder, 248", u"\\\\srv\\share\\" + Run(236), F,
       u"\\\\?\\UNC\\srv\\share\\" + Run(236));
  // A device path is made full and measured as the others; "\\?\" written
  // with a "/" is one.
  fits("device, 259", u"\\\\.\\C:\\" + Run(252), P);
  over("device, 260", u"\\\\.\\C:\\" + Run(253), P, u"\\\\?\\C:\\" + Run(253));
  over("\"//?/\", 260", u"//?/C:/" + Run(253), P, u"\\\\?\\C:\\" + Run(253));
  // The long form is taken as written, at any length; a call without it gets
  // the ordinary form where that names the same place, and a short path is
  // never refused.
  rows.push_back({"long form, 307", u"\\\\?\\C:\\" + Run(300), P, u"\\\\?\\C:\\" + Run(300),
                  std::nullopt, false});
  rows.push_back({"long form, short", u"\\\\?\\C:\\dir\\a.ini", P, u"\\\\?\\C:\\dir\\a.ini",
                  u"C:\\dir\\a.ini", false});
  rows.push_back({"long form of UNC, short", u"\\\\?\\UNC\\srv\\share\\a.ini", P,
                  u"\\\\?\\UNC\\srv\\share\\a.ini", u"\\\\srv\\share\\a.ini", false});
  rows.push_back({"long form, short, no drive", u"\\\\?\\x.ini", P, u"\\\\?\\x.ini",
                  u"\\\\?\\x.ini", false});
  rows.push_back({"long form, short, with \"..\" as a name", u"\\\\?\\C:\\a\\..\\b.ini", P,
                  u"\\\\?\\C:\\a\\..\\b.ini", u"\\\\?\\C:\\a\\..\\b.ini", false});
  rows.push_back({"long form of 259 in its ordinary form", u"\\\\?\\C:\\" + Run(256), P,
                  u"\\\\?\\C:\\" + Run(256), u"C:\\" + Run(256), false});
  return rows;
}

TEST(LongPaths, EveryFormReachesItsLongFormWhenItsFullFormIsOver) {
  Machine machine;
  ScopedOs use(machine);
  for (const Row& row : Rows()) {
    SCOPED_TRACE(std::string(row.what) + ": " + Printable(row.written));
    EXPECT_EQ(Printable(platform::SystemPath(row.written, row.longest)), Printable(row.system));
    machine.SetLastError(kNoReasonLeft);
    const std::optional<std::u16string> ordinary = platform::OrdinaryPath(row.written, row.longest);
    EXPECT_EQ(ordinary.has_value(), row.ordinary.has_value());
    if (ordinary && row.ordinary) {
      EXPECT_EQ(Printable(*ordinary), Printable(*row.ordinary));
      EXPECT_EQ(machine.LastError(), kNoReasonLeft) << "measuring leaves no reason";
    } else if (!ordinary) {
      EXPECT_EQ(machine.LastError(), win32::kErrorFilenameExceedsRange);
    }
  }
}

// The stand-in with Windows' rule, before the same machine: it refuses the
// path as written exactly where the full form is over, and takes what the
// library hands over instead, with and without a long form.
TEST(LongPaths, TheLengthRuleTakesWhatTheLibraryHandsOver) {
  Machine machine;
  for (const Row& row : Rows()) {
    SCOPED_TRACE(std::string(row.what) + ": " + Printable(row.written));
    WindowsLengthRulesOs windows(machine);
    const bool folder = row.longest == platform::kLongestOrdinaryFolder;
    const auto longFormCall = [&](const std::u16string& path) {
      return folder ? windows.CreateDirectoryW(path.c_str())
                    : windows.GetFileAttributesW(path.c_str()) != platform::kInvalidFileAttributes;
    };
    const bool ordinaryForm = platform::FormOf(row.written) != PathForm::Long;
    if (ordinaryForm) {
      (void)longFormCall(row.written);
      EXPECT_EQ(windows.refusals(), row.over ? 1 : 0) << "the path as written";
      if (row.over) {
        EXPECT_EQ(windows.LastError(), win32::kErrorFilenameExceedsRange);
      }
    }
    const int before = windows.refusals();
    {
      ScopedOs use(machine);
      (void)longFormCall(platform::SystemPath(row.written, row.longest));
    }
    if (row.ordinary) (void)windows.PathIsDirectoryW(row.ordinary->c_str());
    EXPECT_EQ(windows.refusals(), before + (row.ordinary && row.ordinary->starts_with(u"\\\\?\\")))
        << "what the library hands over (a short path in the long form goes as written to a "
           "call without it only where no ordinary form names the same place)";
  }
}

TEST(LongPaths, AnswersGoBackInTheFormTheCallerWrote) {
  const struct {
    std::u16string answer, asked, want;
  } cases[] = {
      {u"\\\\?\\C:\\a", u"C:\\a", u"C:\\a"},
      {u"\\\\?\\C:\\a", u"a", u"C:\\a"},
      {u"\\\\?\\UNC\\srv\\share\\a", u"//srv/share/a", u"\\\\srv\\share\\a"},
      {u"\\\\?\\C:\\a", u"\\\\.\\C:\\a", u"\\\\.\\C:\\a"},
      {u"\\\\?\\C:\\a", u"\\\\?\\C:\\a", u"\\\\?\\C:\\a"},
      {u"C:\\a", u"C:\\a", u"C:\\a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Printable(c.asked));
    EXPECT_EQ(Printable(platform::CallerPath(c.answer, c.asked)), Printable(c.want));
  }
}

// The stand-in's full paths, which the rows above rest on.
TEST(LongPaths, TheStandInMakesFullPathsAsWindowsDoes) {
  const struct {
    std::u16string path, want;
  } cases[] = {
      {u"a", kCurrent + u"\\a"},
      {u"a/b\\", kCurrent + u"\\a\\b\\"},
      {u"..\\..\\..\\a", u"C:\\a"},
      {u"C:a", kCurrent + u"\\a"},
      {u"D:a", kCurrentD + u"\\a"},
      {u"E:a", u"E:\\a"},
      {u"\\a\\.\\b", u"C:\\a\\b"},
      {u"C:\\a\\..\\..\\b", u"C:\\b"},
      {u"C:/a//b", u"C:\\a\\b"},
      {u"//srv/share/a/../../b", u"\\\\srv\\share\\b"},
      {u"\\\\.\\C:\\a\\..\\b", u"\\\\.\\C:\\b"},
      {u"//?/C:/a", u"\\\\?\\C:\\a"},
      {u"\\\\?\\C:\\a\\..\\b", u"\\\\?\\C:\\a\\..\\b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Printable(c.path));
    EXPECT_EQ(Printable(platform::standin::FullPathOf(c.path, kCurrent, {{u'D', kCurrentD}})),
              Printable(c.want));
  }
}

}  // namespace
}  // namespace WIN32API_Library
