// Settings files on a scripted machine: the file name each call hands to the
// platform, every kind of value as the text written, and every kind of default
// as the platform receives it.
#include "WIN32API_Library/settings_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/standin/standin_os.h"

namespace WIN32API_Library {
namespace {

using platform::ScopedOs;
using platform::ScriptedOs;

// Records each profile call's texts; reads answer with the default.
class ProfileMachine : public ScriptedOs {
 public:
  struct Call {
    std::string section, key, text, file;
    std::int32_t number = 0;
    std::uint32_t size = 0;
  };
  ProfileMachine() { moduleFileName = uR"(C:\prog\tool.exe)"; }

  bool WritePrivateProfileStringA(const char* s, const char* k, const char* v,
                                  const char* f) override {
    writes.push_back({s, k, v, f});
    return true;
  }
  std::uint32_t GetPrivateProfileIntA(const char* s, const char* k, std::int32_t d,
                                      const char* f) override {
    reads.push_back({s, k, "", f, d});
    return std::uint32_t(d);
  }
  std::uint32_t GetPrivateProfileStringA(const char* s, const char* k, const char* d, char* b,
                                         std::uint32_t n, const char* f) override {
    reads.push_back({s, k, d, f, 0, n});
    const std::size_t length = std::min<std::size_t>(std::strlen(d), n - 1);
    std::memcpy(b, d, length);
    b[length] = '\0';
    return std::uint32_t(length);
  }

  std::vector<Call> writes, reads;
};

TEST(SettingsFiles, NamesWithoutARootAreInTheProgramFolder) {
  const struct {
    std::u16string in;
    std::string file;
  } cases[] = {
      {u"a.ini", R"(C:\prog\a.ini)"},
      {uR"(conf\a.ini)", R"(C:\prog\conf\a.ini)"},
      {uR"(\a.ini)", R"(C:\prog\\a.ini)"},
      {u"/a.ini", R"(C:\prog\/a.ini)"},
      {uR"(C:\data\a.ini)", R"(C:\data\a.ini)"},
      {u"C:a.ini", "C:a.ini"},
      {uR"(\\server\share\a.ini)", R"(\\server\share\a.ini)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ProfileMachine machine;
    ScopedOs use(machine);
    EXPECT_NE(WriteIniValue(c.in, u"s", u"k", u"v"), 0);
    ReadIniValue(c.in, u"s", u"k", 0, true);
    ReadIniValue(c.in, u"s", u"k", u"", false);
    ASSERT_EQ(machine.writes.size(), 1u);
    ASSERT_EQ(machine.reads.size(), 2u);
    EXPECT_EQ(machine.writes[0].file, c.file);
    EXPECT_EQ(machine.reads[0].file, c.file);
    EXPECT_EQ(machine.reads[1].file, c.file);
  }
}

TEST(SettingsFiles, AnEmptyNameWritesNothingAndReadsTheDefault) {
  ProfileMachine machine;
  ScopedOs use(machine);
  EXPECT_EQ(WriteIniValue(u"", u"s", u"k", u"v"), 0);
  EXPECT_TRUE(machine.writes.empty());
  EXPECT_EQ(ReadIniValue(u"", u"s", u"k", 7, true), (std::variant<std::int32_t, std::u16string>(7)));
  ASSERT_EQ(machine.reads.size(), 1u);
  EXPECT_EQ(machine.reads[0].file, R"(C:\prog\)");
}

TEST(SettingsFiles, EveryKindOfValueIsWrittenAsText) {
  const struct {
    const char* what;
    Value value;
    std::string text;
  } cases[] = {
      {"text", u"some text", "some text"},
      {"empty text", u"", ""},
      {"32-bit", 42, "42"},
      {"negative 32-bit", std::numeric_limits<std::int32_t>::min(), "-2147483648"},
      {"16-bit", Value(std::int16_t(-7)), "-7"},
      {"byte", Value(std::uint8_t(255)), "255"},
      {"floating-point", Value(1.5), "1.5"},
      {"floating-point, whole", Value(3.0), "3"},
      {"floating-point, shortest exact", Value(0.1), "0.1"},
      // Plain digits where an exponent would be shorter, so that a number read
      // of the text finds the whole part rather than the digits before the "e".
      {"floating-point, ten million", Value(1e7), "10000000"},
      {"floating-point, largest 32-bit", Value(2147483647.0), "2147483647"},
      {"floating-point, a ten-thousandth", Value(0.0001), "0.0001"},
      {"floating-point, small negative", Value(-7.429e-6), "-0.000007429"},
      {"floating-point, just below 1e21", Value(1e20), "100000000000000000000"},
      // An exponent where plain digits would run long.
      {"floating-point, 1e21", Value(1e21), "1e+21"},
      {"floating-point, below 1e-7", Value(1e-8), "1e-08"},
      {"floating-point, the smallest", Value(5e-324), "5e-324"},
      {"floating-point, negative zero", Value(-0.0), "-0"},
      {"true", Value::Boolean(true), "-1"},
      {"false", Value::Boolean(false), "0"},
      {"date", Value(DateValue{45351}), "2024-02-29"},
      {"date and time", Value(DateValue{45351.5729166667}), "2024-02-29 13:45:00"},
      {"date before 1899-12-30 with a time", Value(DateValue{-1.25}), "1899-12-29 06:00:00"},
      {"the first date", Value(DateValue{-657434}), "0100-01-01"},
      {"time rounding up to midnight", Value(DateValue{1.999999999}), "1900-01-01"},
      {"empty", Value(), ""},
      {"bytes", Value(Value::Bytes{'h', 0, 'i', 0}), "hi"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ProfileMachine machine;
    ScopedOs use(machine);
    WriteIniValue(u"a.ini", u"section", u"key", c.value);
    ASSERT_EQ(machine.writes.size(), 1u);
    EXPECT_EQ(machine.writes[0].section, "section");
    EXPECT_EQ(machine.writes[0].key, "key");
    EXPECT_EQ(machine.writes[0].text, c.text);
    // A text read hands the same text over as its default.
    ReadIniValue(u"a.ini", u"section", u"key", c.value, false);
    EXPECT_EQ(machine.reads.at(0).text, c.text);
    EXPECT_EQ(machine.reads.at(0).size, 255u);
  }
}

TEST(SettingsFiles, ANumberReadTakesTheDefaultAsA32BitInteger) {
  const struct {
    const char* what;
    Value fallback;
    std::int32_t number;
  } cases[] = {
      {"32-bit", -5, -5},
      {"16-bit", Value(std::int16_t(300)), 300},
      {"byte", Value(std::uint8_t(200)), 200},
      {"whole-number text", u"123", 123},
      {"text with blanks and a sign", u"  -45", -45},
      {"text with a plus sign", u"+6", 6},
      {"leading number of a text", u"12abc", 12},
      {"text without a number", u"abc", 0},
      {"text of a number too large", u"2147483648", 0},
      {"the smallest 32-bit number", u"-2147483648", std::numeric_limits<std::int32_t>::min()},
      {"floating-point, rounded to even", Value(2.5), 2},
      {"floating-point, rounded", Value(-2.6), -3},
      {"floating-point too large", Value(3e10), 0},
      {"true", Value::Boolean(true), -1},
      {"date", Value(DateValue{45351.75}), 45352},
      {"empty", Value(), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ProfileMachine machine;
    ScopedOs use(machine);
    const auto result = ReadIniValue(u"a.ini", u"s", u"k", c.fallback, true);
    ASSERT_EQ(machine.reads.size(), 1u);
    EXPECT_EQ(machine.reads[0].number, c.number);
    ASSERT_TRUE(std::holds_alternative<std::int32_t>(result));
    EXPECT_EQ(std::get<std::int32_t>(result), c.number);
  }
}

}  // namespace
}  // namespace WIN32API_Library
