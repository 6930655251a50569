// Folder creation and path kinds on the real file system (Windows builds, run
// under Wine). tools/setup declares R: a CD-ROM drive holding R:\folder.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "WIN32API_Library/folder_creation.h"
#include "tests/support/printable.h"
#include "tests/support/windows_text.h"

namespace WIN32API_Library {
namespace {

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
    wchar_t temp[MAX_PATH];
    const DWORD n = GetTempPathW(MAX_PATH, temp);
    ASSERT_TRUE(n > 0 && n < MAX_PATH);
    const std::u16string tempLong = OnDiskFormOf(reinterpret_cast<const char16_t*>(temp));
    ASSERT_FALSE(tempLong.empty());
    root = tempLong + u"TavFolders " + Widen(std::to_string(GetCurrentProcessId()));
    ASSERT_TRUE(CreateDirectoryW(Wide(root), nullptr));
    Made(root);
  }
  void TearDown() override {
    DeleteFileW(Wide(root + u"\\file.txt"));
    for (auto it = made.rbegin(); it != made.rend(); ++it) RemoveDirectoryW(Wide(*it));
  }
  void Made(const std::u16string& folder) { made.push_back(folder); }

  std::u16string root;
  std::vector<std::u16string> made;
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
  EXPECT_EQ(MakeFolder(std::u16string(1, missing) + u":\\a\\b"), u"");

  // The parent of root\mixed/b is cut at the last "\": root. With root\mixed
  // missing the one CreateDirectoryA call for root\mixed/b fails.
  EXPECT_EQ(MakeFolder(root + u"\\mixed/b"), u"");
  EXPECT_FALSE(ExistsOnDisk(root + u"\\mixed"));
  EXPECT_FALSE(ExistsOnDisk(root + u"\\mixed\\b"));
}

TEST_F(RealFolders, GetPathKindAndTheFlag) {
  ASSERT_EQ(GetDriveTypeW(L"R:\\"), UINT(DRIVE_CDROM)) << "tools/setup declares R: a CD-ROM drive";
  ASSERT_TRUE(IsFolderOnDisk(u"R:\\folder"));
  const std::u16string besideProgram =
      u"TavKind " + Widen(std::to_string(GetCurrentProcessId()));
  const std::u16string besideProgramOnDisk = ProgramFolderOnDisk() + u"\\" + besideProgram;
  ASSERT_TRUE(CreateDirectoryW(Wide(besideProgramOnDisk), nullptr));
  Made(besideProgramOnDisk);

  // Each row runs after the one before it, so "unchanged" is seen both ways.
  const struct {
    std::u16string in;
    std::int32_t want;
    bool usableAfter;
  } steps[] = {
      {u"", 0, false},  // at start the flag is false
      {root, -1, true},
      {u"", 0, true},
      {uR"(R:\folder)", -2, true},
      {root + u"\\missing", 0, false},
      {u"", 0, false},
      {uR"(R:\folder)", -2, false},
      {u"R:", -2, false},
      {besideProgram, -1, true},
      {uR"(R:\missing)", 0, false},
      {u"\\" + besideProgram, -1, true},
      {besideProgram + u"-missing", 0, false},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(Printable(step.in));
    EXPECT_EQ(GetPathKind(step.in), step.want);
    EXPECT_EQ(PathUsable, step.usableAfter);
  }
}

}  // namespace
}  // namespace WIN32API_Library
