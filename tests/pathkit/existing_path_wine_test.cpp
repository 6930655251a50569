// The existing-path resolver against the real file system (Windows builds, run
// under Wine). The tree is made in the temporary folder through the wide calls,
// so the ANSI conversions under test play no part in setting it up.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "WIN32API_Library/existing_path.h"
#include "tests/support/printable.h"
#include "tests/support/windows_text.h"

namespace WIN32API_Library {
namespace {

using checks::Wide;
using checks::Widen;
using checks::OnDiskFormOf;
using namespace std::string_literals;
using checks::Printable;

std::u16string LowerAscii(std::u16string s) {
  for (char16_t& c : s)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  return s;
}

bool HasDrive(char16_t letter) { return (GetLogicalDrives() >> (letter - u'A') & 1u) != 0; }

// A folder of the test's own in the temporary folder:
//   TavResolver <pid>\plain\a.txt
//   TavResolver <pid>\Long Folder Name\Some Long File.txt
//   TavResolver <pid>\ソフト   (when the ANSI code page can write it)
class RealFileSystem : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    wchar_t temp[MAX_PATH];
    const DWORD n = GetTempPathW(MAX_PATH, temp);
    ASSERT_TRUE(n > 0 && n < MAX_PATH);
    // The temporary folder as the file system writes it, so expected results are canonical.
    const std::u16string tempLong = OnDiskFormOf(reinterpret_cast<const char16_t*>(temp));
    ASSERT_FALSE(tempLong.empty());
    root_ = tempLong + u"TavResolver " + Widen(std::to_string(GetCurrentProcessId()));
    plain_ = root_ + u"\\plain";
    plainFile_ = plain_ + u"\\a.txt";
    longFolder_ = root_ + u"\\Long Folder Name";
    longFile_ = longFolder_ + u"\\Some Long File.txt";
    // ソ is 83 5C in code page 932: its trail byte is the byte of "\".
    dbcsFolder_ = root_ + u"\\\u30BD\u30D5\u30C8";

    for (const auto* folder : {&root_, &plain_, &longFolder_}) MakeFolder(*folder);
    for (const auto* file : {&plainFile_, &longFile_}) MakeFile(*file);
    BOOL lossy = FALSE;
    const std::u16string dbcsName = u"\u30BD\u30D5\u30C8";
    WideCharToMultiByte(CP_ACP, 0, Wide(dbcsName), int(dbcsName.size()), nullptr, 0, nullptr,
                        &lossy);
    dbcsUsable_ = !lossy;
    if (dbcsUsable_) MakeFolder(dbcsFolder_);
  }

  static void TearDownTestSuite() {
    for (const auto* file : {&plainFile_, &longFile_}) DeleteFileW(Wide(*file));
    for (const auto* folder : {&dbcsFolder_, &plain_, &longFolder_, &root_})
      RemoveDirectoryW(Wide(*folder));
  }

  static void MakeFolder(const std::u16string& path) {
    ASSERT_TRUE(CreateDirectoryW(Wide(path), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS)
        << Printable(path);
  }
  static void MakeFile(const std::u16string& path) {
    HANDLE h = CreateFileW(Wide(path), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << Printable(path);
    CloseHandle(h);
  }

  struct Case {
    std::u16string in;
    bool withSeparator;
    std::u16string want;
  };
  static void Expect(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(Printable(c.in) + (c.withSeparator ? " with separator" : ""));
      EXPECT_EQ(GetExistingPath(c.in, c.withSeparator), c.want);
    }
  }

  static inline std::u16string root_, plain_, plainFile_, longFolder_, longFile_, dbcsFolder_;
  static inline bool dbcsUsable_ = false;
};

TEST_F(RealFileSystem, FolderGetsOneSeparatorFileNone) {
  Expect({
      {plain_, true, plain_ + u"\\"},
      {plain_, false, plain_},
      {plain_ + u"\\", true, plain_ + u"\\"},
      {longFolder_, true, longFolder_ + u"\\"},
      {plainFile_, true, plainFile_},
      {plainFile_, false, plainFile_},
      {longFile_, true, longFile_},
      {root_ + u"\\missing", true, u""},
      {root_ + u"\\missing", false, u""},
      {plainFile_ + u"\\below", false, u""},
  });
}

TEST_F(RealFileSystem, CleaningOfRealPaths) {
  Expect({
      {u"   " + plain_ + u"  ", false, plain_},
      {u"\"" + plain_ + u"\"", true, plain_ + u"\\"},
      {u" \" " + plain_ + u"\\ \" ", false, plain_},
      {plain_ + u"\\ \\ ", true, plain_ + u"\\"},
      {plain_ + u"//", false, plain_},
      {plain_ + u"\0"s + root_ + u"\\missing", false, plain_},
      {plainFile_ + u"\0\\"s, true, plainFile_},
      // A lone quote stays, and no such path exists.
      {u"\"" + plain_, false, u""},
  });
}

TEST_F(RealFileSystem, DrivesFromTheDriveMask) {
  ASSERT_TRUE(HasDrive(u'C'));
  Expect({
      {u"C:", false, u"C:"},
      {u"c:", false, u"c:"},
      {u"C:\\", false, u"C:"},
      {u"C:\\", true, u"C:\\"},
      // The cleaned drive holds no separator, so a "\" is appended.
      {u" c:/ ", true, u"c:\\"},
  });
  char16_t missing = 0;
  for (char16_t letter = u'A'; letter <= u'Z' && missing == 0; ++letter)
    if (!HasDrive(letter)) missing = letter;
  ASSERT_NE(missing, 0) << "every drive letter is in use";
  const std::u16string upper = std::u16string(1, missing) + u":";
  Expect({
      {upper, false, u""},
      {upper + u"\\", true, u""},
      {LowerAscii(upper), false, u""},
  });
}

TEST_F(RealFileSystem, DriveZIsTheLinuxRoot) {
  ASSERT_TRUE(HasDrive(u'Z'));
  Expect({
      {u"Z:\\", false, u"Z:"},
      {u"Z:\\tmp", true, u"Z:\\tmp\\"},
      {u"z:\\TMP\\", false, u"z:\\tmp"},
  });
}

TEST_F(RealFileSystem, ShortAndLongFormsRoundTrip) {
  for (const std::u16string* path : {&longFolder_, &longFile_}) {
    SCOPED_TRACE(Printable(*path));
    const std::u16string shortForm = GetShortPath(*path);
    ASSERT_FALSE(shortForm.empty());
    EXPECT_NE(shortForm, *path);
    const std::u16string lastName = shortForm.substr(shortForm.rfind(u'\\') + 1);
    EXPECT_NE(lastName.find(u'~'), std::u16string::npos) << Printable(lastName);
    EXPECT_LE(lastName.size(), 12u) << Printable(lastName);
    EXPECT_EQ(GetShortPath(shortForm), shortForm);
    EXPECT_EQ(GetLongPath(shortForm), *path);
    EXPECT_EQ(GetLongPath(*path), *path);
    // The resolver gives the long form of a path typed in its short form.
    EXPECT_EQ(GetExistingPath(shortForm, false), *path);

    // The raw call: the count, then the name and one NUL in count + 1 places.
    std::u16string buffer;
    const std::int32_t count = ShortPathName(*path, buffer, 260);
    EXPECT_EQ(count, std::int32_t(shortForm.size()));
    EXPECT_EQ(buffer, shortForm + u"\0"s);
    // No room at first: the needed size is reported, then one place more is given.
    EXPECT_EQ(LongPathName(shortForm, buffer, 0), std::int32_t(path->size()));
    EXPECT_EQ(buffer, *path + u"\0\0"s);
  }
  std::u16string buffer = u"x";
  EXPECT_EQ(ShortPathName(root_ + u"\\missing", buffer, 4), 0);
  EXPECT_EQ(buffer, std::u16string(4, u'\0'));
  EXPECT_EQ(GetShortPath(root_ + u"\\missing"), u"");
}

TEST_F(RealFileSystem, LowerCasePathResolvesToItsLongForm) {
  // Every name comes back as the file system writes it; the drive letter as typed.
  std::u16string want = longFile_;
  want[0] = u'c';
  std::u16string wantFolder = longFolder_ + u"\\";
  wantFolder[0] = u'c';
  Expect({
      {LowerAscii(longFile_), false, want},
      {LowerAscii(longFile_), true, want},
      {LowerAscii(longFolder_) + u"\\", true, wantFolder},
  });
}

TEST_F(RealFileSystem, DoubleByteNameWithTrailByteOfBackslash) {
  if (!dbcsUsable_) GTEST_SKIP() << "the ANSI code page cannot write the name";
  Expect({
      {dbcsFolder_, true, dbcsFolder_ + u"\\"},
      {dbcsFolder_, false, dbcsFolder_},
      {dbcsFolder_ + u"\\ ", false, dbcsFolder_},
  });
  EXPECT_NE(IsFolder(dbcsFolder_), 0);
  EXPECT_EQ(GetLongPath(GetShortPath(dbcsFolder_)), dbcsFolder_);
}

}  // namespace
}  // namespace WIN32API_Library
