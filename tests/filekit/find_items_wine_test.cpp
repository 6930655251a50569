// The find emulation's route to the system's own search, on the real file
// system (Windows builds, run under Wine). The files are made through the wide
// calls, so the ANSI conversions under test play no part in setting them up.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "WIN32API_Library/find_items.h"
#include "tests/support/printable.h"
#include "tests/support/windows_text.h"

namespace WIN32API_Library {
namespace {

using checks::Wide;
using checks::Printable;

// Z:\tmp\TavFind <pid>\ with a.txt, b.txt, c.log, a folder sub.txt and a
// katakana name when the ANSI code page can write it.
class SystemSearch : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string pid = std::to_string(GetCurrentProcessId());
    folder_ = u"Z:\\tmp\\TavFind " + std::u16string(pid.begin(), pid.end());
    ASSERT_TRUE(CreateDirectoryW(Wide(folder_), nullptr));
    files_ = {u"a.txt", u"b.txt", u"c.log"};
    const std::u16string katakana = u"\u30BD\u30D5\u30C8.txt";
    BOOL lossy = FALSE;
    WideCharToMultiByte(CP_ACP, 0, Wide(katakana), -1, nullptr, 0, nullptr, &lossy);
    if (!lossy) files_.push_back(katakana);
    for (const auto& f : files_) {
      HANDLE h =
          CreateFileW(Wide(folder_ + u"\\" + f), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
      ASSERT_NE(h, INVALID_HANDLE_VALUE);
      CloseHandle(h);
    }
    ASSERT_TRUE(CreateDirectoryW(Wide(folder_ + u"\\sub.txt"), nullptr));
  }
  static void TearDownTestSuite() {
    for (const auto& f : files_) DeleteFileW(Wide(folder_ + u"\\" + f));
    RemoveDirectoryW(Wide(folder_ + u"\\sub.txt"));
    RemoveDirectoryW(Wide(folder_));
  }

  // The names found for the pattern, sorted, with the attributes of each.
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
    EXPECT_NE(FindCloseItem(h), 0);
    std::sort(names.begin(), names.end());
    return names;
  }

  static inline std::u16string folder_;
  static inline std::vector<std::u16string> files_;
};

TEST_F(SystemSearch, ListsTheMatchingNamesOfAFolder) {
  std::vector<std::u16string> want = {u"a.txt", u"b.txt", u"sub.txt\\"};
  if (files_.size() == 4) want.push_back(u"\u30BD\u30D5\u30C8.txt");
  std::sort(want.begin(), want.end());
  for (const std::u16string& pattern : {folder_ + u"\\*.txt", folder_ + u"\\\\*.txt",
                                        u"Z:\\\\tmp\\\\" + folder_.substr(7) + u"\\*.txt"}) {
    SCOPED_TRACE(Printable(pattern));
    EXPECT_EQ(Found(pattern), want);
  }
}

TEST_F(SystemSearch, NoMatchGivesMinusOneAndLeavesTheRecord) {
  FindData d;
  d.cFileName[0] = u'#';
  EXPECT_EQ(FindFirstItem(folder_ + u"\\*.none", d), -1);
  EXPECT_EQ(FindFirstItem(folder_ + u"\\missing\\*", d), -1);
  EXPECT_EQ(d.cFileName[0], u'#');
  EXPECT_EQ(FindTable(), nullptr) << "the system's search keeps no table";
}

}  // namespace
}  // namespace WIN32API_Library
