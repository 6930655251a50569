// The find emulation's route to the system's own search, on the real file
// system (Windows builds, run under Wine with the code pages 932 and 949). The
// files are made through the wide calls; the search hands over and gives back
// real names, whatever the code page can spell, and leaves the system's
// reason when it finds nothing.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "WIN32API_Library/find_items.h"
#include "tests/support/name_kinds.h"
#include "tests/support/printable.h"
#include "tests/support/scratch_files.h"
#include "tests/support/windows_text.h"

namespace WIN32API_Library {
namespace {

using checks::Printable;
using checks::Wide;

// Z:\tmp\TavFind <pid>\ with a.txt, b.txt, c.log, a folder sub.txt, a
// katakana name, and <name>.txt for every kind of name a code page may lack,
// beside its look-alike where that is a file of this folder (cafe.txt).
class SystemSearch : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string pid = std::to_string(GetCurrentProcessId());
    folder_ = u"Z:\\tmp\\TavFind " + std::u16string(pid.begin(), pid.end());
    ASSERT_TRUE(checks::FreshFolder(folder_));
    files_ = {u"a.txt", u"b.txt", u"c.log", u"\u30BD\u30D5\u30C8.txt"};
    for (const checks::NameKind& kind : checks::NameKinds()) {
      files_.push_back(kind.name + u".txt");
      if (!kind.lookAlike.empty() && kind.lookAlike.find(u'\\') == std::u16string::npos) {
        files_.push_back(kind.lookAlike + u".txt");
      }
    }
    for (const auto& f : files_) {
      HANDLE h =
          CreateFileW(Wide(folder_ + u"\\" + f), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
      ASSERT_NE(h, INVALID_HANDLE_VALUE) << Printable(f);
      CloseHandle(h);
    }
    ASSERT_TRUE(CreateDirectoryW(Wide(folder_ + u"\\sub.txt"), nullptr));
  }
  static void TearDownTestSuite() {
    for (const auto& f : files_) DeleteFileW(Wide(folder_ + u"\\" + f));
    RemoveDirectoryW(Wide(folder_ + u"\\sub.txt"));
    RemoveDirectoryW(Wide(folder_));
  }

  // The names found for the pattern, sorted, a folder's with a "\" added.
  static std::vector<std::u16string> Found(const std::u16string& pattern) {
    std::vector<std::u16string> names;
    FindData d;
    const FindHandle h = FindFirstItem(pattern, d);
    if (h == -1) return names;
    EXPECT_FALSE(h >= 1 && h < 1000) << "a system handle, not a small table index";
    do {
      std::u16string name(d.cFileName);
      if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) name += u"\\";
      names.push_back(name);
    } while (FindNextItem(h, d) != 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_MORE_FILES)) << "the end of the names";
    EXPECT_NE(FindCloseItem(h), 0);
    std::sort(names.begin(), names.end());
    return names;
  }

  static inline std::u16string folder_;
  static inline std::vector<std::u16string> files_;
};

std::vector<std::u16string> Printed(const std::vector<std::u16string>& names) {
  std::vector<std::u16string> out;
  for (const auto& n : names) {
    const std::string p = Printable(n);
    out.emplace_back(p.begin(), p.end());
  }
  return out;
}

TEST_F(SystemSearch, ListsTheMatchingNamesOfAFolderUnderTheirRealNames) {
  std::vector<std::u16string> want = {u"sub.txt\\"};
  for (const auto& f : files_) {
    if (f.ends_with(u".txt")) want.push_back(f);
  }
  std::sort(want.begin(), want.end());
  for (const std::u16string& pattern : {folder_ + u"\\*.txt", folder_ + u"\\\\*.txt",
                                        u"Z:\\\\tmp\\\\" + folder_.substr(7) + u"\\*.txt"}) {
    SCOPED_TRACE(Printable(pattern));
    EXPECT_EQ(Printed(Found(pattern)), Printed(want));
  }
}

// A pattern with a name the code page cannot spell reaches the system as it
// is: it finds that name alone, never its look-alike.
TEST_F(SystemSearch, APatternOfAnyNameFindsThatNameAlone) {
  for (const checks::NameKind& kind : checks::NameKinds()) {
    SCOPED_TRACE(kind.what);
    EXPECT_EQ(Printed(Found(folder_ + u"\\" + kind.name + u".*")),
              Printed({kind.name + u".txt"}));
  }
}

// Nothing found: -1, the record as it was, and the system's reason: no name
// matches (2), or the folder is missing (3).
TEST_F(SystemSearch, NoMatchGivesMinusOneAndTheSystemsReason) {
  const struct {
    std::u16string pattern;
    DWORD reason;
  } kRows[] = {
      {folder_ + u"\\*.none", ERROR_FILE_NOT_FOUND},
      {folder_ + u"\\\uD0ED*.none", ERROR_FILE_NOT_FOUND},
      {folder_ + u"\\missing\\*", ERROR_PATH_NOT_FOUND},
      {folder_ + u"\\\U0001F3B5 missing\\*", ERROR_PATH_NOT_FOUND},
  };
  for (const auto& r : kRows) {
    SCOPED_TRACE(Printable(r.pattern));
    FindData d;
    d.cFileName[0] = u'#';
    SetLastError(0);
    EXPECT_EQ(FindFirstItem(r.pattern, d), -1);
    EXPECT_EQ(GetLastError(), r.reason);
    EXPECT_EQ(d.cFileName[0], u'#');
  }
  EXPECT_FALSE(FindTable().has_value()) << "the system's search keeps no table";
}

}  // namespace
}  // namespace WIN32API_Library
