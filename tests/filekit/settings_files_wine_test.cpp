// Settings files through the platform's real profile calls (Windows builds,
// run under Wine with the code pages 932 and 949): where each kind of file
// name lands, files of names the code page cannot spell, values read back, the
// read buffer's limit, defaults for what is missing, the texts the files'
// code page cannot spell refused, and the reason each failed write leaves.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "WIN32API_Library/settings_files.h"
#include "tests/support/name_kinds.h"
#include "tests/support/printable.h"
#include "tests/support/scratch_files.h"
#include "tests/support/windows_text.h"

namespace WIN32API_Library {
namespace {

using checks::Contents;
using checks::Printable;
using checks::TempFolder;
using checks::Wide;
using checks::Widen;
using Read = std::variant<std::int32_t, std::u16string>;

std::u16string ProgramFolder() {
  wchar_t module[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, module, MAX_PATH);
  std::u16string path(reinterpret_cast<const char16_t*>(module), n);
  return path.substr(0, path.find_last_of(u"\\/"));
}

// The value as the file holds it, read through the wide call.
std::u16string StoredValue(const std::u16string& file, const char16_t* section,
                           const char16_t* key) {
  wchar_t buffer[1024] = {};
  GetPrivateProfileStringW(reinterpret_cast<const wchar_t*>(section),
                           reinterpret_cast<const wchar_t*>(key), L"<missing>", buffer, 1024,
                           Wide(file));
  return reinterpret_cast<const char16_t*>(buffer);
}

std::size_t AnsiLength(const std::u16string& text) {
  return std::size_t(WideCharToMultiByte(CP_ACP, 0, Wide(text), int(text.size()), nullptr, 0,
                                         nullptr, nullptr));
}

class RealSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    tag = Widen(std::to_string(GetCurrentProcessId()));
    subfolder = ProgramFolder() + u"\\TavIni " + tag;
    ASSERT_TRUE(checks::FreshFolder(subfolder));
  }
  void TearDown() override {
    for (const auto& file : files) DeleteFileW(Wide(file));
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
      RemoveDirectoryW(Wide(*folder));
    }
    RemoveDirectoryW(Wide(subfolder));
  }
  // A file holding `contents`, replacing any of that name; deleted at the end.
  void MakeFile(const std::u16string& path, const std::string& contents) {
    ASSERT_TRUE(checks::WriteContents(path, contents)) << Printable(path);
    files.push_back(path);
  }
  // A file the test writes, by its name as passed and where it must land.
  struct Place {
    std::u16string name, landsAt;
  };
  std::vector<Place> Places() {
    const std::vector<Place> places = {
        {u"TavIni " + tag + u".ini", ProgramFolder() + u"\\TavIni " + tag + u".ini"},
        {u"TavIni " + tag + u"\\conf.ini", subfolder + u"\\conf.ini"},
        {u"\\TavIni " + tag + u" root.ini", ProgramFolder() + u"\\TavIni " + tag + u" root.ini"},
        {TempFolder() + u"TavIni " + tag + u".ini", TempFolder() + u"TavIni " + tag + u".ini"},
    };
    for (const auto& p : places) files.push_back(p.landsAt);
    return places;
  }

  std::u16string tag, subfolder;
  std::vector<std::u16string> files, folders;  // removed at the end, folders last
};

TEST_F(RealSettings, ValuesLandWhereTheNameSaysAndReadBack) {
  for (const Place& place : Places()) {
    SCOPED_TRACE(std::string(place.name.begin(), place.name.end()));
    EXPECT_NE(WriteIniValue(place.name, u"Main", u"Text", u"hello world"), 0);
    EXPECT_NE(WriteIniValue(place.name, u"Main", u"Number", -42), 0);
    EXPECT_NE(WriteIniValue(place.name, u"Main", u"Short", Value(std::int16_t(7))), 0);
    EXPECT_NE(WriteIniValue(place.name, u"Main", u"Flag", Value::Boolean(true)), 0);
    EXPECT_NE(WriteIniValue(place.name, u"Other", u"Text", u"ソフト"), 0);

    EXPECT_EQ(StoredValue(place.landsAt, u"Main", u"Text"), u"hello world");
    EXPECT_EQ(StoredValue(place.landsAt, u"Main", u"Number"), u"-42");
    EXPECT_EQ(StoredValue(place.landsAt, u"Other", u"Text"), u"ソフト");

    EXPECT_EQ(ReadIniValue(place.name, u"Main", u"Text", u"", false), Read(u"hello world"));
    EXPECT_EQ(ReadIniValue(place.name, u"Main", u"Number", 0, true), Read(-42));
    EXPECT_EQ(ReadIniValue(place.name, u"Main", u"Number", 0, false), Read(u"-42"));
    EXPECT_EQ(ReadIniValue(place.name, u"Main", u"Short", 0, true), Read(7));
    EXPECT_EQ(ReadIniValue(place.name, u"Main", u"Flag", 0, true), Read(-1));
    EXPECT_EQ(ReadIniValue(place.name, u"Other", u"Text", u"", false), Read(u"ソフト"));
  }
}

TEST_F(RealSettings, MissingFileSectionOrKeyGivesTheDefault) {
  const Place place = Places()[0];
  ASSERT_NE(WriteIniValue(place.name, u"Main", u"Key", u"12"), 0);
  const std::u16string missingFile = u"TavIni " + tag + u" missing.ini";
  const struct {
    std::u16string file, section, key;
  } cases[] = {
      {missingFile, u"Main", u"Key"},
      {place.name, u"Gone", u"Key"},
      {place.name, u"Main", u"Gone"},
      {u"", u"Main", u"Key"},  // the program's folder itself names no file
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file.begin(), c.file.end()) + " [" +
                 std::string(c.section.begin(), c.section.end()) + "] " +
                 std::string(c.key.begin(), c.key.end()));
    EXPECT_EQ(ReadIniValue(c.file, c.section, c.key, 99, true), Read(99));
    EXPECT_EQ(ReadIniValue(c.file, c.section, c.key, u"77", true), Read(77));
    EXPECT_EQ(ReadIniValue(c.file, c.section, c.key, u"fallback", false), Read(u"fallback"));
    EXPECT_EQ(ReadIniValue(c.file, c.section, c.key, 5, false), Read(u"5"));
  }
  EXPECT_FALSE(GetFileAttributesW(Wide(ProgramFolder() + u"\\" + missingFile)) !=
               INVALID_FILE_ATTRIBUTES);
}

TEST_F(RealSettings, AnEmptyFileNameWritesNothing) {
  SetLastError(0);
  EXPECT_EQ(WriteIniValue(u"", u"Main", u"Key", u"v"), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(ReadIniValue(u"", u"Main", u"Key", u"none", false), Read(u"none"));
}

// A file the platform cannot write: 0, with the platform's reason.
TEST_F(RealSettings, AWriteThePlatformRefusesLeavesItsReason) {
  const struct {
    const char* what;
    std::u16string file;
    DWORD reason;
  } kRows[] = {
      {"a file in a missing folder", subfolder + u"\\missing\\a.ini", ERROR_PATH_NOT_FOUND},
      {"a folder in a missing folder named in Hangul",
       subfolder + u"\\\uD0ED\\\U0001F3B5\\a.ini", ERROR_PATH_NOT_FOUND},
      {"a folder", subfolder, ERROR_ACCESS_DENIED},
  };
  for (const auto& r : kRows) {
    SCOPED_TRACE(r.what);
    SetLastError(0);
    EXPECT_EQ(WriteIniValue(r.file, u"Main", u"Key", u"v"), 0);
    EXPECT_EQ(GetLastError(), r.reason);
  }
}

// The read buffer holds 254 bytes of value in the ANSI code page: fewer
// characters where they take two bytes each.
TEST_F(RealSettings, ATextReadStopsAt254Bytes) {
  const Place place = Places()[0];
  const struct {
    const char* what;
    std::u16string value;
  } cases[] = {
      {"single-byte", std::u16string(300, u'x')},
      {"double-byte", std::u16string(200, u'\u3042')},
      {"double-byte after one single-byte", u"x" + std::u16string(200, u'\u3042')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(WriteIniValue(place.name, u"Long", u"Key", c.value), 0);
    ASSERT_EQ(StoredValue(place.landsAt, u"Long", u"Key").size(), c.value.size());
    const Read read = ReadIniValue(place.name, u"Long", u"Key", u"", false);
    ASSERT_TRUE(std::holds_alternative<std::u16string>(read));
    const std::u16string& text = std::get<std::u16string>(read);
    EXPECT_EQ(text, c.value.substr(0, text.size()));
    EXPECT_LE(AnsiLength(text), 254u);
    EXPECT_GE(AnsiLength(text), 253u);
    std::printf("%s: %zu characters, %zu bytes\n", c.what, text.size(), AnsiLength(text));
  }
}

// Files, and folders of files, named with every kind of name a code page may
// lack: written and read under their real names, under either code page;
// the look-alike file keeps what it held.
TEST_F(RealSettings, FilesOfAnyNameAreWrittenAndReadUnderTheirRealNames) {
  const std::string kOld = "[Main]\r\nText=old\r\n";
  for (const checks::NameKind& kind : checks::NameKinds()) {
    SCOPED_TRACE(kind.what);
    const std::u16string folder = subfolder + u"\\" + kind.name;
    ASSERT_TRUE(CreateDirectoryW(Wide(folder), nullptr));
    folders.push_back(folder);
    std::u16string lookAlike;
    if (!kind.lookAlike.empty()) {
      lookAlike = subfolder + u"\\" + kind.lookAlike + u".ini";
      const std::u16string parent = lookAlike.substr(0, lookAlike.find_last_of(u'\\'));
      if (CreateDirectoryW(Wide(parent), nullptr)) folders.push_back(parent);
      MakeFile(lookAlike, kOld);
    }
    const std::u16string named = subfolder + u"\\" + kind.name + u".ini";
    const std::u16string inFolder = folder + u"\\conf.ini";
    const std::u16string relative = u"TavIni " + tag + u"\\" + kind.name + u".ini";
    files.insert(files.end(), {named, inFolder});
    for (const std::u16string& file : {named, inFolder, relative}) {
      SCOPED_TRACE(Printable(file));
      EXPECT_EQ(WriteIniValue(file, u"Main", u"Text", u"new"), 1);
      EXPECT_EQ(ReadIniValue(file, u"Main", u"Text", u"", false), Read(u"new"));
    }
    EXPECT_EQ(StoredValue(named, u"Main", u"Text"), u"new");
    EXPECT_EQ(StoredValue(inFolder, u"Main", u"Text"), u"new");
    if (!lookAlike.empty()) {
      EXPECT_EQ(Contents(lookAlike), kOld) << "the look-alike " << Printable(lookAlike);
    }
  }
}

// Sections, keys and values are texts of the files' code page: one that the
// code page cannot spell is never written as a look-alike; the write gives 0
// with ERROR_NO_UNICODE_TRANSLATION and the file keeps what it held. What it
// can spell is written and read back as it is.
TEST_F(RealSettings, TextsTheCodePageCannotSpellAreRefused) {
  const UINT codePage = GetACP();
  ASSERT_TRUE(codePage == 932 || codePage == 949) << codePage;
  const struct {
    const char* what;
    std::u16string text;
    bool in932, in949;
  } kRows[] = {
      {"katakana", u"\u30BD\u30D5\u30C8", true, true},
      {"Hangul", u"\uD0ED\uD50C\uB808\uC774\uC5B4", false, true},
      {"a kanji 949 lacks", u"\u8FBC\u307F", true, false},
      {"accented Latin", u"caf\u00E9", false, false},
      {"the yen sign", u"a\u00A5b", false, false},
      {"the won sign", u"c\u20A9d", false, false},
      {"an emoji", u"\U0001F3B5", false, false},
  };
  const Place place = Places()[0];
  const std::string kOld = "[Main]\r\nKey=old\r\n";
  for (const auto& r : kRows) {
    const bool spelled = codePage == 932 ? r.in932 : r.in949;
    SCOPED_TRACE(testing::Message() << r.what << (spelled ? ", spelled" : ", not spelled")
                                    << " by code page " << codePage);
    const struct {
      std::u16string section, key, value;
    } kPlaces[] = {
        {r.text, u"Key", u"new"}, {u"Main", r.text, u"new"}, {u"Main", u"Key", r.text}};
    for (const auto& w : kPlaces) {
      MakeFile(place.landsAt, kOld);
      SetLastError(0);
      EXPECT_EQ(WriteIniValue(place.name, w.section, w.key, w.value), spelled ? 1 : 0);
      if (spelled) {
        EXPECT_EQ(ReadIniValue(place.name, w.section, w.key, u"", false), Read(w.value));
      } else {
        EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_UNICODE_TRANSLATION));
        EXPECT_EQ(Contents(place.landsAt), kOld);
      }
    }
  }
}

// A file that begins with a UTF-16 byte order mark keeps every character:
// sections, keys and values of any script are written and read as they are,
// and the file stays UTF-16; an ANSI file stays ANSI.
TEST_F(RealSettings, AUtf16FileTakesEveryText) {
  const std::u16string texts[] = {u"\uD0ED\uD50C\uB808\uC774\uC5B4", u"\u30BD\u30D5\u30C8",
                                  u"caf\u00E9", u"\U0001F3B5 a\u00A5b c\u20A9d"};
  const Place place = Places()[0];
  // "[Main]" and "Key=old" in UTF-16, little-endian, after its mark.
  std::string utf16 = "\xFF\xFE";
  for (char c : std::string("[Main]\r\nKey=old\r\n")) utf16 += std::string{c, '\0'};
  for (const std::u16string& text : texts) {
    SCOPED_TRACE(Printable(text));
    const struct {
      std::u16string section, key, value;
    } kPlaces[] = {{text, u"Key", u"new"}, {u"Main", text, u"new"}, {u"Main", u"Key", text}};
    for (const auto& w : kPlaces) {
      MakeFile(place.landsAt, utf16);
      EXPECT_EQ(WriteIniValue(place.name, w.section, w.key, w.value), 1);
      EXPECT_EQ(ReadIniValue(place.name, w.section, w.key, u"", false), Read(w.value));
      EXPECT_EQ(Printable(StoredValue(place.landsAt, w.section.c_str(), w.key.c_str())),
                Printable(w.value));
      EXPECT_TRUE(Contents(place.landsAt).starts_with("\xFF\xFE")) << "the file stays UTF-16";
    }
  }
  // A value of 300 characters beyond 16 bits reads back as far as 254 code
  // units hold whole characters.
  MakeFile(place.landsAt, utf16);
  std::u16string emoji;
  for (int i = 0; i < 300; ++i) emoji += u"\U0001F3B5";
  ASSERT_EQ(WriteIniValue(place.name, u"Main", u"Long", emoji), 1);
  EXPECT_EQ(ReadIniValue(place.name, u"Main", u"Long", u"", false), Read(emoji.substr(0, 254)));
  // One unit ahead of them, the 254th unit is the first half of a character:
  // the whole character is left out, never half of it.
  ASSERT_EQ(WriteIniValue(place.name, u"Main", u"Odd", u"x" + emoji), 1);
  EXPECT_EQ(ReadIniValue(place.name, u"Main", u"Odd", u"", false),
            Read(u"x" + emoji.substr(0, 252)));
  // An ANSI file is never made UTF-16: what its code page lacks is refused.
  MakeFile(place.landsAt, "[Main]\r\nKey=old\r\n");
  SetLastError(0);
  EXPECT_EQ(WriteIniValue(place.name, u"Main", u"Key", u"\U0001F3B5"), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_UNICODE_TRANSLATION));
  EXPECT_EQ(WriteIniValue(place.name, u"Main", u"Key", u"plain"), 1);
  EXPECT_FALSE(Contents(place.landsAt).starts_with("\xFF\xFE"));
}

}  // namespace
}  // namespace WIN32API_Library
