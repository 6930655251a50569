// Library procedures on real files (Windows builds, run under Wine with the
// code page 932 and again with 949), each given a name that the code page
// cannot spell beside the look-alike that a substituting conversion turns it
// into ("cafe" for "café", "a\b" for "a¥b"): the answer is the one for a
// missing path or a failed call, the look-alike is never returned and stays
// as it was (contents and times), and nothing is made under another name.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "WIN32API_Library/existing_path.h"
#include "WIN32API_Library/file_times.h"
#include "WIN32API_Library/find_items.h"
#include "WIN32API_Library/folder_creation.h"
#include "WIN32API_Library/name_filters.h"
#include "WIN32API_Library/settings_files.h"
#include "WIN32API_Library/system_probes.h"
#include "tests/support/printable.h"
#include "tests/support/windows_text.h"

namespace WIN32API_Library {
namespace {

using checks::Printable;
using checks::Wide;
using checks::Widen;

std::u16string TempFolder() {
  wchar_t temp[MAX_PATH];
  const DWORD n = GetTempPathW(MAX_PATH, temp);
  return std::u16string(reinterpret_cast<const char16_t*>(temp), n);
}

// Reads at most 4096 bytes in one ReadFile call, which is enough for the fixture's short files.
// Sharing read and write lets the file be read even if another handle has it open for writing. A
// file that cannot be opened is recorded as "(cannot open)" instead of failing the snapshot.
std::string Contents(const std::u16string& file) {
  HANDLE h = CreateFileW(Wide(file), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "(cannot open)";
  std::string out(4096, '\0');
  DWORD n = 0;
  ReadFile(h, out.data(), DWORD(out.size()), &n, nullptr);
  CloseHandle(h);
  // Shrinks the buffer to the bytes actually read, so a read that fails or gets nothing leaves an
  // empty string.
  out.resize(n);
  return out;
}

// Everything under `root`: each entry's name below it, with its attributes,
// size, last-write time and, for a file, its contents.
using Snapshot = std::map<std::u16string, std::string>;
// Walks the tree recursively. Each key is the path below `root` with a leading backslash; for
// example, root\list\plain.txt becomes "\list\plain.txt" with size 5 and contents "plain".
// Comparing two snapshots therefore shows any entry added, removed, or changed in attributes, low
// size word, last-write time or contents.
void Collect(const std::u16string& root, const std::u16string& below, Snapshot& out) {
  WIN32_FIND_DATAW d;
  HANDLE h = FindFirstFileW(Wide(root + below + u"\\*"), &d);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    const std::u16string name = reinterpret_cast<const char16_t*>(d.cFileName);
    // Skipping the self and parent entries keeps the recursion from looping on itself or climbing
    // out of `root`.
    if (name == u"." || name == u"..") continue;
    const std::u16string path = below + u"\\" + name;
    const bool folder = (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    out[path] = std::to_string(d.dwFileAttributes) + " " + std::to_string(d.nFileSizeLow) + " " +
                std::to_string(d.ftLastWriteTime.dwHighDateTime) + ":" +
                std::to_string(d.ftLastWriteTime.dwLowDateTime) + " " +
                (folder ? "" : Contents(root + path));
    // The folder's own line is recorded before its contents, so a changed time on the folder shows
    // as well as changes inside it.
    if (folder) Collect(root, path, out);
  } while (FindNextFileW(h, &d));
  FindClose(h);
}

// Removes files first, then emptied subfolders, then the folder itself. Clearing the attributes
// first lets a read-only file be deleted. When the folder does not exist, the search and the final
// RemoveDirectoryW simply fail, which is what SetUp relies on.
void RemoveTree(const std::u16string& folder) {
  WIN32_FIND_DATAW d;
  HANDLE h = FindFirstFileW(Wide(folder + u"\\*"), &d);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      const std::u16string name = reinterpret_cast<const char16_t*>(d.cFileName);
      if (name == u"." || name == u"..") continue;
      const std::u16string path = folder + u"\\" + name;
      if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path);
      } else {
        SetFileAttributesW(Wide(path), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(Wide(path));
      }
    } while (FindNextFileW(h, &d));
    FindClose(h);
  }
  RemoveDirectoryW(Wide(folder));
}

// Each answer is turned into a string so that every case, whatever type the procedure returns,
// compares as text.
std::string Shown(const std::u16string& text) { return Printable(text); }
std::string Number(std::int64_t n) { return std::to_string(n); }

// An Error raised by the library becomes "Error" followed by its number. This lets a case that
// expects a raised error, such as "Error 53", compare like any other answer.
std::string Described(const std::function<std::string()>& call) {
  try {
    return call();
  } catch (const Error& e) {
    return "Error " + std::to_string(e.number());
  }
}

// The names a search delivers, from the first to the last.
std::string Delivered(const std::u16string& pattern) {
  // The names go into a std::set, so the result is ordered by code unit value, not by the order
  // the search gave them. "(nothing)" marks a failed first search.
  FindData d;
  const FindHandle h = FindFirstItem(pattern, d);
  if (h == -1) return "(nothing)";
  std::set<std::u16string> names;
  do {
    names.insert(reinterpret_cast<const char16_t*>(d.cFileName));
  } while (FindNextItem(h, d) != 0);
  FindCloseItem(h);
  std::string out;
  for (const auto& n : names) out += Printable(n) + " ";
  return out;
}

// The look-alikes, an old last-write time on each file so that any change
// shows, and beside them a folder of files under names of every kind.
class LookAlikes : public ::testing::Test {
 protected:
  // The process id in the name keeps runs under the two code pages apart. RemoveTree first clears
  // anything left by an aborted run, so CreateDirectoryW can expect a fresh folder.
  void SetUp() override {
    folder = TempFolder() + u"TavLookAlike " + Widen(std::to_string(GetCurrentProcessId()));
    RemoveTree(folder);
    ASSERT_TRUE(CreateDirectoryW(Wide(folder), nullptr));
    for (const char16_t* sub : {u"\\a", u"\\cafe", u"\\list"}) {
      ASSERT_TRUE(CreateDirectoryW(Wide(folder + sub), nullptr));
    }
    MakeFile(u"\\cafe-s", "look-alike of caf\xC3\xA9-\xC3\x9F");
    MakeFile(u"\\a\\b", "look-alike of a-yen-b");
    // Section s with k=old; the settings cases check that this value is read back and never
    // rewritten.
    MakeFile(u"\\ete.ini", "[s]\r\nk=old\r\n");
    MakeFile(u"\\cafe.dat", "look-alike of caf\xC3\xAB.dat");
    MakeFile(u"\\list\\\uD0EDx.txt", "tab");
    MakeFile(u"\\list\\na\u00EFve.txt", "naive");
    MakeFile(u"\\list\\plain.txt", "plain");
    // A real name beside its look-alike: the system's ANSI answer for its
    // short name spells the look-alike.
    MakeFile(u"\\list\\caf\u00E9.dat", "real");
    MakeFile(u"\\list\\cafe.dat", "look-alike of caf\xC3\xA9.dat");
    wchar_t shortForm[MAX_PATH];
    const std::u16string real = folder + u"\\list\\caf\u00E9.dat";
    const DWORD n = GetShortPathNameW(Wide(real), shortForm, MAX_PATH);
    // On success, n is the length without the terminator, so it must be positive and below the
    // buffer's size before it can be used as a count.
    ASSERT_TRUE(n > 0 && n < MAX_PATH);
    shortOfReal.assign(reinterpret_cast<const char16_t*>(shortForm), n);
  }
  void TearDown() override { RemoveTree(folder); }

  // CREATE_NEW fails on an existing name, so two fixture names that land on one file fail the
  // assertion instead of silently overwriting.
  void MakeFile(const std::u16string& name, const std::string& contents) {
    HANDLE h = CreateFileW(Wide(folder + name), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << Printable(name);
    DWORD n = 0;
    WriteFile(h, contents.data(), DWORD(contents.size()), &n, nullptr);
    // All three times are set to the same old value, so any access that writes to the file shows
    // up as a new last-write time in the snapshot.
    const FILETIME old{0x12345600, 0x01C07368};  // early 2001
    SetFileTime(h, &old, &old, &old);
    CloseHandle(h);
  }

  // Takes the whole tree under `folder`; the first test compares one of these after every case.
  Snapshot Now() const {
    Snapshot s;
    Collect(folder, u"", s);
    return s;
  }

  std::u16string folder, shortOfReal;
};

TEST_F(LookAlikes, UnspellableNamesGetTheAnswerForAMissingPathAndTouchNothing) {
  const std::u16string f = folder;
  // This name cannot be spelled by the code page; its look-alike cafe.dat sits beside it in the
  // same folder.
  const std::u16string dat = f + u"\\caf\u00EB.dat";
  struct Case {
    const char* procedure;
    std::function<std::string()> call;
    std::string want;
  };
  const Case cases[] = {
      {"GetExistingPath, e acute and sharp s",
       [&] { return Shown(GetExistingPath(f + u"\\caf\u00E9-\u00DF", false)); }, Shown(u"")},
      {"GetExistingPath, yen sign",
       [&] { return Shown(GetExistingPath(f + u"\\a\u00A5b", true)); }, Shown(u"")},
      {"GetExistingPath, won sign",
       [&] { return Shown(GetExistingPath(f + u"\\a\u20A9b", false)); }, Shown(u"")},
      {"GetExistingPath, the short name of a name the code page cannot spell",
       [&] { return Shown(GetExistingPath(shortOfReal, false)); }, Shown(u"")},
      {"GetLongPath of that short name", [&] { return Shown(GetLongPath(shortOfReal)); },
       Shown(u"")},
      {"LongPathName of that short name",
       [&] {
         std::u16string buffer;
         return Number(LongPathName(shortOfReal, buffer, 260));
       },
       "0"},
      {"GetShortPath", [&] { return Shown(GetShortPath(dat)); }, Shown(u"")},
      {"GetLongPath", [&] { return Shown(GetLongPath(dat)); }, Shown(u"")},
      {"ShortPathName",
       [&] {
         std::u16string buffer;
         return Number(ShortPathName(dat, buffer, 260));
       },
       "0"},
      {"IsFolder", [&] { return Number(IsFolder(f + u"\\caf\u00E9")); }, "0"},
      {"MakeFolder", [&] { return Shown(MakeFolder(f + u"\\caf\u00E9")); }, Shown(u"")},
      {"MakeFolder, below a new folder",
       [&] { return Shown(MakeFolder(f + u"\\new\\caf\u00E9")); }, Shown(u"")},
      {"GetPathKind", [&] { return Number(GetPathKind(f + u"\\caf\u00E9")); }, "0"},
      {"WriteIniValue, file name",
       [&] { return Number(WriteIniValue(f + u"\\\u00E9t\u00E9.ini", u"s", u"k", Value(u"new"))); },
       "0"},
      {"WriteIniValue, value",
       [&] {
         // The value holds an accented letter and a character outside the basic plane, and neither
         // can be written under these code pages.
         return Number(WriteIniValue(f + u"\\ete.ini", u"s", u"k", Value(u"caf\u00E9 \U0001F3B5")));
       },
       "0"},
      {"WriteIniValue, section",
       [&] { return Number(WriteIniValue(f + u"\\ete.ini", u"s\u00E9", u"k", Value(u"new"))); },
       "0"},
      {"WriteIniValue, key",
       [&] { return Number(WriteIniValue(f + u"\\ete.ini", u"s", u"k\u00E9", Value(u"new"))); },
       "0"},
      {"ReadIniValue, file name",
       [&] {
         return Shown(std::get<std::u16string>(
             ReadIniValue(f + u"\\\u00E9t\u00E9.ini", u"s", u"k", Value(u"dflt"), false)));
       },
       Shown(u"dflt")},
      {"ReadIniValue, file name, as number",
       [&] {
         return Number(std::get<std::int32_t>(
             ReadIniValue(f + u"\\\u00E9t\u00E9.ini", u"s", u"k", Value(7), true)));
       },
       "7"},
      {"ReadIniValue, an unspellable default of a key that is there",
       [&] {
         // The key is present, so the file's value "old" is the answer, and the unspellable
         // default is never used.
         return Shown(std::get<std::u16string>(
             ReadIniValue(f + u"\\ete.ini", u"s", u"k", Value(u"d\u00E9faut"), false)));
       },
       Shown(u"old")},
      {"ReadIniValue, an unspellable default of a missing key",
       [&] {
         // For a missing key the default comes back unchanged, surrogate pair included.
         return Shown(std::get<std::u16string>(ReadIniValue(
             f + u"\\ete.ini", u"s", u"missing", Value(u"d\u00E9faut \U0001F3B5"), false)));
       },
       Shown(u"d\u00E9faut \U0001F3B5")},
      {"GetFileDate", [&] { return std::to_string(GetFileDate(dat)); }, "Error 53"},
      {"GetFileTimeDate",
       [&] {
         // Starting at 1.5 shows whether the call left the variable alone: any write would change
         // the printed value.
         double date = 1.5;
         GetFileTimeDate(dat, date, LastWriteTimeFlag);
         return std::to_string(date);
       },
       std::to_string(1.5)},
      {"SetFileTimeDate", [&] { return Number(SetFileTimeDate(dat, 40000.5, 7)); }, "Error 53"},
      {"OpenFileOrFolder",
       [&] {
         const std::intptr_t h =
             OpenFileOrFolder(dat, GENERIC_READ | GENERIC_WRITE, 0, 0, OPEN_EXISTING, 0, 0);
         if (h != -1) CloseHandle(reinterpret_cast<HANDLE>(h));
         return Number(h);
       },
       "-1"},
      {"OpenFileOrFolder, a folder",
       [&] {
         const std::intptr_t h =
             OpenFileOrFolder(f + u"\\caf\u00E9", GENERIC_READ, 0, 0, OPEN_EXISTING, 0, 0);
         if (h != -1) CloseHandle(reinterpret_cast<HANDLE>(h));
         return Number(h);
       },
       "-1"},
      {"DllHasRoutine", [&] { return Number(DllHasRoutine(u"kern\u00EBl32.dll", u"GetACP")); },
       "0"},
      {"FindFirstItem, no such name", [&] { return Delivered(f + u"\\\uD0ED*"); }, "(nothing)"},
      {"MatchNameFilter", [&] { return Number(MatchNameFilter(u"abc.txt", u"\uD0ED*", u"")); },
       "0"},
      {"MatchNameFilter, a look-alike pattern",
       [&] { return Number(MatchNameFilter(u"caf\u00E9", u"cafe", u"")); }, "0"},
  };
  const Snapshot before = Now();
  // Twelve entries: the folders a, cafe and list, plus nine files.
  ASSERT_EQ(before.size(), 12u) << "the fixture's folders and files";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.procedure);
    EXPECT_EQ(Described(c.call), c.want);
    // Comparing after every case pins a change on the case that made it, named by the scoped
    // trace.
    EXPECT_EQ(Now(), before) << "nothing made, written or changed";
  }
}

// Names the code page can spell still work, and where the library uses the
// wide calls, names it cannot spell work too.
TEST_F(LookAlikes, RealNamesAreFoundUnderTheirOwnSpelling) {
  const bool korean = GetACP() == 949;  // spells Hangul; 932 does not
  const std::u16string tab = folder + u"\\list\\\uD0EDx.txt";
  EXPECT_EQ(Shown(GetExistingPath(folder + u"\\cafe-s", false)), Shown(folder + u"\\cafe-s"));
  EXPECT_EQ(Shown(GetExistingPath(folder + u"\\a\\b", false)), Shown(folder + u"\\a\\b"));
  // Under 949 the Hangul name is found as it is; under 932 the answer is empty, the same as for a
  // missing path.
  EXPECT_EQ(Shown(GetExistingPath(tab, false)), Shown(korean ? tab : u""));
  // The folder this makes is outside the first test's snapshot, and TearDown removes it with the
  // rest.
  EXPECT_EQ(Shown(MakeFolder(folder + u"\\made")), Shown(folder + u"\\made\\"));

  // The system's search takes the caller's pattern and gives the real names.
  EXPECT_EQ(Delivered(folder + u"\\list\\\uD0ED*"), Printable(u"\uD0EDx.txt") + " ");
  EXPECT_EQ(Delivered(folder + u"\\list\\na\u00EF*"), Printable(u"na\u00EFve.txt") + " ");
  // Sorted by code unit: 'e' (0x65) comes before 'é' (0xE9), so "cafe.dat" is listed first.
  EXPECT_EQ(Delivered(folder + u"\\list\\caf*"),
            Printable(u"cafe.dat") + " " + Printable(u"caf\u00E9.dat") + " ");
  // "naïve" and "plain" sort by their first letters, and the Hangul syllable U+D0ED sorts last.
  // The .dat files do not match the pattern.
  EXPECT_EQ(Delivered(folder + u"\\list\\*.txt"),
            Printable(u"na\u00EFve.txt") + " " + Printable(u"plain.txt") + " " +
                Printable(u"\uD0EDx.txt") + " ");

  // The second argument holds several patterns separated by "; ", and the name matches the second
  // one.
  EXPECT_TRUE(MatchNameFilter(u"\uD0EDx.txt", u"*.doc; \uD0ED*", u""));
  // The name matches "*.txt" but also the third argument, which here ignores case across ".TXT",
  // and the answer is false.
  EXPECT_FALSE(MatchNameFilter(u"\uD0EDx.txt", u"*.txt", u"\uD0ED?.TXT"));
  // Case is ignored beyond ASCII too: É and é count as the same letter.
  EXPECT_TRUE(MatchNameFilter(u"caf\u00E9", u"CAF\u00C9", u"")) << "letter case ignored";
}

}  // namespace
}  // namespace WIN32API_Library
