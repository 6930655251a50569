// Settings files through the platform's real profile calls (Windows builds,
// run under Wine): where each kind of file name lands, values read back, the
// read buffer's limit, defaults for what is missing.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "WIN32API_Library/settings_files.h"
#include "tests/support/windows_text.h"

namespace WIN32API_Library {
namespace {

using checks::Wide;
using checks::Widen;
using Read = std::variant<std::int32_t, std::u16string>;

std::u16string ProgramFolder() {
  wchar_t module[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, module, MAX_PATH);
  std::u16string path(reinterpret_cast<const char16_t*>(module), n);
  return path.substr(0, path.find_last_of(u"\\/"));
}

std::u16string TempFolder() {
  wchar_t temp[MAX_PATH];
  const DWORD n = GetTempPathW(MAX_PATH, temp);
  return std::u16string(reinterpret_cast<const char16_t*>(temp), n);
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
    ASSERT_TRUE(CreateDirectoryW(Wide(subfolder), nullptr));
  }
  void TearDown() override {
    for (const auto& file : files) DeleteFileW(Wide(file));
    RemoveDirectoryW(Wide(subfolder));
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
  std::vector<std::u16string> files;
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
  EXPECT_EQ(WriteIniValue(u"", u"Main", u"Key", u"v"), 0);
  EXPECT_EQ(ReadIniValue(u"", u"Main", u"Key", u"none", false), Read(u"none"));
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

}  // namespace
}  // namespace WIN32API_Library
