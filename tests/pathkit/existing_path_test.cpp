// The existing-path resolver and its helpers on a scripted machine: what each
// returns, and which platform calls it makes with which arguments and sizes.
#include "WIN32API_Library/existing_path.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/standin/standin_os.h"
#include "tests/support/printable.h"

namespace WIN32API_Library {
namespace {

using namespace std::string_literals;
using checks::Printable;
using platform::Fault;
using platform::RecordedCall;
using platform::RecordingOs;
using platform::ScopedOs;
using platform::ScriptedOs;

constexpr std::uint32_t Drive(char letter) { return 1u << (letter - 'A'); }
constexpr std::uint32_t kFolderAttributes = 0x10;
constexpr std::uint32_t kFileAttributes = 0x20;
constexpr WindowHandle kWindow = 0x1234;

// What the scripted platform answers for a name, with the count it computes.
ScriptedOs::Name Answer(std::string name) { return {std::move(name), std::nullopt}; }

// "Name(arg, arg)" for each call, texts as the ANSI bytes passed.
std::vector<std::string> Described(const std::vector<RecordedCall>& calls) {
  std::vector<std::string> out;
  for (const RecordedCall& c : calls) {
    std::string line = c.function + "(";
    for (size_t i = 0; i < c.args.size(); ++i) line += (i ? ", " : "") + c.args[i];
    out.push_back(line + ")");
  }
  return out;
}

// The size argument of every call of one function.
std::vector<std::string> SizesOf(const RecordingOs& os, const char* function) {
  std::vector<std::string> sizes;
  for (const RecordedCall& c : os.CallsOf(function)) sizes.push_back(c.args.back());
  return sizes;
}

// A machine with drives A, C, D and Z, some paths on C: with their short and
// long forms, and a server with a share.
class Resolver : public ::testing::Test {
 protected:
  Resolver() {
    machine.driveMask = Drive('A') | Drive('C') | Drive('D') | Drive('Z');
    machine.folders.insert("C:");
    AddDrivePath(R"(C:\dir)", R"(C:\dir)", R"(C:\dir)", true);
    AddDrivePath(R"(C:\dir\a.txt)", R"(C:\dir\a.txt)", R"(C:\dir\a.txt)", false);
    AddDrivePath(R"(c:\program files\app)", R"(C:\PROGRA~1\APP)", R"(C:\Program Files\App)", true);
    // The platform answers with a trailing separator or with mixed kinds.
    AddDrivePath(R"(C:\slashed)", R"(C:\SLASHED)", R"(C:\slashed\)", true);
    AddDrivePath(R"(C:\a/b)", R"(C:\a/b)", R"(C:\a/b)", true);
    AddDrivePath(R"(C:\a/b\c)", R"(C:\a/b\c)", R"(C:\a/b\c)", true);
    // Exists in every other respect but has no short form.
    machine.longNames[R"(C:\noshort)"] = Answer(R"(C:\noshort)");
    machine.attributes[R"(C:\noshort)"] = kFolderAttributes;
    machine.folders.insert(R"(C:\noshort)");
    // Has a short form whose long form cannot be read.
    machine.shortNames[R"(C:\nolong)"] = Answer(R"(C:\NOLONG)");

    AddNetworkPath(R"(\\srv\share)", true);
    AddNetworkPath(R"(\\srv\share\dir\a.txt)", false);
    AddNetworkPath(R"(//srv/share/dir)", true);
    AddNetworkPath(R"(\\srv/share)", true);
  }

  void AddDrivePath(const std::string& typed, const std::string& shortForm,
                    const std::string& longForm, bool folder) {
    machine.shortNames[typed] = Answer(shortForm);
    machine.longNames[shortForm] = Answer(longForm);
    if (folder) machine.folders.insert(longForm);
  }
  void AddNetworkPath(const std::string& path, bool folder) {
    machine.attributes[path] = folder ? kFolderAttributes : kFileAttributes;
    if (folder) machine.folders.insert(path);
  }

  struct Case {
    Case(std::u16string path, bool separator, WindowHandle handle, std::u16string result,
         std::optional<std::vector<std::string>> madeCalls = std::nullopt)
        : in(std::move(path)),
          withSeparator(separator),
          window(handle),
          want(std::move(result)),
          calls(std::move(madeCalls)) {}
    std::u16string in;
    bool withSeparator;
    WindowHandle window;
    std::u16string want;
    // Every platform call made, in order, when the row states them.
    std::optional<std::vector<std::string>> calls;
  };

  void Expect(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(Printable(c.in) + (c.withSeparator ? " with separator" : "") +
                   (c.window ? " with window" : ""));
      RecordingOs os(machine);
      ScopedOs use(os);
      EXPECT_EQ(GetExistingPath(c.in, c.withSeparator, c.window), c.want);
      if (c.calls) {
        EXPECT_EQ(Described(os.calls()), *c.calls);
      }
    }
  }

  ScriptedOs machine;
};

TEST_F(Resolver, CleaningReachesTheSamePath) {
  // Each ANSI answer is confirmed by the wide twin, with room for the answer.
  const std::vector<std::string> dirCalls = {
      R"(GetShortPathNameA(C:\dir, 260))", R"(GetShortPathNameW(C:\dir, 7))",
      R"(GetLongPathNameA(C:\dir, 260))", R"(GetLongPathNameW(C:\dir, 7))"};
  Expect({
      {uR"(C:\dir)", false, 0, uR"(C:\dir)", dirCalls},
      {uR"(   C:\dir  )", false, 0, uR"(C:\dir)", dirCalls},
      {u"C:\\dir\0C:\\other"s, false, 0, uR"(C:\dir)", dirCalls},
      {uR"("C:\dir")", false, 0, uR"(C:\dir)", dirCalls},
      {uR"( " C:\dir\ " )", false, 0, uR"(C:\dir)", dirCalls},
      {uR"(C:\dir\ \ )", false, 0, uR"(C:\dir)", dirCalls},
      {uR"(C:\dir/\/)", false, 0, uR"(C:\dir)", dirCalls},
      // A lone leading quote stays and makes the path one that is not found.
      {uR"("C:\dir)", false, 0, u"",
       std::vector<std::string>{R"(GetShortPathNameA("C:\dir, 260))"}},
      {uR"(C:\dir")", false, 0, u"",
       std::vector<std::string>{R"(GetShortPathNameA(C:\dir", 260))"}},
  });
}

TEST_F(Resolver, NothingLeftAfterCleaningAsksNothing) {
  const std::vector<std::string> none;
  for (bool withSeparator : {false, true}) {
    Expect({
        {u"", withSeparator, 0, u"", none},
        {u"    ", withSeparator, 0, u"", none},
        {uR"( \ / \ )", withSeparator, 0, u"", none},
        {uR"("")", withSeparator, 0, u"", none},
        {uR"(" \ ")", withSeparator, 0, u"", none},
        {u"\0C:\\dir"s, withSeparator, 0, u"", none},
        // Nothing is left to read as a special folder either.
        {u"  ", withSeparator, kWindow, u"", none},
    });
  }
}

TEST_F(Resolver, BareDriveIsTestedByTheDriveMask) {
  const std::vector<std::string> mask = {"GetLogicalDrives()"};
  Expect({
      {u"C:", false, 0, u"C:", mask},
      {u"c:", false, 0, u"c:", mask},
      // A root is cleaned to its drive, so the file system is not asked.
      {uR"(C:\)", false, 0, u"C:", mask},
      {u"d:/", false, 0, u"d:", mask},
      // The first and the last letter.
      {u"a:", false, 0, u"a:", mask},
      {u"Z:", false, 0, u"Z:", mask},
      {u"B:", false, 0, u"", mask},
      {u"Q:", false, 0, u"", mask},
      {u"q:", false, 0, u"", mask},
      {u"Q:", true, 0, u"", mask},
      // A drive that is a folder gets its separator.
      {u"C:", true, 0, uR"(C:\)",
       std::vector<std::string>{"GetLogicalDrives()", "PathIsDirectoryA(C:)"}},
  });
}

TEST_F(Resolver, PathBeyondTheDriveGoesThroughShortThenLongName) {
  Expect({
      {uR"(c:\program files\app)", false, 0, uR"(C:\Program Files\App)",
       std::vector<std::string>{R"(GetShortPathNameA(c:\program files\app, 260))",
                                R"(GetShortPathNameW(c:\program files\app, 16))",
                                R"(GetLongPathNameA(C:\PROGRA~1\APP, 260))",
                                R"(GetLongPathNameW(C:\PROGRA~1\APP, 21))"}},
      {uR"(c:\program files\app)", true, 0, uR"(C:\Program Files\App\)",
       std::vector<std::string>{R"(GetShortPathNameA(c:\program files\app, 260))",
                                R"(GetShortPathNameW(c:\program files\app, 16))",
                                R"(GetLongPathNameA(C:\PROGRA~1\APP, 260))",
                                R"(GetLongPathNameW(C:\PROGRA~1\APP, 21))",
                                R"(PathIsDirectoryA(C:\Program Files\App))"}},
      // Without a short form the path is missing, whatever else could find it.
      {uR"(C:\noshort)", true, 0, u"",
       std::vector<std::string>{R"(GetShortPathNameA(C:\noshort, 260))"}},
      {uR"(C:\nolong)", false, 0, u"",
       std::vector<std::string>{R"(GetShortPathNameA(C:\nolong, 260))",
                                R"(GetShortPathNameW(C:\nolong, 10))",
                                R"(GetLongPathNameA(C:\NOLONG, 260))"}},
      {uR"(C:\missing)", true, 0, u""},
  });
}

TEST_F(Resolver, NetworkPathWithShareIsTestedByItsAttributes) {
  Expect({
      {uR"(\\srv\share)", false, 0, uR"(\\srv\share)",
       std::vector<std::string>{R"(GetFileAttributesA(\\srv\share))"}},
      {uR"(\\srv\share\)", true, 0, uR"(\\srv\share\)",
       std::vector<std::string>{R"(GetFileAttributesA(\\srv\share))",
                                R"(PathIsDirectoryA(\\srv\share))"}},
      {uR"(\\srv\share\dir\a.txt)", true, 0, uR"(\\srv\share\dir\a.txt)"},
      // Forward slashes only: the separator appended is a "/".
      {u"//srv/share/dir", true, 0, u"//srv/share/dir/"},
      {u"//srv/share/dir/", false, 0, u"//srv/share/dir"},
      {uR"(\\srv/share)", true, 0, uR"(\\srv/share/)"},
      {uR"(\\srv\gone)", true, 0, u"",
       std::vector<std::string>{R"(GetFileAttributesA(\\srv\gone))"}},
  });
}

TEST_F(Resolver, ServerNamesAndNamesWithoutRootAreNotFoundOffTheNetwork) {
  for (const char16_t* name : {uR"(\\srv)", uR"(\\\srv)", u"//srv/", u"SOMEDOMAIN", uR"(dir\x)"}) {
    for (bool withSeparator : {false, true}) {
      SCOPED_TRACE(Printable(name));
      RecordingOs os(machine);
      ScopedOs use(os);
      EXPECT_EQ(GetExistingPath(name, withSeparator), u"");
      // Neither the drives nor the file system are asked about such a name.
      for (const char* call : {"GetLogicalDrives", "GetShortPathNameA", "GetFileAttributesA"})
        EXPECT_TRUE(os.CallsOf(call).empty()) << call;
    }
  }
}

TEST_F(Resolver, WindowHandleGivesBackTheTextWhereNoTestSetsTheResult) {
  Expect({
      {u"Q:", false, kWindow, u"Q:"},
      {uR"( "Q:\" )", true, kWindow, u"Q:"},
      {uR"(\\srv\gone\)", false, kWindow, uR"(\\srv\gone)"},
      {uR"(\\srv)", false, kWindow, uR"(\\srv)"},
      {u"SOMEDOMAIN", false, kWindow, u"SOMEDOMAIN"},
      // Tests that find the path set the result as without a window.
      {u"c:", false, kWindow, u"c:"},
      {uR"(c:\program files\app)", true, kWindow, uR"(C:\Program Files\App\)"},
      // A path beyond the drive always sets the result, to nothing when missing.
      {uR"(C:\missing)", false, kWindow, u""},
      {uR"(C:\noshort)", false, kWindow, u""},
  });
}

TEST_F(Resolver, TrailingSeparatorFollowsTheFlagAndTheKindOfPath) {
  Expect({
      {uR"(C:\dir)", true, 0, uR"(C:\dir\)"},
      {uR"(C:\dir\)", false, 0, uR"(C:\dir)"},
      // A file never gets one.
      {uR"(C:\dir\a.txt)", true, 0, uR"(C:\dir\a.txt)",
       std::vector<std::string>{R"(GetShortPathNameA(C:\dir\a.txt, 260))",
                                R"(GetShortPathNameW(C:\dir\a.txt, 13))",
                                R"(GetLongPathNameA(C:\dir\a.txt, 260))",
                                R"(GetLongPathNameW(C:\dir\a.txt, 13))",
                                R"(PathIsDirectoryA(C:\dir\a.txt))"}},
      {uR"(C:\dir\a.txt)", false, 0, uR"(C:\dir\a.txt)"},
      // A long form that already ends in a separator keeps exactly that one,
      // and loses it without the flag.
      {uR"(C:\slashed)", true, 0, uR"(C:\slashed\)"},
      {uR"(C:\slashed)", false, 0, uR"(C:\slashed)"},
      // The kind appended is the one written last in the path.
      {uR"(C:\a/b)", true, 0, uR"(C:\a/b/)"},
      {uR"(C:\a/b\c)", true, 0, uR"(C:\a/b\c\)"},
  });
}

// In a double-byte code page the trail byte of a character can be the byte of
// "\". The resolver works on the text, so such a character is no separator.
TEST_F(Resolver, DoubleByteNamesAreConvertedBothWays) {
  machine.wideAnsi = true;
  const std::u16string name = u"C:\\data\u305C";  // ANSI: ... B0 5C
  const std::string ansi = *machine.AnsiFromText(name);
  ASSERT_EQ(ansi.back(), '\\');
  machine.shortNames[ansi] = Answer(R"(C:\DATA~1)");
  machine.longNames[R"(C:\DATA~1)"] = Answer(ansi);
  machine.folders.insert(ansi);

  RecordingOs os(machine);
  ScopedOs use(os);
  EXPECT_EQ(GetExistingPath(name, true), name + u"\\");
  EXPECT_EQ(GetExistingPath(name + u"\\ ", false), name);
  EXPECT_EQ(GetShortPath(name), uR"(C:\DATA~1)");
  EXPECT_EQ(GetLongPath(uR"(C:\DATA~1)"), name);
  ASSERT_FALSE(os.CallsOf("GetShortPathNameA").empty());
  EXPECT_EQ(os.CallsOf("GetShortPathNameA").front().args.front(), ansi);
}

// ---- BufferToText ----------------------------------------------------------

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

using Bytes = std::vector<std::uint8_t>;

struct BufferCase {
  const char* name;
  Value value;
  std::optional<std::int32_t> length;
  std::u16string want;
  bool wideAnsi = false;
};

TEST(BufferToText, EveryKindOfValueAndLength) {
  const BufferCase cases[] = {
      // A text without a length: up to its first NUL.
      {"text", {u"abc\0def"s}, std::nullopt, u"abc"},
      {"text without NUL", {u"abc"s}, std::nullopt, u"abc"},
      {"text starting with NUL", {u"\0abc"s}, std::nullopt, u""},
      {"empty text", {u""s}, std::nullopt, u""},
      // A text with a length below 0: its stored bytes read in the ANSI code page.
      {"text as ANSI", {u"\u4241C"s}, -1, u"ABC\0"s},
      {"text as ANSI, any negative length", {u"\u4241C"s}, -1000, u"ABC\0"s},
      {"text as double-byte ANSI", {u"\u41B0C"s}, -1, u"\u3041C\0"s, true},
      // A text with a length of 0 or more: that many code units, NULs included.
      {"text, shorter length", {u"hello"s}, 3, u"hel"},
      {"text, equal length", {u"hello"s}, 5, u"hello"},
      {"text, longer length", {u"hello"s}, 10, u"hello"},
      {"text, length 0", {u"hello"s}, 0, u""},
      {"text, no NUL search", {u"ab\0cd"s}, 4, u"ab\0c"s},
      // A byte array without a length: pairs of bytes, low byte first, NULs kept.
      {"bytes", {Bytes{0x41, 0, 0x42, 0, 0, 0, 0x43, 0}}, std::nullopt, u"AB\0C"s},
      {"bytes, low byte first", {Bytes{0xB0, 0x30}}, std::nullopt, u"\u30B0"},
      {"bytes, odd count", {Bytes{0x41, 0, 0x42}}, std::nullopt, u"AB"},
      {"no bytes", {Bytes{}}, std::nullopt, u""},
      // A byte array with a length below 0: read in the ANSI code page.
      {"bytes as ANSI", {Bytes{0x41, 0x42, 0, 0x43}}, -1, u"AB\0C"s},
      {"bytes as Latin-1", {Bytes{0xE9}}, -5, u"\u00E9"},
      {"bytes as double-byte ANSI", {Bytes{0xB0, 0x41, 0x43}}, -1, u"\u3041C", true},
      // A byte array with a length of 0 or more: that many bytes, in pairs.
      {"bytes, shorter length", {Bytes{0x41, 0, 0x42, 0, 0x43, 0}}, 4, u"AB"},
      {"bytes, odd length", {Bytes{0x41, 0, 0x42, 0, 0x43, 0}}, 3, u"AB"},
      {"bytes, longer length", {Bytes{0x41, 0, 0x42, 0, 0x43, 0}}, 100, u"ABC"},
      {"bytes, length 0", {Bytes{0x41, 0}}, 0, u""},
      // Anything else: nothing.
      {"number", {1.5}, std::nullopt, u""},
      {"integer with length", {std::int32_t{7}}, 3, u""},
      {"nothing", {}, -1, u""},
  };
  for (const BufferCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedOs machine;
    machine.wideAnsi = c.wideAnsi;
    ScopedOs use(machine);
    EXPECT_EQ(BufferToText(c.value, c.length), c.want);
    // The overloads for a text and a byte array give the same.
    const auto direct =
        std::visit(Overloaded{
                       [&](const std::u16string& t) -> std::optional<std::u16string> {
                         return c.length ? BufferToText(std::u16string_view(t), *c.length)
                                         : BufferToText(std::u16string_view(t));
                       },
                       [&](const Bytes& b) -> std::optional<std::u16string> {
                         const std::span<const std::uint8_t> bytes(b);
                         return c.length ? BufferToText(bytes, *c.length) : BufferToText(bytes);
                       },
                       [](const auto&) -> std::optional<std::u16string> { return std::nullopt; },
                   },
                   c.value.storage());
    if (direct) {
      EXPECT_EQ(*direct, c.want);
    }
  }
}

// ---- Short and long path names ---------------------------------------------

struct Twin {
  const char* name;
  std::u16string (*text)(std::u16string_view);
  std::int32_t (*raw)(std::u16string_view, std::u16string&, std::int32_t);
  std::map<std::string, ScriptedOs::Name> ScriptedOs::*names;
  const char* call;
  const char* wideCall;  // confirms each answer
};
const Twin kTwins[] = {
    {"short", GetShortPath, ShortPathName, &ScriptedOs::shortNames, "GetShortPathNameA",
     "GetShortPathNameW"},
    {"long", GetLongPath, LongPathName, &ScriptedOs::longNames, "GetLongPathNameA",
     "GetLongPathNameW"},
};

TEST(ConvertedPath, SecondCallOnlyWhenTheNameDoesNotFitIn260Bytes) {
  struct Case {
    const char* name;
    std::u16string answer;
    bool wideAnsi;
    std::vector<std::string> sizes;
  };
  const std::u16string wide128(128, u'\u3042');  // two bytes each in the double-byte code page
  const Case cases[] = {
      {"259 bytes fit", u"C:\\" + std::u16string(256, u'a'), false, {"260"}},
      {"260 bytes need 261", u"C:\\" + std::u16string(257, u'a'), false, {"260", "261"}},
      {"much longer", u"C:\\" + std::u16string(997, u'a'), false, {"260", "1001"}},
      {"259 bytes in 131 characters fit", u"C:\\" + wide128, true, {"260"}},
      {"260 bytes in 132 characters", u"C:\\" + wide128 + u"x", true, {"260", "261"}},
  };
  for (const Twin& twin : kTwins) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(twin.name) + ": " + c.name);
      ScriptedOs machine;
      machine.wideAnsi = c.wideAnsi;
      (machine.*twin.names)["C:\\x"] = Answer(*machine.AnsiFromText(c.answer));
      RecordingOs os(machine);
      ScopedOs use(os);
      EXPECT_EQ(twin.text(u"C:\\x"), c.answer);
      EXPECT_EQ(SizesOf(os, twin.call), c.sizes);
      for (const RecordedCall& call : os.CallsOf(twin.call)) EXPECT_EQ(call.args[0], "C:\\x");
    }
  }
}

TEST(ConvertedPath, FailuresGiveNothing) {
  for (const Twin& twin : kTwins) {
    SCOPED_TRACE(twin.name);
    ScriptedOs machine;
    (machine.*twin.names)["C:\\x"] = Answer("C:\\" + std::string(300, 'a'));
    {
      // The first call fails: no second one.
      RecordingOs os(machine);
      ScopedOs use(os);
      EXPECT_EQ(twin.text(u"C:\\missing"), u"");
      EXPECT_EQ(SizesOf(os, twin.call), std::vector<std::string>{"260"});
    }
    {
      // The second call fails: its buffer stays all NULs.
      RecordingOs os(machine);
      os.AddFault(Fault{twin.call, 1});
      ScopedOs use(os);
      EXPECT_EQ(twin.text(u"C:\\x"), u"");
      EXPECT_EQ(SizesOf(os, twin.call), (std::vector<std::string>{"260", "304"}));
    }
  }
}

TEST(ConvertedPath, SecondCallsCountIsNotExamined) {
  for (const Twin& twin : kTwins) {
    SCOPED_TRACE(twin.name);
    ScriptedOs machine;
    // The platform claims 300 bytes every time, but writes a short name.
    (machine.*twin.names)["C:\\x"] = {"C:\\X~1", 300};
    RecordingOs os(machine);
    ScopedOs use(os);
    EXPECT_EQ(twin.text(u"C:\\x"), u"C:\\X~1");
    EXPECT_EQ(SizesOf(os, twin.call), (std::vector<std::string>{"260", "300"}));
  }
}

TEST(ConvertedPath, PathIsCutAtNulAndStrippedOfBlanks) {
  for (const Twin& twin : kTwins) {
    SCOPED_TRACE(twin.name);
    ScriptedOs machine;
    (machine.*twin.names)["C:\\x"] = Answer("C:\\X");
    RecordingOs os(machine);
    ScopedOs use(os);
    EXPECT_EQ(twin.text(u"  C:\\x  \0C:\\y"s), u"C:\\X");
    EXPECT_EQ(Described(os.calls()),
              (std::vector<std::string>{std::string(twin.call) + "(C:\\x, 260)",
                                        std::string(twin.wideCall) + "(C:\\x, 5)"}));
    // Nothing left: no call at all.
    for (const std::u16string& empty : {u""s, u"   "s, u"\0C:\\x"s, u" \0C:\\x"s})
      EXPECT_EQ(twin.text(empty), u"");
    EXPECT_EQ(os.calls().size(), 2u);
  }
}

TEST(RawPathName, SecondCallWithOneMorePlaceThanReported) {
  struct Case {
    const char* name;
    std::u16string path;
    std::int32_t bufferLength;
    std::int32_t want;
    std::u16string buffer;
    std::vector<std::string> sizes;
  };
  const std::u16string name = uR"(C:\PROGRA~1)";  // 11 bytes
  const Case cases[] = {
      // Fitted: reported 11, so 12 places: the name and one NUL.
      {"fits", u"C:\\x", 260, 11, name + u"\0"s, {"260", "12"}},
      // Did not fit: reported 12 with its NUL, so 13 places: the name and two NULs.
      {"too small", u"C:\\x", 5, 11, name + u"\0\0"s, {"5", "13"}},
      {"no room", u"C:\\x", 0, 11, name + u"\0\0"s, {"0", "13"}},
      // Failure: the NULs of the first call, as they were.
      {"missing", u"C:\\missing", 8, 0, std::u16string(8, u'\0'), {"8"}},
      {"missing, no room", u"C:\\missing", 0, 0, u"", {"0"}},
  };
  for (const Twin& twin : kTwins) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(twin.name) + ": " + c.name);
      ScriptedOs machine;
      (machine.*twin.names)["C:\\x"] = Answer(*machine.AnsiFromText(name));
      RecordingOs os(machine);
      ScopedOs use(os);
      std::u16string buffer = u"left over from before";
      EXPECT_EQ(twin.raw(c.path, buffer, c.bufferLength), c.want);
      EXPECT_EQ(buffer, c.buffer);
      EXPECT_EQ(SizesOf(os, twin.call), c.sizes);
    }
  }
}

TEST(RawPathName, PathGoesToThePlatformUnchanged) {
  for (const Twin& twin : kTwins) {
    SCOPED_TRACE(twin.name);
    ScriptedOs machine;
    (machine.*twin.names)["  C:\\x  "] = Answer("C:\\X");
    RecordingOs os(machine);
    ScopedOs use(os);
    std::u16string buffer;
    EXPECT_EQ(twin.raw(u"  C:\\x  ", buffer, 260), 4);
    EXPECT_EQ(buffer, u"C:\\X\0"s);
    for (const RecordedCall& call : os.CallsOf(twin.call)) EXPECT_EQ(call.args[0], "  C:\\x  ");
  }
}

TEST(RawPathName, CountAndBufferAreThePlatformsBytes) {
  for (const Twin& twin : kTwins) {
    SCOPED_TRACE(twin.name);
    ScriptedOs machine;
    machine.wideAnsi = true;
    const std::u16string answer = u"C:\\\u30C6";  // 5 bytes, 4 code units
    (machine.*twin.names)["C:\\x"] = Answer(*machine.AnsiFromText(answer));
    RecordingOs os(machine);
    ScopedOs use(os);
    std::u16string buffer;
    EXPECT_EQ(twin.raw(u"C:\\x", buffer, 260), 5);
    EXPECT_EQ(buffer, answer + u"\0"s);
    EXPECT_EQ(SizesOf(os, twin.call), (std::vector<std::string>{"260", "6"}));
  }
}

TEST(RawPathName, FailedSecondCallIsTheResult) {
  for (const Twin& twin : kTwins) {
    SCOPED_TRACE(twin.name);
    ScriptedOs machine;
    (machine.*twin.names)["C:\\x"] = Answer("C:\\X");
    RecordingOs os(machine);
    os.AddFault(Fault{twin.call, 1});
    ScopedOs use(os);
    std::u16string buffer;
    EXPECT_EQ(twin.raw(u"C:\\x", buffer, 260), 0);
    EXPECT_EQ(buffer, std::u16string(5, u'\0'));
    EXPECT_EQ(SizesOf(os, twin.call), (std::vector<std::string>{"260", "5"}));
  }
}

TEST(IsFolder, AsksAboutThePathUnchanged) {
  ScriptedOs machine;
  machine.folders.insert("C:\\dir");
  RecordingOs os(machine);
  ScopedOs use(os);
  EXPECT_NE(IsFolder(u"C:\\dir"), 0);
  EXPECT_EQ(IsFolder(u" C:\\dir "), 0);
  EXPECT_EQ(IsFolder(u"C:\\dir\\"), 0);
  EXPECT_EQ(Described(os.calls()), (std::vector<std::string>{R"(PathIsDirectoryA(C:\dir))",
                                                             R"(PathIsDirectoryA( C:\dir ))",
                                                             R"(PathIsDirectoryA(C:\dir\))"}));
}

}  // namespace
}  // namespace WIN32API_Library
