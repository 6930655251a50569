// Settings files on a scripted machine: the file name each call hands to the
// platform, every kind of value as the text written, every kind of default as
// the platform receives it, the texts the ANSI code page of the files cannot
// spell, a text read cut to the bytes the files count, and the reason a caller
// reads after a write that fails.
#include "WIN32API_Library/settings_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/standin/standin_os.h"
#include "platform/win32_values.h"
#include "tests/support/printable.h"

namespace WIN32API_Library {
namespace {

using checks::Printable;
using platform::Fault;
using platform::RecordingOs;
using platform::ScopedOs;
using platform::ScriptedOs;
using platform::Utf8;
namespace win32 = platform::win32;
using Read = std::variant<std::int32_t, std::u16string>;

// Records each profile call's texts in UTF-8; reads answer with the default,
// as for a key the file does not hold.
class ProfileMachine : public ScriptedOs {
 public:
  struct Call {
    std::string section, key, text, file;
    std::int32_t number = 0;
    std::uint32_t size = 0;
  };
  ProfileMachine() {
    moduleFileName = uR"(C:\prog\tool.exe)";
    currentFolder = uR"(C:\work)";
  }

  bool WritePrivateProfileStringW(const char16_t* s, const char16_t* k, const char16_t* v,
                                  const char16_t* f) override {
    writes.push_back({Utf8(s), Utf8(k), Utf8(v), Utf8(f)});
    return true;
  }
  std::uint32_t GetPrivateProfileIntW(const char16_t* s, const char16_t* k, std::int32_t d,
                                      const char16_t* f) override {
    reads.push_back({Utf8(s), Utf8(k), "", Utf8(f), d});
    return std::uint32_t(d);
  }
  // The default, cut as the platform cuts it to the buffer: at most size - 1
  // code units and a NUL.
  std::uint32_t GetPrivateProfileStringW(const char16_t* s, const char16_t* k, const char16_t* d,
                                         char16_t* b, std::uint32_t n, const char16_t* f) override {
    reads.push_back({Utf8(s), Utf8(k), Utf8(d), Utf8(f), 0, n});
    const std::u16string_view fallback(d);
    const std::size_t length = std::min<std::size_t>(fallback.size(), n - 1);
    std::copy_n(fallback.begin(), length, b);
    b[length] = u'\0';
    return std::uint32_t(length);
  }

  std::vector<Call> writes, reads;
};

// The file is reached by its real name, also one the code page of the files
// cannot spell (the stand-in's is Latin-1): the name is no text of the file.
TEST(SettingsFiles, NamesWithoutARootAreInTheProgramFolder) {
  const std::u16string kProgram = uR"(C:\prog\tool.exe)";
  const struct {
    std::u16string in;
    std::string file;
    std::u16string program;
  } cases[] = {
      {u"a.ini", R"(C:\prog\a.ini)", kProgram},
      {uR"(conf\a.ini)", R"(C:\prog\conf\a.ini)", kProgram},
      {uR"(\a.ini)", R"(C:\prog\\a.ini)", kProgram},
      {u"/a.ini", R"(C:\prog\/a.ini)", kProgram},
      {uR"(C:\data\a.ini)", R"(C:\data\a.ini)", kProgram},
      {u"C:a.ini", "C:a.ini", kProgram},
      {uR"(\\server\share\a.ini)", R"(\\server\share\a.ini)", kProgram},
      {u"\uD0ED.ini", "C:\\prog\\\xED\x83\xAD.ini", kProgram},
      {u"C:\\\U0001F3B5\\a.ini", "C:\\\xF0\x9F\x8E\xB5\\a.ini", kProgram},
      {u"a.ini", "C:\\\xED\x83\xAD\\a.ini", u"C:\\\uD0ED\\tool.exe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ProfileMachine machine;
    machine.moduleFileName = c.program;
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

// A write that writes nothing answers 0 and leaves its reason: an empty file
// name (87); a section, key or value the code page of the files cannot spell,
// never written as a look-alike (1113); a program whose folder the platform
// cannot tell, for a name in that folder (the platform's reason); the
// platform's refusal of the write, whatever its reason.
TEST(SettingsFiles, AWriteThatFailsLeavesItsReason) {
  constexpr std::uint32_t kUnset = 0xDEAD;
  const struct {
    const char* what;
    std::u16string file, section, key;
    Value value;
    std::optional<Fault> fault;
    std::int32_t result;
    std::uint32_t reason;
  } cases[] = {
      {"written", u"a.ini", u"s", u"k", u"v", std::nullopt, 1, kUnset},
      {"accented Latin, which the code page spells", u"a.ini", u"caf\u00E9", u"k\u00E9",
       u"\u00E9t\u00E9", std::nullopt, 1, kUnset},
      {"an empty file name", u"", u"s", u"k", u"v", std::nullopt, 0,
       win32::kErrorInvalidParameter},
      {"a section of Hangul", u"a.ini", u"\uD0ED", u"k", u"v", std::nullopt, 0,
       win32::kErrorNoUnicodeTranslation},
      {"a key with an emoji", u"a.ini", u"s", u"k\U0001F3B5", u"v", std::nullopt, 0,
       win32::kErrorNoUnicodeTranslation},
      {"a text value of Hangul", u"a.ini", u"s", u"k", u"\uD0ED", std::nullopt, 0,
       win32::kErrorNoUnicodeTranslation},
      {"bytes that read as Hangul", u"a.ini", u"s", u"k", Value(Value::Bytes{0xED, 0xD0}),
       std::nullopt, 0, win32::kErrorNoUnicodeTranslation},
      {"the program's folder cannot be told", u"a.ini", u"s", u"k", u"v",
       Fault{"GetModuleFileNameW", 0, {}, win32::kErrorAccessDenied}, 0,
       win32::kErrorAccessDenied},
      {"a rooted name needs no program folder", u"C:\\a.ini", u"s", u"k", u"v",
       Fault{"GetModuleFileNameW", -1}, 1, kUnset},
      {"the file is refused", u"a.ini", u"s", u"k", u"v",
       Fault{"WritePrivateProfileStringW", 0, {}, win32::kErrorAccessDenied}, 0,
       win32::kErrorAccessDenied},
      {"the platform's own reason", u"a.ini", u"s", u"k", u"v",
       Fault{"WritePrivateProfileStringW", 0}, 0, platform::kInjectedFailure},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ProfileMachine machine;
    RecordingOs os(machine);
    if (c.fault) os.AddFault(*c.fault);
    ScopedOs use(os);
    os.SetLastError(kUnset);
    EXPECT_EQ(WriteIniValue(c.file, c.section, c.key, c.value), c.result);
    EXPECT_EQ(os.LastError(), c.reason);
    EXPECT_EQ(machine.writes.size(), c.result == 1 ? 1u : 0u);
  }
}

// A section or key the code page cannot spell is in no file, nor is a name in
// the folder of a program whose folder the platform cannot tell: the read
// gives the default without asking the platform. The program's folder alone
// names no file: its read is the platform's.
TEST(SettingsFiles, ReadsOfWhatNoFileHoldsGiveTheDefault) {
  const struct {
    const char* what;
    std::u16string file, section, key;
    std::optional<Fault> fault;
    std::size_t readsMade;
  } cases[] = {
      {"a section of Hangul", u"a.ini", u"\uD0ED", u"k", std::nullopt, 0},
      {"a key with an emoji", u"a.ini", u"s", u"\U0001F3B5", std::nullopt, 0},
      {"the program's folder cannot be told", u"a.ini", u"s", u"k",
       Fault{"GetModuleFileNameW", -1}, 0},
      {"an empty file name: the program's folder", u"", u"s", u"k", std::nullopt, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ProfileMachine machine;
    RecordingOs os(machine);
    if (c.fault) os.AddFault(*c.fault);
    ScopedOs use(os);
    EXPECT_EQ(ReadIniValue(c.file, c.section, c.key, 7, true), Read(7));
    EXPECT_EQ(ReadIniValue(c.file, c.section, c.key, u"\uD0ED", false), Read(u"\uD0ED"));
    ASSERT_EQ(machine.reads.size(), 2 * c.readsMade);
    for (const auto& read : machine.reads) EXPECT_EQ(read.file, R"(C:\prog\)");
  }
}

// A text read holds at most 254 bytes of the code page, in whole characters:
// fewer characters where they take two bytes each. A text the code page
// cannot spell is given as the wide call read it, less half a character at
// the buffer's end.
TEST(SettingsFiles, ATextReadIsCutTo254BytesOfTheCodePage) {
  const std::u16string kana(200, u'\u3042');
  const struct {
    const char* what;
    bool doubleByte;
    std::u16string stored;
    std::u16string want;
  } cases[] = {
      {"single-byte, cut by the buffer", false, std::u16string(300, u'x'),
       std::u16string(254, u'x')},
      {"double-byte", true, kana, std::u16string(127, u'\u3042')},
      {"double-byte after one single-byte", true, u"x" + kana,
       u"x" + std::u16string(126, u'\u3042')},
      {"double-byte, 254 bytes exactly", true, std::u16string(127, u'\u3042'),
       std::u16string(127, u'\u3042')},
      {"single-byte under a double-byte code page", true, std::u16string(254, u'y'),
       std::u16string(254, u'y')},
      {"not spelled by the code page", false, std::u16string(200, u'\uD0ED'),
       std::u16string(200, u'\uD0ED')},
      {"an emoji across the buffer's end is left out whole", false,
       std::u16string(253, u'x') + u"\U0001F3B5z", std::u16string(253, u'x')},
      {"an emoji that ends the buffer stays", false,
       std::u16string(252, u'x') + u"\U0001F3B5z", std::u16string(252, u'x') + u"\U0001F3B5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ProfileMachine machine;
    machine.wideAnsi = c.doubleByte;
    ScopedOs use(machine);
    // The stand-in answers with the default, as for a key the file lacks.
    const Read read = ReadIniValue(u"a.ini", u"s", u"k", c.stored, false);
    ASSERT_TRUE(std::holds_alternative<std::u16string>(read));
    EXPECT_EQ(Printable(std::get<std::u16string>(read)), Printable(c.want));
    ASSERT_EQ(machine.reads.size(), 1u);
    EXPECT_EQ(machine.reads[0].size, 255u);
  }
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

// The calls of the platform a settings procedure made that reach a file: its
// open, its kind, a read of its bytes, the profile calls.
std::vector<std::string> FileCalls(const RecordingOs& os) {
  std::vector<std::string> out;
  for (const platform::RecordedCall& c : os.calls()) {
    if (c.function == "CreateFileW" || c.function == "GetFileType" || c.function == "ReadFile" ||
        c.function.find("PrivateProfile") != std::string::npos) {
      out.push_back(c.function);
    }
  }
  return out;
}

// A name the system reads as a device (the last name, with or without an
// extension, in any letter case, wherever its folder) is no settings file:
// refused with ERROR_INVALID_NAME before anything is opened, read or written,
// so no serial port or console is waited on. So is a name in the long form
// whose ordinary form, the only one the profile calls take, names another
// place (they would make \\?\C:\dir\a.ini. into C:\dir\a.ini).
TEST(SettingsFiles, NoDeviceIsOpenedAndNoOtherFileReached) {
  const std::u16string kDevices[] = {
      u"nul.ini", u"NUL", u"Con.ini", u"con", u"aux", u"AUX.txt", u"prn.ini", u"com1.ini",
      u"COM9", u"cOm5.cfg", u"lpt1.ini", u"Lpt3", u"com\u00B9.ini", u"nul .ini", u"conin$",
      u"CONOUT$.ini", u"aux.a.b",
  };
  const std::u16string kFolders[] = {u"", u"C:\\dir\\", u"\\\\?\\C:\\dir\\",
                                     u"\\\\srv\\share\\", u"sub\\"};
  std::vector<std::u16string> refused;
  for (const std::u16string& folder : kFolders) {
    for (const std::u16string& device : kDevices) refused.push_back(folder + device);
  }
  for (const char16_t* elsewhere : {u"\\\\?\\C:\\dir\\a.ini.", u"\\\\?\\C:\\dir\\a.ini ",
                                    u"\\\\?\\C:\\dir\\..\\a.ini", u"\\\\?\\C:\\dir\\\\a.ini",
                                    u"\\\\?\\C:\\dir.\\a.ini", u"\\\\?\\x.ini"}) {
    refused.emplace_back(elsewhere);
  }
  for (const std::u16string& file : refused) {
    SCOPED_TRACE(Printable(file));
    ProfileMachine machine;
    RecordingOs os(machine);
    ScopedOs use(os);
    os.SetLastError(0);
    EXPECT_EQ(WriteIniValue(file, u"s", u"k", u"v"), 0);
    EXPECT_EQ(os.LastError(), win32::kErrorInvalidName);
    EXPECT_EQ(ReadIniValue(file, u"s", u"k", 7, true), Read(7));
    EXPECT_EQ(ReadIniValue(file, u"s", u"k", u"dflt", false), Read(u"dflt"));
    EXPECT_EQ(FileCalls(os), std::vector<std::string>{});
  }
}

// A settings file that is there is first opened for its attributes alone,
// which reads nothing from it, and taken only when it is a file on a disk: a
// pipe, a device reached under another name, something whose kind the system
// cannot tell is refused (ERROR_BAD_FILE_TYPE), a folder with the open's own
// reason, and nothing of it is read or written.
TEST(SettingsFiles, OnlyAFileOnADiskIsReadOrWritten) {
  struct Opening : ProfileMachine {
    std::uint32_t type = 1;     // FILE_TYPE_DISK
    std::uint32_t refusal = 0;  // the open's reason, 0 for an open that succeeds
    platform::Handle CreateFileW(const char16_t*, std::uint32_t access, std::uint32_t,
                                 std::intptr_t, std::uint32_t, std::uint32_t,
                                 platform::Handle) override {
      accesses.push_back(access);
      if (refusal != 0) {
        SetLastError(refusal);
        return platform::kInvalidHandle;
      }
      return 100;
    }
    std::uint32_t GetFileType(platform::Handle) override {
      SetLastError(0);
      return type;
    }
    bool CloseHandle(platform::Handle) override { return true; }
    std::vector<std::uint32_t> accesses;
  };
  const struct {
    const char* what;
    const char16_t* file;
    std::uint32_t type, refusal;
    std::optional<Fault> fault;
    std::uint32_t reason;  // 0: taken
    std::vector<std::string> calls;
  } cases[] = {
      {"a file on a disk", u"C:\\dir\\a.ini", 1, 0, std::nullopt, 0,
       {"CreateFileW", "GetFileType", "CreateFileW", "ReadFile", "WritePrivateProfileStringW"}},
      {"not there yet", u"C:\\dir\\a.ini", 1, win32::kErrorFileNotFound, std::nullopt, 0,
       {"CreateFileW", "WritePrivateProfileStringW"}},
      {"in a folder not there", u"C:\\no\\a.ini", 1, win32::kErrorPathNotFound, std::nullopt, 0,
       {"CreateFileW", "WritePrivateProfileStringW"}},
      {"a pipe", u"\\\\.\\pipe\\settings", 3, 0, std::nullopt, win32::kErrorBadFileType,
       {"CreateFileW", "GetFileType"}},
      {"a device under another name", u"C:\\dir\\a.ini", 2, 0, std::nullopt,
       win32::kErrorBadFileType, {"CreateFileW", "GetFileType"}},
      {"a kind the system cannot tell", u"C:\\dir\\a.ini", 0, 0, std::nullopt,
       win32::kErrorBadFileType, {"CreateFileW", "GetFileType"}},
      {"a kind the system fails to tell", u"C:\\dir\\a.ini", 1, 0,
       Fault{"GetFileType", -1, {}, win32::kErrorAccessDenied}, win32::kErrorAccessDenied,
       {"CreateFileW", "GetFileType"}},
      {"a folder", u"C:\\dir", 1, win32::kErrorAccessDenied, std::nullopt,
       win32::kErrorAccessDenied, {"CreateFileW"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Opening machine;
    machine.type = c.type;
    machine.refusal = c.refusal;
    RecordingOs os(machine);
    if (c.fault) os.AddFault(*c.fault);
    ScopedOs use(os);
    os.SetLastError(0xDEAD);
    EXPECT_EQ(WriteIniValue(c.file, u"s", u"k", u"v"), c.reason == 0 ? 1 : 0);
    EXPECT_EQ(os.LastError(), c.reason == 0 ? 0xDEADu : c.reason);
    EXPECT_EQ(FileCalls(os), c.calls);
    ASSERT_FALSE(machine.accesses.empty());
    EXPECT_EQ(machine.accesses[0], win32::kFileReadAttributes) << "the first open reads nothing";
    EXPECT_EQ(ReadIniValue(c.file, u"s", u"k", u"dflt", false), Read(u"dflt"));
    EXPECT_EQ(machine.reads.size(), c.reason == 0 ? 1u : 0u);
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
