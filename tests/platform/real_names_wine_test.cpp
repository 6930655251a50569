// Library procedures on real files under names the system code page may not
// spell (Windows builds, run under Wine with the code page 932 and again with
// 949): Hangul, a kanji the Korean code page lacks, accented Latin, the yen
// and won signs, an emoji. Each real name sits beside the look-alike that a
// substituting conversion would turn it into ("cafe-s" for "café-ß", the
// folder "a" holding "b" for "a¥b"): the procedures answer for the real name,
// and the look-alikes stay exactly as they were. Where the contract is about
// the code page's bytes, a text it cannot spell is refused with
// ERROR_NO_UNICODE_TRANSLATION.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "WIN32API_Library/date_conversion.h"
#include "WIN32API_Library/existing_path.h"
#include "WIN32API_Library/file_times.h"
#include "WIN32API_Library/find_items.h"
#include "WIN32API_Library/folder_creation.h"
#include "WIN32API_Library/name_filters.h"
#include "WIN32API_Library/settings_files.h"
#include "WIN32API_Library/system_probes.h"
#include "tests/support/printable.h"
#include "tests/support/scratch_files.h"
#include "tests/support/windows_text.h"

namespace WIN32API_Library {
namespace {

using checks::CodePageSpells;
using checks::Contents;
using checks::Printable;
using checks::RemoveTree;
using checks::TempFolder;
using checks::Wide;
using checks::Widen;

const FILETIME kOld{0x12345600, 0x01C07368};  // early 2001

// An entry below `root`, described by its attributes, size, last-write time
// and, for a file, its contents; a folder's entries follow it.
using Snapshot = std::map<std::u16string, std::string>;
void Collect(const std::u16string& root, const std::u16string& below, Snapshot& out) {
  WIN32_FIND_DATAW d;
  HANDLE h = FindFirstFileW(Wide(root + below), &d);
  if (h == INVALID_HANDLE_VALUE) return;
  FindClose(h);
  const bool folder = (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  out[below] = std::to_string(d.dwFileAttributes) + " " + std::to_string(d.nFileSizeLow) + " " +
               std::to_string(d.ftLastWriteTime.dwHighDateTime) + ":" +
               std::to_string(d.ftLastWriteTime.dwLowDateTime) + " " +
               (folder ? "" : Contents(root + below));
  if (!folder) return;
  h = FindFirstFileW(Wide(root + below + u"\\*"), &d);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    const std::u16string name = reinterpret_cast<const char16_t*>(d.cFileName);
    if (name != u"." && name != u"..") Collect(root, below + u"\\" + name, out);
  } while (FindNextFileW(h, &d));
  FindClose(h);
}

std::string Shown(const std::u16string& text) { return Printable(text); }
std::string Number(std::int64_t n) { return std::to_string(n); }

std::string Described(const std::function<std::string()>& call) {
  try {
    return call();
  } catch (const Error& e) {
    return "Error " + std::to_string(e.number());
  }
}

// The names a search delivers, sorted.
std::string Delivered(const std::u16string& pattern) {
  FindData d;
  const FindHandle h = FindFirstItem(pattern, d);
  if (h == -1) return "(nothing)";
  std::set<std::u16string> names;
  do {
    names.insert(reinterpret_cast<const char16_t*>(d.cFileName));
  } while (FindNextItem(h, d) != 0);
  (void)FindCloseItem(h);
  std::string out;
  for (const auto& n : names) out += Printable(n) + " ";
  return out;
}

const std::u16string kHangul = u"\uD0ED\uD50C\uB808\uC774\uC5B4";  // 탭플레이어
const std::u16string kKokuji = u"\u8FBC\u307F";                    // 込み: Korean lacks it
const std::u16string kLatin = u"caf\u00E9-\u00DF";
const std::u16string kYen = u"a\u00A5b";
const std::u16string kWon = u"a\u20A9b";
const std::u16string kEmoji = u"note-\U0001F3B5.txt";
const std::u16string kAccentedIni = u"\u00E9t\u00E9.ini";

class RealNames : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = TempFolder() + u"TavNames " + Widen(std::to_string(GetCurrentProcessId()));
    ASSERT_TRUE(checks::FreshFolder(folder));
    // The look-alikes.
    CreateFolder(u"\\cafe-s");
    MakeFile(u"\\cafe-s\\x.dat", "look-alike of the accented folder");
    CreateFolder(u"\\a");
    MakeFile(u"\\a\\b", "look-alike of a-yen-b and a-won-b");
    MakeFile(u"\\ete.ini", "[s]\r\nk=look-alike\r\n");
    MakeFile(u"\\cafe.dat", "look-alike");
    lookAlikes = Now();
    // The real names.
    for (const std::u16string& name : {kLatin, kHangul, kKokuji}) CreateFolder(u"\\" + name);
    MakeFile(u"\\" + kLatin + u"\\" + kEmoji, "emoji");
    MakeFile(u"\\" + kHangul + u"\\x.dat", "hangul");
    MakeFile(u"\\" + kYen, "yen");
    MakeFile(u"\\" + kWon, "won");
    MakeFile(u"\\" + kAccentedIni, "[s]\r\nk=real\r\n");
    const std::u16string probe = Widen(TAV_PROBE_LIBRARY);
    ASSERT_TRUE(CopyFileW(Wide(probe), Wide(folder + u"\\" + kHangul + u"\\probe.dll"), FALSE));
  }
  void TearDown() override { RemoveTree(folder); }

  void CreateFolder(const std::u16string& name) {
    ASSERT_TRUE(CreateDirectoryW(Wide(folder + name), nullptr)) << Printable(name);
  }
  void MakeFile(const std::u16string& name, const std::string& contents) {
    HANDLE h = CreateFileW(Wide(folder + name), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << Printable(name);
    DWORD n = 0;
    WriteFile(h, contents.data(), DWORD(contents.size()), &n, nullptr);
    SetFileTime(h, &kOld, &kOld, &kOld);
    CloseHandle(h);
  }

  // The look-alikes as they stand now.
  Snapshot Now() const {
    Snapshot s;
    for (const char16_t* name : {u"\\cafe-s", u"\\a", u"\\ete.ini", u"\\cafe.dat"}) {
      Collect(folder, name, s);
    }
    return s;
  }

  std::u16string folder;
  Snapshot lookAlikes;
};

TEST_F(RealNames, AreFoundMadeReadAndWrittenUnderTheirOwnSpelling) {
  const std::u16string f = folder;
  const std::u16string inHangul = f + u"\\" + kHangul + u"\\x.dat";
  const double oldDate = FileTimeToLocalDate({kOld.dwLowDateTime, kOld.dwHighDateTime});
  struct Case {
    const char* procedure;
    std::function<std::string()> call;
    std::string want;
  };
  const Case cases[] = {
      {"GetExistingPath, a file in a folder named in Hangul",
       [&] { return Shown(GetExistingPath(inHangul, true)); }, Shown(inHangul)},
      {"GetExistingPath, accented Latin, a folder",
       [&] { return Shown(GetExistingPath(f + u"\\" + kLatin, true)); },
       Shown(f + u"\\" + kLatin + u"\\")},
      {"GetExistingPath, a kanji the Korean code page lacks",
       [&] { return Shown(GetExistingPath(f + u"\\" + kKokuji, false)); },
       Shown(f + u"\\" + kKokuji)},
      {"GetExistingPath, yen sign", [&] { return Shown(GetExistingPath(f + u"\\" + kYen, true)); },
       Shown(f + u"\\" + kYen)},
      {"GetExistingPath, won sign",
       [&] { return Shown(GetExistingPath(f + u"\\" + kWon, false)); }, Shown(f + u"\\" + kWon)},
      {"GetExistingPath, emoji",
       [&] { return Shown(GetExistingPath(f + u"\\" + kLatin + u"\\" + kEmoji, false)); },
       Shown(f + u"\\" + kLatin + u"\\" + kEmoji)},
      {"GetLongPath of the short name",
       [&] { return Shown(GetLongPath(GetShortPath(f + u"\\" + kYen))); },
       Shown(f + u"\\" + kYen)},
      {"IsFolder", [&] { return Number(IsFolder(f + u"\\" + kHangul)); }, "16"},
      {"MakeFolder",
       [&] { return Shown(WIN32API_Library::MakeFolder(f + u"\\" + kLatin + u"\\new-" + kHangul)); },
       Shown(f + u"\\" + kLatin + u"\\new-" + kHangul + u"\\")},
      {"GetFileDate", [&] { return std::to_string(GetFileDate(inHangul)); },
       std::to_string(oldDate)},
      {"GetFileTimeDate",
       [&] {
         double date = 0;
         GetFileTimeDate(f + u"\\" + kWon, date, LastWriteTimeFlag);
         return std::to_string(date);
       },
       std::to_string(oldDate)},
      {"SetFileTimeDate",
       [&] {
         const std::int32_t set = SetFileTimeDate(f + u"\\" + kWon, 40000.5, LastWriteTimeFlag);
         return Number(set) + " " + std::to_string(GetFileDate(f + u"\\" + kWon));
       },
       "1 " + std::to_string(40000.5)},
      {"OpenFileOrFolder, a folder",
       [&] {
         const std::intptr_t h = OpenFileOrFolder(f + u"\\" + kLatin, GENERIC_READ, 7, 0,
                                                  OPEN_EXISTING, 0, 0);
         if (h != -1) CloseHandle(reinterpret_cast<HANDLE>(h));
         return std::string(h == -1 ? "not opened" : "opened");
       },
       "opened"},
      {"WriteIniValue and ReadIniValue, a file named in accented Latin",
       [&] {
         const std::int32_t written =
             WriteIniValue(f + u"\\" + kAccentedIni, u"s", u"k2", Value(u"new"));
         const auto read = ReadIniValue(f + u"\\" + kAccentedIni, u"s", u"k", Value(u""), false);
         return Number(written) + " " + Shown(std::get<std::u16string>(read)) + " " +
                Contents(f + u"\\" + kAccentedIni);
       },
       "1 " + Shown(u"real") + " [s]\r\nk=real\r\nk2=new\r\n"},
      {"DllHasRoutine, a library in a folder named in Hangul",
       [&] { return Number(DllHasRoutine(f + u"\\" + kHangul + u"\\probe.dll", u"Probe")); }, "1"},
      {"FindFirstItem", [&] { return Delivered(f + u"\\" + kLatin + u"\\*.txt"); },
       Printable(kEmoji) + " "},
      {"MatchNameFilter", [&] { return Number(MatchNameFilter(kHangul + u".txt", u"\uD0ED*", u"")); },
       "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.procedure);
    EXPECT_EQ(Described(c.call), c.want);
    EXPECT_EQ(Now(), lookAlikes) << "the look-alikes stay as they were";
  }
}

// The kind of a folder named beyond the code page: a folder on a fixed drive.
// Apart from the table above, since its drive query cannot run in the 32-bit
// run under qemu (tests/CMakeLists.txt).
TEST_F(RealNames, KindOfAFolderOfAnyName) {
  for (const std::u16string& name : {kKokuji, kHangul, kLatin}) {
    SCOPED_TRACE(Printable(name));
    EXPECT_EQ(GetPathKind(folder + u"\\" + name), -1);
  }
  EXPECT_EQ(Now(), lookAlikes) << "the look-alikes stay as they were";
}

// Where the contract is about the code page's bytes, a text it cannot spell is
// refused (nothing written, nothing loaded) and the reason says so; a text it
// spells is handled as ever.
TEST_F(RealNames, AreRefusedWhereTheContractIsAboutTheCodePagesBytes) {
  const std::u16string f = folder;
  const std::u16string plainIni = f + u"\\plain.ini";
  const std::u16string inHangul = f + u"\\" + kHangul + u"\\x.dat";
  struct Case {
    const char* procedure;
    std::u16string text;  // refused exactly when the code page cannot spell it
    std::function<std::string()> call;
    std::string refused;
  };
  const Case cases[] = {
      {"ShortPathName, a yen sign", f + u"\\" + kYen,
       [&] {
         std::u16string buffer;
         return Number(ShortPathName(f + u"\\" + kYen, buffer, 260));
       },
       "0"},
      {"LongPathName, Hangul", inHangul,
       [&] {
         std::u16string buffer;
         return Number(LongPathName(inHangul, buffer, 260));
       },
       "0"},
      {"WriteIniValue, a value holding an emoji", u"\U0001F3B5",
       [&] { return Number(WriteIniValue(plainIni, u"s", u"k", Value(u"\U0001F3B5"))); }, "0"},
      {"WriteIniValue, a section in Hangul", kHangul,
       [&] { return Number(WriteIniValue(plainIni, kHangul, u"k", Value(u"v"))); }, "0"},
      {"WriteIniValue, a key with a kanji the Korean code page lacks", kKokuji,
       [&] { return Number(WriteIniValue(plainIni, u"s", kKokuji, Value(u"v"))); }, "0"},
      {"ReadIniValue, a key in accented Latin", u"k\u00E9",
       [&] {
         return Shown(std::get<std::u16string>(
             ReadIniValue(f + u"\\" + kAccentedIni, u"s", u"k\u00E9", Value(u"dflt"), false)));
       },
       Shown(u"dflt")},
      {"DllHasRoutine, a routine name in accented Latin", u"Pr\u00F6be",
       [&] { return Number(DllHasRoutine(f + u"\\" + kHangul + u"\\probe.dll", u"Pr\u00F6be")); },
       "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.procedure);
    const bool spelled = CodePageSpells(c.text);
    SetLastError(183);
    const std::string got = Described(c.call);
    const DWORD reason = GetLastError();
    if (spelled) {
      EXPECT_NE(got, c.refused) << "the code page spells it";
    } else {
      EXPECT_EQ(got, c.refused);
      EXPECT_EQ(reason, DWORD(ERROR_NO_UNICODE_TRANSLATION));
    }
    EXPECT_EQ(Now(), lookAlikes);
  }
  // The emoji and the yen sign are in neither code page: those cases ran as refusals.
  EXPECT_FALSE(CodePageSpells(u"\U0001F3B5"));
  EXPECT_FALSE(CodePageSpells(kYen));
  EXPECT_EQ(GetFileAttributesW(Wide(plainIni)) != INVALID_FILE_ATTRIBUTES,
            CodePageSpells(kHangul) || CodePageSpells(kKokuji))
      << "the settings file is made only by a write the code page spells";
}

}  // namespace
}  // namespace WIN32API_Library
