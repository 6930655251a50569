// The existing-path resolver against the real file system (Windows builds, run
// under Wine with the code pages 932 and 949): what it finds, under which
// name, and the reason a caller reads when it finds nothing. The tree is made
// in the temporary folder through the wide calls of the system itself.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "WIN32API_Library/existing_path.h"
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
//   TavResolver <pid>\ソフト
//   TavResolver <pid>\found\<name>\in.txt  for each name beyond the code page,
//                                         with its look-alike beside it as a file
//   TavResolver <pid>\absent\<look-alike>   a folder, without the name itself
class RealFileSystem : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The temporary folder as the file system writes it, so expected results are canonical.
    const std::u16string tempLong = OnDiskFormOf(checks::TempFolder());
    ASSERT_FALSE(tempLong.empty());
    root_ = tempLong + u"TavResolver " + Widen(std::to_string(GetCurrentProcessId()));
    plain_ = root_ + u"\\plain";
    plainFile_ = plain_ + u"\\a.txt";
    longFolder_ = root_ + u"\\Long Folder Name";
    longFile_ = longFolder_ + u"\\Some Long File.txt";
    // ソ is 83 5C in code page 932: its trail byte is the byte of "\".
    dbcsFolder_ = root_ + u"\\\u30BD\u30D5\u30C8";
    found_ = root_ + u"\\found";
    absent_ = root_ + u"\\absent";

    for (const auto* folder : {&root_, &plain_, &longFolder_, &dbcsFolder_, &found_, &absent_})
      MakeFolder(*folder);
    for (const auto* file : {&plainFile_, &longFile_}) MakeFile(*file);
    for (const checks::NameBeyond& beyond : checks::kNamesBeyond) {
      MakeFolder(found_ + u"\\" + beyond.name);
      MakeFile(found_ + u"\\" + beyond.name + u"\\in.txt");
      const std::u16string lookAlike = checks::LookAlikeOf(beyond.name);
      if (lookAlike.empty()) continue;
      MakeFile(found_ + u"\\" + lookAlike);
      MakeFolder(absent_ + u"\\" + lookAlike);
    }
  }

  static void TearDownTestSuite() {
    for (const checks::NameBeyond& n : checks::kNamesBeyond) {
      DeleteFileW(Wide(found_ + u"\\" + n.name + u"\\in.txt"));
      RemoveDirectoryW(Wide(found_ + u"\\" + n.name));
      const std::u16string lookAlike = checks::LookAlikeOf(n.name);
      if (lookAlike.empty()) continue;
      DeleteFileW(Wide(found_ + u"\\" + lookAlike));
      RemoveDirectoryW(Wide(absent_ + u"\\" + lookAlike));
    }
    for (const auto* file : {&plainFile_, &longFile_}) DeleteFileW(Wide(*file));
    for (const auto* folder : {&dbcsFolder_, &plain_, &longFolder_, &found_, &absent_, &root_})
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
    DWORD reason = 0;  // what the caller reads when `want` is empty
  };
  static void Expect(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(Printable(c.in) + (c.withSeparator ? " with separator" : ""));
      ASSERT_TRUE(!c.want.empty() || c.reason != 0) << "a failure row states its reason";
      SetLastError(kNoReasonLeft);
      EXPECT_EQ(GetExistingPath(c.in, c.withSeparator), c.want);
      if (c.want.empty()) {
        EXPECT_EQ(GetLastError(), c.reason);
      }
    }
  }

  static inline std::u16string root_, plain_, plainFile_, longFolder_, longFile_, dbcsFolder_,
      found_, absent_;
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
      {root_ + u"\\missing", true, u"", ERROR_FILE_NOT_FOUND},
      {root_ + u"\\missing", false, u"", ERROR_FILE_NOT_FOUND},
      {root_ + u"\\missing\\below", false, u"", ERROR_FILE_NOT_FOUND},
      {plainFile_ + u"\\below", false, u"", ERROR_FILE_NOT_FOUND},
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
      // A lone quote stays, and its root "C: names no drive.
      {u"\"" + plain_, false, u"", ERROR_INVALID_DRIVE},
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
      {upper, false, u"", ERROR_INVALID_DRIVE},
      {upper + u"\\", true, u"", ERROR_INVALID_DRIVE},
      {LowerAscii(upper), false, u"", ERROR_INVALID_DRIVE},
      // Beyond the root the file system is asked, and gives its own reason.
      {upper + u"\\a", false, u"", ERROR_FILE_NOT_FOUND},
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
  SetLastError(kNoReasonLeft);
  EXPECT_EQ(ShortPathName(root_ + u"\\missing", buffer, 4), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(buffer, std::u16string(4, u'\0'));
  SetLastError(kNoReasonLeft);
  EXPECT_EQ(GetShortPath(root_ + u"\\missing"), u"");
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  SetLastError(kNoReasonLeft);
  EXPECT_EQ(GetLongPath(root_ + u"\\missing"), u"");
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  SetLastError(kNoReasonLeft);
  EXPECT_EQ(GetShortPath(u"  "), u"");
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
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
  Expect({
      {dbcsFolder_, true, dbcsFolder_ + u"\\"},
      {dbcsFolder_, false, dbcsFolder_},
      {dbcsFolder_ + u"\\ ", false, dbcsFolder_},
  });
  EXPECT_NE(IsFolder(dbcsFolder_), 0);
  EXPECT_EQ(GetLongPath(GetShortPath(dbcsFolder_)), dbcsFolder_);
}

// Every name reaches the file system as it is written: a name the code page
// cannot spell is found under its real name, and the look-alike that an ANSI
// call would have reached in its place is never answered.
TEST_F(RealFileSystem, NamesBeyondTheCodePageAreFoundBesideTheirLookAlikes) {
  int lacked = 0;
  for (const checks::NameBeyond& n : checks::kNamesBeyond) {
    const std::u16string folder = found_ + u"\\" + n.name;
    const std::u16string file = folder + u"\\in.txt";
    const std::u16string lookAlike = checks::LookAlikeOf(n.name);
    const bool spelled = checks::CodePageSpells(n.name);
    SCOPED_TRACE(Printable(n.name) + (spelled ? " (spelled)" : " (beyond the code page)") +
                 " look-alike " + Printable(lookAlike));
    if (checks::LackedHere(n)) {
      EXPECT_FALSE(spelled) << "the code page holds a name it was measured to lack";
    }
    lacked += !spelled;

    Expect({
        {folder, true, folder + u"\\"},
        {folder + u"\\ ", false, folder},
        {file, true, file},
        {absent_ + u"\\" + n.name, false, u"", ERROR_FILE_NOT_FOUND},
        {absent_ + u"\\" + n.name + u"\\in.txt", true, u"", ERROR_FILE_NOT_FOUND},
    });
    const std::u16string shortForm = GetShortPath(folder);
    EXPECT_FALSE(shortForm.empty());
    EXPECT_EQ(GetLongPath(shortForm), folder);
    EXPECT_EQ(GetLongPath(folder), folder);
    EXPECT_NE(IsFolder(folder), 0);
    SetLastError(kNoReasonLeft);
    EXPECT_EQ(IsFolder(file), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DIRECTORY));
    for (const auto& query : {GetShortPath, GetLongPath}) {
      SetLastError(kNoReasonLeft);
      EXPECT_EQ(query(absent_ + u"\\" + n.name), u"");
      EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    }
    SetLastError(kNoReasonLeft);
    EXPECT_EQ(IsFolder(absent_ + u"\\" + n.name), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));

    // The raw procedures count ANSI bytes: a path the code page cannot spell is
    // refused, and so is an answer that would spell a look-alike.
    std::u16string buffer;
    SetLastError(kNoReasonLeft);
    const std::int32_t shortCount = ShortPathName(folder, buffer, 260);
    SetLastError(kNoReasonLeft);
    std::u16string longBuffer;
    const std::int32_t longCount = LongPathName(shortForm, longBuffer, 260);
    if (spelled) {
      EXPECT_EQ(shortCount, std::int32_t(shortForm.size()));
      EXPECT_EQ(buffer, shortForm + u"\0"s);
      EXPECT_GT(longCount, 0);
      EXPECT_EQ(BufferToText(longBuffer), folder);
    } else {
      EXPECT_EQ(shortCount, 0);
      EXPECT_EQ(buffer, std::u16string(260, u'\0'));
      EXPECT_EQ(longCount, 0);
      EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_UNICODE_TRANSLATION));
      EXPECT_EQ(longBuffer, std::u16string(260, u'\0'));
    }

    // The look-alikes are where they were, as they were.
    if (!lookAlike.empty()) {
      EXPECT_EQ(GetExistingPath(found_ + u"\\" + lookAlike, true), found_ + u"\\" + lookAlike);
      EXPECT_EQ(GetExistingPath(absent_ + u"\\" + lookAlike, true),
                absent_ + u"\\" + lookAlike + u"\\");
    }
  }
  EXPECT_GE(lacked, 4) << "too few names beyond this code page to show anything";
  // The look-alikes of this code page, for the record.
  std::string record;
  for (const checks::NameBeyond& n : checks::kNamesBeyond)
    record += " " + Printable(n.name) + "->" + Printable(checks::ThroughCodePage(n.name));
  std::printf("code page %u:%s\n", GetACP(), record.c_str());
}

// A reason given by a failing step of the platform reaches the caller as it was.
TEST_F(RealFileSystem, TheReasonOfTheFailedStepReachesTheCaller) {
  using platform::Fault;
  using platform::FaultKind;
  const struct {
    const char* what;
    std::u16string in;
    Fault fault;
  } cases[] = {
      {"short name", plain_, {"GetShortPathNameW", 0, FaultKind::Fail, ERROR_SHARING_VIOLATION}},
      {"long name", plain_, {"GetLongPathNameW", 0, FaultKind::Fail, ERROR_ACCESS_DENIED}},
      {"short name beyond the code page", found_ + u"\\\uCE74\uD398",
       {"GetShortPathNameW", 0, FaultKind::Fail, ERROR_SHARING_VIOLATION}},
      {"drive mask", u"C:", {"GetLogicalDrives", 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    platform::RecordingOs os(platform::RealOs());
    os.AddFault(c.fault);
    platform::ScopedOs use(os);
    EXPECT_EQ(GetExistingPath(c.in, true), u"");
    EXPECT_EQ(GetLastError(), c.fault.code);
  }
  platform::RecordingOs os(platform::RealOs());
  os.AddFault({"PathIsDirectoryW", 0, FaultKind::Fail, ERROR_SHARING_VIOLATION});
  platform::ScopedOs use(os);
  EXPECT_EQ(IsFolder(root_ + u"\\missing"), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
}

}  // namespace
}  // namespace WIN32API_Library
