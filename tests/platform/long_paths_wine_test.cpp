// Paths of about 400 and 1,000 code units, on real files under Wine. Wine takes
// ordinary paths of any length, so every procedure runs twice: on the real
// system, and through a stand-in that applies Windows' rule (an ordinary path
// of 260 units or more refused, 248 for a new folder, the long form taken
// where the call has one). Either way the procedures that take a path work on
// such a path and answer without the long form's prefix; those whose calls
// have no long form refuse it with ERROR_FILENAME_EXCED_RANGE, doing nothing.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <variant>

#include "WIN32API_Library/existing_path.h"
#include "WIN32API_Library/file_times.h"
#include "WIN32API_Library/find_items.h"
#include "WIN32API_Library/folder_creation.h"
#include "WIN32API_Library/settings_files.h"
#include "WIN32API_Library/system_probes.h"
#include "platform/standin/standin_os.h"
#include "tests/support/printable.h"
#include "tests/support/scratch_files.h"
#include "tests/support/windows_text.h"

namespace WIN32API_Library {
namespace {

using checks::Printable;
using checks::Wide;

// A scratch folder with a folder of about `units` code units below it, made
// through the long form, and the file f.txt in it.
class DeepFolder {
 public:
  explicit DeepFolder(std::size_t units) {
    root_ = checks::TempFolder() + u"TavLong " + std::u16string(1, char16_t(u'0' + units % 10)) +
            u"-" + Number(GetCurrentProcessId()) + u"-" + Number(GetTickCount64() % 1000000);
    EXPECT_TRUE(checks::FreshFolder(root_));
    folder_ = root_;
    for (char16_t letter = u'a'; folder_.size() + 101 <= units; ++letter) {
      folder_ += u"\\" + std::u16string(100, letter);
      EXPECT_TRUE(CreateDirectoryW(Wide(u"\\\\?\\" + folder_), nullptr)) << GetLastError();
    }
    EXPECT_GT(folder_.size(), 259u);
    EXPECT_TRUE(checks::WriteContents(File(), "long"));
  }
  ~DeepFolder() { checks::RemoveTree(root_); }
  DeepFolder(const DeepFolder&) = delete;
  DeepFolder& operator=(const DeepFolder&) = delete;

  const std::u16string& root() const { return root_; }
  const std::u16string& folder() const { return folder_; }
  std::u16string File() const { return folder_ + u"\\f.txt"; }

 private:
  static std::u16string Number(unsigned long long n) {
    const std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
  }
  std::u16string root_, folder_;
};

bool Exists(const std::u16string& path) {
  return GetFileAttributesW(Wide(u"\\\\?\\" + path)) != INVALID_FILE_ATTRIBUTES;
}

// What one pass over the procedures needs: the system it runs on.
void EveryProcedureOnALongPath(platform::Os& os, std::size_t units) {
  DeepFolder deep(units);
  const std::u16string& folder = deep.folder();
  const std::u16string file = deep.File();
  platform::ScopedOs use(os);

  // The resolver and its helpers: the path as it is, no prefix.
  EXPECT_EQ(Printable(GetExistingPath(file, false)), Printable(file));
  EXPECT_EQ(Printable(GetExistingPath(folder, true)), Printable(folder + u"\\"));
  const std::u16string shortForm = GetShortPath(file);
  EXPECT_FALSE(shortForm.empty());
  EXPECT_FALSE(shortForm.starts_with(u"\\\\?\\"));
  EXPECT_EQ(Printable(GetLongPath(file)), Printable(file));
  EXPECT_NE(IsFolder(folder), 0);
  SetLastError(0);
  EXPECT_EQ(IsFolder(file), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_DIRECTORY));

  // A folder made below it, and the folders on the way. (Wine's long name
  // query overruns a buffer of its own beyond 1,023 units: the paths here
  // stay below.)
  const std::u16string made = folder + u"\\new\\" + std::u16string(10, u'n');
  EXPECT_EQ(Printable(MakeFolder(made)), Printable(made + u"\\"));
  EXPECT_TRUE(Exists(made));

  // Times, opening, the search.
  EXPECT_GT(GetFileDate(file), 0.0);
  EXPECT_EQ(SetFileTimeDate(file, 40000.5, LastWriteTimeFlag), 1);
  double date = 0;
  GetFileTimeDate(file, date, LastWriteTimeFlag);
  EXPECT_NEAR(date, 40000.5, 1e-6);
  const std::intptr_t opened =
      OpenFileOrFolder(file, GENERIC_READ, FILE_SHARE_READ, 0, OPEN_EXISTING, 0, 0);
  EXPECT_NE(opened, -1);
  if (opened != -1) CloseHandle(reinterpret_cast<HANDLE>(opened));
  FindData found;
  const FindHandle search = FindFirstItem(folder + u"\\*.txt", found);
  ASSERT_NE(search, -1) << GetLastError();
  EXPECT_EQ(Printable(found.cFileName), Printable(u"f.txt"));
  EXPECT_NE(FindCloseItem(search), 0);

  // The calls without a long form: refused, nothing done, the reason told.
  const std::u16string settings = folder + u"\\s.ini";
  SetLastError(0);
  EXPECT_EQ(WriteIniValue(settings, u"s", u"k", Value(u"v")), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILENAME_EXCED_RANGE));
  EXPECT_FALSE(Exists(settings));
  EXPECT_EQ(Printable(std::get<std::u16string>(
                ReadIniValue(settings, u"s", u"k", Value(u"default"), false))),
            Printable(u"default"));
  SetLastError(0);
  EXPECT_FALSE(DllHasRoutine(folder + u"\\probe.dll", u"Probe"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILENAME_EXCED_RANGE));
  std::u16string buffer;
  SetLastError(0);
  EXPECT_EQ(ShortPathName(file, buffer, 2000), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILENAME_EXCED_RANGE));
}

TEST(LongPaths, EveryProcedureOnTheRealSystem) {
  for (const std::size_t units : {400u, 1000u}) {
    SCOPED_TRACE(units);
    EveryProcedureOnALongPath(platform::RealOs(), units);
  }
}

TEST(LongPaths, EveryProcedureUnderWindowsLengthRule) {
  for (const std::size_t units : {400u, 1000u}) {
    SCOPED_TRACE(units);
    platform::WindowsLengthRulesOs windows(platform::RealOs());
    EveryProcedureOnALongPath(windows, units);
    // The library never hands a call a path that it does not take.
    EXPECT_EQ(windows.refusals(), 0);
  }
}

// The stand-in refuses as Windows does what the library must not hand over.
TEST(LongPaths, TheStandInAppliesWindowsRule) {
  DeepFolder deep(400);
  platform::WindowsLengthRulesOs windows(platform::RealOs());
  SetLastError(0);
  EXPECT_EQ(windows.GetFileAttributesW(deep.File().c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(windows.LastError(), DWORD(ERROR_FILENAME_EXCED_RANGE));
  EXPECT_NE(windows.GetFileAttributesW((u"\\\\?\\" + deep.File()).c_str()),
            INVALID_FILE_ATTRIBUTES);
  const std::u16string folder247 = checks::TempFolder() + std::u16string(
      247 - checks::TempFolder().size() + 1, u'x');
  EXPECT_FALSE(windows.CreateDirectoryW(folder247.c_str()));
  EXPECT_EQ(windows.PathIsDirectoryW((u"\\\\?\\" + deep.folder()).c_str()), 0u);
  EXPECT_EQ(windows.refusals(), 3);
}

// The current folder for the length of a test, and back.
class CurrentFolder {
 public:
  explicit CurrentFolder(const std::u16string& folder) {
    wchar_t before[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, before);
    before_ = before;
    EXPECT_TRUE(SetCurrentDirectoryW(Wide(folder))) << GetLastError();
  }
  ~CurrentFolder() { SetCurrentDirectoryW(before_.c_str()); }
  CurrentFolder(const CurrentFolder&) = delete;
  CurrentFolder& operator=(const CurrentFolder&) = delete;

 private:
  std::wstring before_;
};

std::u16string WithSlashes(std::u16string path) {
  for (char16_t& c : path) {
    if (c == u'\\') c = u'/';
  }
  return path;
}

// A path of about 400 units written relative to the current folder, relative
// to its drive's current folder, from the drive's root, and with "/": its
// full form is over the limit, and the library reaches it in the long form.
// The stand-in with Windows' rule, which measures the full form, refuses
// nothing it is handed.
TEST(LongPaths, EveryFormOfALongPath) {
  DeepFolder deep(400);
  // Two levels below the scratch folder, a current folder of some 150 units.
  const std::size_t second = deep.folder().find(u'\\', deep.root().size() + 1);
  ASSERT_NE(second, std::u16string::npos);
  const std::u16string current = deep.folder().substr(0, second);
  const std::u16string relativeFolder = deep.folder().substr(second + 1);
  const std::u16string relativeFile = relativeFolder + u"\\f.txt";
  const std::u16string drive = current.substr(0, 2);
  const std::u16string rooted = deep.File().substr(2);
  ASSERT_GT(relativeFile.size(), 100u);
  const CurrentFolder inside(current);
  platform::WindowsLengthRulesOs windows(platform::RealOs());
  platform::ScopedOs use(windows);

  const struct {
    const char* what;
    std::u16string file, folder;
  } forms[] = {
      {"relative", relativeFile, relativeFolder},
      {"relative with \"/\"", WithSlashes(relativeFile), WithSlashes(relativeFolder)},
      {"drive-relative", drive + relativeFile, drive + relativeFolder},
      {"rooted", rooted, rooted.substr(0, rooted.size() - 6)},
      {"rooted with \"/\"", WithSlashes(rooted), WithSlashes(rooted.substr(0, rooted.size() - 6))},
      {"drive with \"/\"", WithSlashes(deep.File()), WithSlashes(deep.folder())},
  };
  for (const auto& form : forms) {
    SCOPED_TRACE(form.what);
    const std::intptr_t opened =
        OpenFileOrFolder(form.file, GENERIC_READ, FILE_SHARE_READ, 0, OPEN_EXISTING, 0, 0);
    EXPECT_NE(opened, -1) << GetLastError();
    if (opened != -1) CloseHandle(reinterpret_cast<HANDLE>(opened));
    EXPECT_NE(IsFolder(form.folder), 0);
    // The answer is the full path, without the long form's prefix.
    EXPECT_EQ(Printable(GetLongPath(form.file)), Printable(deep.File()));
    const std::u16string shortForm = GetShortPath(form.file);
    EXPECT_FALSE(shortForm.empty());
    EXPECT_FALSE(shortForm.starts_with(u"\\\\?\\"));
    EXPECT_GT(GetFileDate(form.file), 0.0);
    // The system's search below a drive: the drive-relative and drive forms.
    if (form.file.size() > 1 && form.file[1] == u':') {
      FindData found;
      const FindHandle search = FindFirstItem(form.folder + u"\\*.txt", found);
      ASSERT_NE(search, -1) << GetLastError();
      EXPECT_EQ(Printable(found.cFileName), Printable(u"f.txt"));
      EXPECT_NE(FindCloseItem(search), 0);
    }
  }
  // A folder made through a path written with "/".
  const std::u16string made = WithSlashes(deep.folder() + u"\\made");
  EXPECT_FALSE(MakeFolder(made).empty()) << GetLastError();
  EXPECT_TRUE(Exists(deep.folder() + u"\\made"));
  EXPECT_EQ(windows.refusals(), 0);
}

// A short settings file written in the long form: the private-profile calls,
// which have no long form (under Wine they fail with it), get its ordinary
// form, and a short path is never refused as too long.
TEST(LongPaths, AShortSettingsFileWrittenInTheLongForm) {
  DeepFolder deep(400);
  const std::u16string settings = u"\\\\?\\" + deep.root() + u"\\s.ini";
  platform::WindowsLengthRulesOs windows(platform::RealOs());
  platform::ScopedOs use(windows);
  SetLastError(0);
  EXPECT_NE(WriteIniValue(settings, u"s", u"k", Value(u"v")), 0) << GetLastError();
  EXPECT_EQ(Printable(std::get<std::u16string>(
                ReadIniValue(settings, u"s", u"k", Value(u"default"), false))),
            Printable(u"v"));
  EXPECT_TRUE(Exists(deep.root() + u"\\s.ini"));
  EXPECT_EQ(windows.refusals(), 0);
}

// The kind of a long path, apart: its drive query breaks under the 32-bit
// emulation once the test framework has a second thread.
TEST(LongPaths, KindOfALongPath) {
  DeepFolder deep(1000);
  platform::WindowsLengthRulesOs windows(platform::RealOs());
  platform::ScopedOs use(windows);
  EXPECT_EQ(GetPathKind(deep.folder()), -1);
  EXPECT_EQ(GetPathKind(deep.File()), -1);
  EXPECT_EQ(windows.refusals(), 0);
}

}  // namespace
}  // namespace WIN32API_Library
