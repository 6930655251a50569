// Folder creation and path kinds on the real file system (Windows builds, run
// under Wine with the code pages 932 and 949), with the reason a caller reads
// after a failure. tools/setup declares R: a CD-ROM drive holding R:\folder.
#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "WIN32API_Library/folder_creation.h"
#include "platform/standin/standin_os.h"
#include "tests/pathkit/names_beyond_code_page.h"
#include "tests/support/printable.h"
#include "tests/support/reasons.h"
#include "tests/support/scratch_files.h"
#include "tests/support/windows_text.h"

namespace WIN32API_Library {
namespace {

using checks::kNoReasonLeft;
using checks::Wide;
using checks::Widen;
using checks::OnDiskFormOf;
using checks::Printable;

bool IsFolderOnDisk(const std::u16string& path) {
  const DWORD a = GetFileAttributesW(Wide(path));
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}
bool ExistsOnDisk(const std::u16string& path) {
  return GetFileAttributesW(Wide(path)) != INVALID_FILE_ATTRIBUTES;
}


// The names directly in a folder, "." and ".." left out; folders end in "\".
std::set<std::u16string> EntriesOf(const std::u16string& folder) {
  std::set<std::u16string> names;
  WIN32_FIND_DATAW d;
  const HANDLE h = FindFirstFileW(Wide(folder + u"\\*"), &d);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    const std::u16string name = reinterpret_cast<const char16_t*>(d.cFileName);
    if (name == u"." || name == u"..") continue;
    names.insert(name + ((d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? u"\\" : u""));
  } while (FindNextFileW(h, &d));
  FindClose(h);
  return names;
}

std::u16string LowerAscii(std::u16string s) {
  for (char16_t& c : s)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  return s;
}

std::u16string ProgramFolderOnDisk() {
  wchar_t module[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, module, MAX_PATH);
  std::u16string path(reinterpret_cast<const char16_t*>(module), n);
  return path.substr(0, path.find_last_of(u"\\/"));
}

// A folder of the test's own in the temporary folder (on C:, a fixed drive),
// removed with everything made in it.
class RealFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::u16string tempLong = OnDiskFormOf(checks::TempFolder());
    ASSERT_FALSE(tempLong.empty());
    root = tempLong + u"TavFolders " + Widen(std::to_string(GetCurrentProcessId()));
    ASSERT_TRUE(checks::FreshFolder(root));
    Made(root);
  }
  void TearDown() override {
    DeleteFileW(Wide(root + u"\\file.txt"));
    for (const std::u16string& file : files) DeleteFileW(Wide(file));
    for (auto it = made.rbegin(); it != made.rend(); ++it) RemoveDirectoryW(Wide(*it));
  }
  void Made(const std::u16string& folder) { made.push_back(folder); }
  void MakeFile(const std::u16string& file) {
    const HANDLE h = CreateFileW(Wide(file), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << Printable(file);
    CloseHandle(h);
    files.push_back(file);
  }

  std::u16string root;
  std::vector<std::u16string> made;
  std::vector<std::u16string> files;
};

TEST_F(RealFolders, MakeFolderCreatesEveryMissingLevel) {
  const std::u16string top = root + u"\\one";
  Made(top);
  Made(top + u"\\two");
  Made(top + u"\\two\\three");
  EXPECT_EQ(MakeFolder(top + u"\\two\\three"), top + u"\\two\\three\\");
  EXPECT_TRUE(IsFolderOnDisk(top + u"\\two\\three"));

  // A fourth level below the three: only it is new.
  Made(top + u"\\two\\three\\four");
  EXPECT_EQ(MakeFolder(top + u"\\two\\three\\four\\"), top + u"\\two\\three\\four\\");
  EXPECT_TRUE(IsFolderOnDisk(top + u"\\two\\three\\four"));
}

TEST_F(RealFolders, MakeFolderReturnsWhatExistsAsPassed) {
  const std::u16string file = root + u"\\file.txt";
  const HANDLE h = CreateFileW(Wide(file), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  for (const std::u16string& in :
       {root, root + u"\\", LowerAscii(root), LowerAscii(root) + u"\\", file, LowerAscii(file)}) {
    SCOPED_TRACE(Printable(in));
    EXPECT_EQ(MakeFolder(in), in);
  }
}

TEST_F(RealFolders, MakeFolderMakesNothingItCannotStandOn) {
  char16_t missing = 0;
  for (char16_t letter = u'D'; letter <= u'Y' && missing == 0; ++letter)
    if (!(GetLogicalDrives() >> (letter - u'A') & 1u)) missing = letter;
  ASSERT_NE(missing, 0);
  SetLastError(kNoReasonLeft);
  EXPECT_EQ(MakeFolder(std::u16string(1, missing) + u":\\a\\b"), u"");
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DRIVE));

  // The parent of root\mixed/b is cut at the last "\": root. With root\mixed
  // missing the one CreateDirectoryW call for root\mixed/b fails.
  SetLastError(kNoReasonLeft);
  EXPECT_EQ(MakeFolder(root + u"\\mixed/b"), u"");
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
  EXPECT_FALSE(ExistsOnDisk(root + u"\\mixed"));
  EXPECT_FALSE(ExistsOnDisk(root + u"\\mixed\\b"));

  // Below a file.
  MakeFile(root + u"\\plain.txt");
  SetLastError(kNoReasonLeft);
  EXPECT_EQ(MakeFolder(root + u"\\plain.txt\\sub"), u"");
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
}

TEST_F(RealFolders, GetPathKindAndTheFlag) {
  ASSERT_EQ(GetDriveTypeW(L"R:\\"), UINT(DRIVE_CDROM)) << "tools/setup declares R: a CD-ROM drive";
  ASSERT_TRUE(IsFolderOnDisk(u"R:\\folder"));
  const std::u16string besideProgram =
      u"TavKind " + Widen(std::to_string(GetCurrentProcessId()));
  const std::u16string besideProgramOnDisk = ProgramFolderOnDisk() + u"\\" + besideProgram;
  ASSERT_TRUE(checks::FreshFolder(besideProgramOnDisk));
  Made(besideProgramOnDisk);
  // Folders named beyond the code page, here and beside the program.
  const std::u16string hangul = u"\uCE74\uD398 \U0001F3B5", kanji = u"\u99C5 caf\u00E9";
  for (const std::u16string& folder :
       {root + u"\\" + hangul, root + u"\\" + kanji, besideProgramOnDisk + u"\\" + hangul}) {
    ASSERT_TRUE(CreateDirectoryW(Wide(folder), nullptr)) << Printable(folder);
    Made(folder);
  }

  // Each row runs after the one before it, so "unchanged" is seen both ways.
  const struct {
    std::u16string in;
    std::int32_t want;
    bool usableAfter;
    DWORD reason = 0;  // what the caller reads when `want` is 0
  } steps[] = {
      {u"", 0, false, ERROR_INVALID_PARAMETER},  // at start the flag is false
      {root, -1, true},
      {u"", 0, true, ERROR_INVALID_PARAMETER},
      {uR"(R:\folder)", -2, true},
      {root + u"\\missing", 0, false, ERROR_FILE_NOT_FOUND},
      {u"", 0, false, ERROR_INVALID_PARAMETER},
      {uR"(R:\folder)", -2, false},
      {u"R:", -2, false},
      {besideProgram, -1, true},
      {uR"(R:\missing)", 0, false, ERROR_FILE_NOT_FOUND},
      {u"\\" + besideProgram, -1, true},
      {besideProgram + u"-missing", 0, false, ERROR_FILE_NOT_FOUND},
      {root + u"\\" + hangul, -1, true},
      {root + u"\\" + hangul + u"-missing", 0, false, ERROR_FILE_NOT_FOUND},
      {root + u"\\" + kanji, -1, true},
      {besideProgram + u"\\" + hangul, -1, true},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(Printable(step.in));
    SetLastError(kNoReasonLeft);
    EXPECT_EQ(GetPathKind(step.in), step.want);
    EXPECT_EQ(PathUsable, step.usableAfter);
    if (step.want == 0) {
      EXPECT_EQ(GetLastError(), step.reason);
    }
  }
}

// Names beyond the code page are made under their real names, beside the
// look-alikes an ANSI call would have made or reached instead, which stay as
// they were; nothing else appears.
TEST_F(RealFolders, NamesBeyondTheCodePageAreMadeAndClassifiedBesideTheirLookAlikes) {
  for (const checks::NameBeyond& n : checks::kNamesBeyond) {
    SCOPED_TRACE(Printable(n.name));
    const std::u16string folder = root + u"\\" + n.name;
    const std::u16string lookAlike = checks::LookAlikeOf(n.name);
    if (!lookAlike.empty()) MakeFile(root + u"\\" + lookAlike);
    const std::set<std::u16string> before = EntriesOf(root);

    // Missing: no kind, the attribute query's reason. (The kind of a folder
    // made is asked in GetPathKindAndTheFlag, with the drive queries.)
    SetLastError(kNoReasonLeft);
    EXPECT_EQ(GetPathKind(folder), 0);
    EXPECT_FALSE(PathUsable);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));

    Made(folder);
    Made(folder + u"\\" + n.name);
    EXPECT_EQ(MakeFolder(folder + u"\\" + n.name), folder + u"\\" + n.name + u"\\");
    EXPECT_TRUE(IsFolderOnDisk(folder + u"\\" + n.name));
    std::set<std::u16string> after = before;
    after.insert(n.name + u"\\");
    EXPECT_EQ(EntriesOf(root), after);
    if (!lookAlike.empty()) {
      EXPECT_TRUE(ExistsOnDisk(root + u"\\" + lookAlike));
      EXPECT_FALSE(IsFolderOnDisk(root + u"\\" + lookAlike)) << "the look-alike is still a file";
    }
  }
}

// A reason given by a failing step of the platform reaches the caller as it was.
TEST_F(RealFolders, TheReasonOfTheFailedStepReachesTheCaller) {
  using platform::FaultKind;
  {
    platform::RecordingOs os(platform::RealOs());
    os.AddFault({"CreateDirectoryW", 1, FaultKind::Fail, ERROR_ACCESS_DENIED});
    platform::ScopedOs use(os);
    Made(root + u"\\one");
    EXPECT_EQ(MakeFolder(root + u"\\one\\two"), u"");
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(IsFolderOnDisk(root + u"\\one")) << "the folder made first stays";
  }
  {
    platform::RecordingOs os(platform::RealOs());
    os.AddFault({"GetFileAttributesW", 0, FaultKind::Fail, ERROR_SHARING_VIOLATION});
    platform::ScopedOs use(os);
    EXPECT_EQ(GetPathKind(root + u"\\missing"), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
  }
}

}  // namespace
}  // namespace WIN32API_Library
