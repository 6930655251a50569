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
  std::optional<std::u16string> system;    // what a call with a long form gets; none: refused
  std::optional<std::u16string> ordinary;  // what a call without one gets; none: refused
  bool over;                               // whether the full form is over the limit
  // Why a call without a long form is refused (and one with it, where it is).
  std::uint32_t reason = win32::kErrorFilenameExceedsRange;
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
  // A full form longer than any path cannot be made: refused, never handed
  // on as written.
  rows.push_back({"relative, 33,000 units", Run(33000), P, std::nullopt, std::nullopt, true});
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
  // Written longer than a call takes, shorter in full: the full form, which
  // the system would make of it, so no call meets the long text.
  const std::u16string shortInFull = u"C:\\" + Run(250);
  rows.push_back({"drive, 267 written but 253 in full",
                  u"C:\\" + Run(10, u'a') + u"\\..\\" + Run(250), P, shortInFull, shortInFull,
                  false});
  rows.push_back({"drive, 1,037 written, a device in full",
                  u"C:\\" + Run(1030, u'x') + u"\\nul", P, u"\\\\.\\nul", u"\\\\.\\nul", false});
  fits("drive folder, 247", u"C:\\" + Run(244), F);
  over("drive folder, 248", u"C:\\" + Run(245), F, u"\\\\?\\C:\\" + Run(245));
  // A short path that names a device goes as written: that is what the
  // caller's ordinary path names.
  fits("drive, a device's name", u"C:\\dir\\nul.ini", P);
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
  // the ordinary form only where the system makes that back into the same
  // path, and a short path is never refused.
  const auto longForm = [&](const char* what, std::u16string written,
                            std::optional<std::u16string> ordinary,
                            std::uint32_t reason = win32::kErrorInvalidName) {
    rows.push_back({what, written, P, written, ordinary, false, reason});
  };
  longForm("long form, 307", u"\\\\?\\C:\\" + Run(300), std::nullopt,
           win32::kErrorFilenameExceedsRange);
  longForm("long form, short", u"\\\\?\\C:\\dir\\a.ini", u"C:\\dir\\a.ini");
  longForm("long form of UNC, short", u"\\\\?\\UNC\\srv\\share\\a.ini",
           u"\\\\srv\\share\\a.ini");
  longForm("long form of 259 in its ordinary form", u"\\\\?\\C:\\" + Run(256),
           u"C:\\" + Run(256));
  longForm("long form of a folder", u"\\\\?\\C:\\dir\\", u"C:\\dir\\");
  // Where the ordinary form would name another place: refused.
  longForm("long form, no drive", u"\\\\?\\x.ini", std::nullopt);
  longForm("long form, a drive named by a digit", u"\\\\?\\1:\\a.ini", std::nullopt);
  longForm("long form, \"..\" as a name", u"\\\\?\\C:\\a\\..\\b.ini", std::nullopt);
  longForm("long form, \".\" as a name", u"\\\\?\\C:\\a\\.\\b.ini", std::nullopt);
  longForm("long form, an empty name", u"\\\\?\\C:\\a\\\\b.ini", std::nullopt);
  longForm("long form, \"/\" in a name", u"\\\\?\\C:\\a/b.ini", std::nullopt);
  longForm("long form, a trailing dot", u"\\\\?\\C:\\dir\\a.ini.", std::nullopt);
  longForm("long form, a trailing blank", u"\\\\?\\C:\\dir\\a.ini ", std::nullopt);
  longForm("long form, a folder's trailing dot", u"\\\\?\\C:\\dir.\\a.ini", std::nullopt);
  longForm("long form, a folder's trailing blank", u"\\\\?\\UNC\\srv\\share \\a.ini",
           std::nullopt);
  return rows;
}

// The names the system reads as devices, with or without an extension, in
// any letter case, and names that only look like them.
TEST(LongPaths, DeviceNamesKeepTheLongForm) {
  Machine machine;
  ScopedOs use(machine);
  const std::u16string kDevices[] = {
      u"nul", u"NUL", u"Nul.ini", u"con", u"CON.txt", u"cOn.a.b", u"aux", u"AUX.ini", u"prn",
      u"Prn.log", u"com1", u"COM1.ini", u"com9.x", u"com0", u"lpt1", u"LPT1.ini", u"Lpt9.txt",
      u"lpt0.ini", u"com\u00B9", u"COM\u00B2.ini", u"lpt\u00B3.txt", u"conin$", u"CONOUT$.txt",
      u"nul .ini", u"aux  .ini", u"nul.", u"com1:stream",
  };
  for (const std::u16string& name : kDevices) {
    const std::u16string longForm = u"\\\\?\\C:\\dir\\" + name;
    SCOPED_TRACE(Printable(longForm));
    EXPECT_TRUE(platform::DeviceNamedLast(name).has_value());
    EXPECT_TRUE(platform::DeviceNamedLast(u"C:\\dir\\" + name).has_value());
    machine.SetLastError(kNoReasonLeft);
    EXPECT_FALSE(platform::OrdinaryPath(longForm).has_value());
    EXPECT_EQ(machine.LastError(), win32::kErrorInvalidName);
    EXPECT_EQ(Printable(platform::SystemPath(longForm).value_or(u"(none)")), Printable(longForm));
    // An answer of the system keeps it too.
    EXPECT_EQ(Printable(platform::CallerPath(longForm, u"C:\\dir\\x")), Printable(longForm));
  }
  const std::u16string kNotDevices[] = {
      u"nul1", u"nulx.ini", u"xnul.ini", u"con_.ini", u"lpt.ini", u"comA", u"com10.ini",
      u"auxiliary", u"com\u2074", u" nul", u"conin", u"dir\\nul\\a.ini",
  };
  for (const std::u16string& name : kNotDevices) {
    const std::u16string longForm = u"\\\\?\\C:\\dir\\" + name;
    SCOPED_TRACE(Printable(longForm));
    EXPECT_FALSE(platform::DeviceNamedLast(name).has_value());
    EXPECT_EQ(Printable(platform::OrdinaryPath(longForm).value_or(u"(none)")),
              Printable(u"C:\\dir\\" + name));
  }
  EXPECT_EQ(Printable(std::u16string(*platform::DeviceNamedLast(u"C:\\dir\\Com1 .ini"))),
            Printable(u"Com1"));
}

// Anything else the full-path call rewrites, which no rule of the text
// foresees, keeps the long form too: the ordinary form is handed over only
// where the system gives it back unchanged, and the call that asks fails
// with its reason.
TEST(LongPaths, WhatTheFullPathCallRewritesKeepsTheLongForm) {
  struct Rewriting : Machine {
    std::uint32_t GetFullPathNameW(const char16_t* p, char16_t* b, std::uint32_t s) override {
      std::u16string full = p;
      if (full.ends_with(u"~")) full.pop_back();  // a rule of this system's own
      if (full.size() >= s) return std::uint32_t(full.size() + 1);
      std::copy(full.begin(), full.end(), b);
      b[full.size()] = 0;
      return std::uint32_t(full.size());
    }
  } machine;
  ScopedOs use(machine);
  EXPECT_FALSE(platform::OrdinaryPath(u"\\\\?\\C:\\dir\\a~").has_value());
  EXPECT_EQ(machine.LastError(), win32::kErrorInvalidName);
  EXPECT_EQ(Printable(platform::CallerPath(u"\\\\?\\C:\\dir\\a~", u"C:\\x")),
            Printable(u"\\\\?\\C:\\dir\\a~"));
  EXPECT_EQ(Printable(platform::OrdinaryPath(u"\\\\?\\C:\\dir\\a").value_or(u"(none)")),
            Printable(u"C:\\dir\\a"));

  platform::RecordingOs failing(machine);
  failing.AddFault({"GetFullPathNameW", 0});
  ScopedOs useFailing(failing);
  EXPECT_FALSE(platform::OrdinaryPath(u"\\\\?\\C:\\dir\\a").has_value());
  EXPECT_EQ(failing.LastError(), platform::kInjectedFailure);
}

TEST(LongPaths, EveryFormReachesItsLongFormWhenItsFullFormIsOver) {
  Machine machine;
  ScopedOs use(machine);
  for (const Row& row : Rows()) {
    SCOPED_TRACE(std::string(row.what) + ": " + Printable(row.written.substr(0, 300)));
    machine.SetLastError(kNoReasonLeft);
    const std::optional<std::u16string> system = platform::SystemPath(row.written, row.longest);
    EXPECT_EQ(Printable(system.value_or(u"(none)")), Printable(row.system.value_or(u"(none)")));
    if (!system) {
      EXPECT_EQ(machine.LastError(), row.reason);
    }
    machine.SetLastError(kNoReasonLeft);
    const std::optional<std::u16string> ordinary = platform::OrdinaryPath(row.written, row.longest);
    EXPECT_EQ(Printable(ordinary.value_or(u"(none)")), Printable(row.ordinary.value_or(u"(none)")));
    EXPECT_EQ(machine.LastError(), ordinary ? kNoReasonLeft : row.reason)
        << "measuring leaves no reason; a refusal its own";
  }
}

// The stand-in with Windows' rule, before the same machine: it refuses the
// path as written exactly where the full form is over, and takes what the
// library hands over instead, with and without a long form.
TEST(LongPaths, TheLengthRuleTakesWhatTheLibraryHandsOver) {
  Machine machine;
  for (const Row& row : Rows()) {
    SCOPED_TRACE(std::string(row.what) + ": " + Printable(row.written.substr(0, 300)));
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
    // What the library hands over is taken: a call without the long form
    // never gets it.
    const int before = windows.refusals();
    {
      ScopedOs use(machine);
      if (const auto system = platform::SystemPath(row.written, row.longest)) {
        (void)longFormCall(*system);
      }
      if (const auto ordinary = platform::OrdinaryPath(row.written, row.longest)) {
        (void)windows.PathIsDirectoryW(ordinary->c_str());
      }
    }
    EXPECT_EQ(windows.refusals(), before);
  }
}

TEST(LongPaths, AnswersGoBackInTheFormTheCallerWrote) {
  Machine machine;
  ScopedOs use(machine);
  const struct {
    std::u16string answer, asked, want;
  } cases[] = {
      {u"\\\\?\\C:\\a", u"C:\\a", u"C:\\a"},
      {u"\\\\?\\C:\\a", u"a", u"C:\\a"},
      {u"\\\\?\\UNC\\srv\\share\\a", u"//srv/share/a", u"\\\\srv\\share\\a"},
      {u"\\\\?\\C:\\a", u"\\\\.\\C:\\a", u"\\\\.\\C:\\a"},
      {u"\\\\?\\C:\\a", u"\\\\?\\C:\\a", u"\\\\?\\C:\\a"},
      {u"C:\\a", u"C:\\a", u"C:\\a"},
      // An answer whose ordinary form names another place keeps the long form.
      {u"\\\\?\\C:\\a.", u"C:\\A~1", u"\\\\?\\C:\\a."},
      {u"\\\\?\\C:\\dir \\a", u"C:\\DIR~1\\a", u"\\\\?\\C:\\dir \\a"},
      {u"\\\\?\\UNC\\srv\\share\\nul.txt", u"\\\\srv\\share\\NUL~1.TXT",
       u"\\\\?\\UNC\\srv\\share\\nul.txt"},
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
