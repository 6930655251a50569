// The existing-path resolver and its helpers on a scripted machine: what each
// returns, which platform calls it makes with which arguments and sizes, and
// the reason a caller reads after a failure.
#include "WIN32API_Library/existing_path.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/standin/standin_os.h"
#include "platform/win32_values.h"
#include "tests/support/printable.h"
#include "tests/support/reasons.h"

namespace WIN32API_Library {
namespace {

using checks::kNoReasonLeft;
using namespace std::string_literals;
using checks::Printable;
using platform::Fault;
using platform::FaultKind;
using platform::ForwardingOs;
using platform::kInjectedFailure;
using platform::RecordedCall;
using platform::RecordingOs;
using platform::ScopedOs;
using platform::ScriptedOs;
using platform::Utf8;
namespace win32 = platform::win32;

using Calls = std::vector<std::string>;

constexpr std::uint32_t Drive(char letter) { return 1u << (letter - 'A'); }
constexpr std::uint32_t kFolderAttributes = 0x10;
constexpr std::uint32_t kFileAttributes = 0x20;
constexpr WindowHandle kWindow = 0x1234;

// What the scripted platform answers for a name, with the count it computes.
ScriptedOs::Name Answer(std::string name) { return {std::move(name), std::nullopt}; }
ScriptedOs::Name Answer(std::u16string_view name) { return Answer(Utf8(name)); }

// "Name(arg, arg)" for each call, texts in UTF-8; output buffers left out.
Calls Described(const std::vector<RecordedCall>& calls) {
  Calls out;
  for (const RecordedCall& c : calls) {
    std::string line = c.function + "(";
    bool first = true;
    for (const std::string& arg : c.args) {
      if (arg == "(buffer)") continue;
      line += (first ? "" : ", ") + arg;
      first = false;
    }
    out.push_back(line + ")");
  }
  return out;
}

// The size argument of every call of one function.
Calls SizesOf(const RecordingOs& os, const char* function) {
  Calls sizes;
  for (const RecordedCall& c : os.CallsOf(function)) sizes.push_back(c.args.back());
  return sizes;
}

// A machine with drives A, C, D and Z, some paths on C: with their short and
// long forms, and a server with a share.
class Resolver : public ::testing::Test {
 protected:
  Resolver() {
    machine.currentFolder = u"C:\\work";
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
    machine.attributes[longForm] = folder ? kFolderAttributes : kFileAttributes;
    if (folder) machine.folders.insert(longForm);
  }
  void AddNetworkPath(const std::string& path, bool folder) {
    machine.attributes[path] = folder ? kFolderAttributes : kFileAttributes;
    if (folder) machine.folders.insert(path);
  }

  struct Case {
    std::u16string in;
    bool withSeparator;
    WindowHandle window;
    std::u16string want;
    // What the caller reads afterwards when `want` is empty.
    std::uint32_t reason = 0;
    // Every platform call made, in order, when the row states them.
    std::optional<Calls> calls = std::nullopt;
  };

  void Expect(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(Printable(c.in) + (c.withSeparator ? " with separator" : "") +
                   (c.window ? " with window" : ""));
      ASSERT_TRUE(!c.want.empty() || c.reason != 0) << "a failure row states its reason";
      RecordingOs os(machine);
      ScopedOs use(os);
      os.SetLastError(kNoReasonLeft);
      EXPECT_EQ(GetExistingPath(c.in, c.withSeparator, c.window), c.want);
      if (c.want.empty()) {
        EXPECT_EQ(os.LastError(), c.reason);
      }
      if (c.calls) {
        EXPECT_EQ(Described(os.calls()), *c.calls);
      }
    }
  }

  ScriptedOs machine;
};

TEST_F(Resolver, CleaningReachesTheSamePath) {
  const Calls dirCalls = {R"(GetShortPathNameW(C:\dir, 260))", R"(GetLongPathNameW(C:\dir, 260))"};
  Expect({
      {uR"(C:\dir)", false, 0, uR"(C:\dir)", 0, dirCalls},
      {uR"(   C:\dir  )", false, 0, uR"(C:\dir)", 0, dirCalls},
      {u"C:\\dir\0C:\\other"s, false, 0, uR"(C:\dir)", 0, dirCalls},
      {uR"("C:\dir")", false, 0, uR"(C:\dir)", 0, dirCalls},
      {uR"( " C:\dir\ " )", false, 0, uR"(C:\dir)", 0, dirCalls},
      {uR"(C:\dir\ \ )", false, 0, uR"(C:\dir)", 0, dirCalls},
      {uR"(C:\dir/\/)", false, 0, uR"(C:\dir)", 0, dirCalls},
      // A lone leading quote stays, and its root "C: names no drive.
      {uR"("C:\dir)", false, 0, u"", win32::kErrorInvalidDrive, Calls{}},
      {uR"(C:\dir")", false, 0, u"", win32::kErrorFileNotFound,
       Calls{R"(GetShortPathNameW(C:\dir", 260))"}},
  });
}

TEST_F(Resolver, NothingLeftAfterCleaningAsksNothing) {
  const Calls none;
  const std::uint32_t invalid = win32::kErrorInvalidParameter;
  for (bool withSeparator : {false, true}) {
    Expect({
        {u"", withSeparator, 0, u"", invalid, none},
        {u"    ", withSeparator, 0, u"", invalid, none},
        {uR"( \ / \ )", withSeparator, 0, u"", invalid, none},
        {uR"("")", withSeparator, 0, u"", invalid, none},
        {uR"(" \ ")", withSeparator, 0, u"", invalid, none},
        {u"\0C:\\dir"s, withSeparator, 0, u"", invalid, none},
        // Nothing is left to read as a special folder either.
        {u"  ", withSeparator, kWindow, u"", invalid, none},
    });
  }
}

TEST_F(Resolver, BareDriveIsTestedByTheDriveMask) {
  const Calls mask = {"GetLogicalDrives()"};
  const std::uint32_t noDrive = win32::kErrorInvalidDrive;
  Expect({
      {u"C:", false, 0, u"C:", 0, mask},
      {u"c:", false, 0, u"c:", 0, mask},
      // A root is cleaned to its drive, so the file system is not asked.
      {uR"(C:\)", false, 0, u"C:", 0, mask},
      {u"d:/", false, 0, u"d:", 0, mask},
      // The first and the last letter.
      {u"a:", false, 0, u"a:", 0, mask},
      {u"Z:", false, 0, u"Z:", 0, mask},
      {u"B:", false, 0, u"", noDrive, mask},
      {u"Q:", false, 0, u"", noDrive, mask},
      {u"q:", false, 0, u"", noDrive, mask},
      {u"Q:", true, 0, u"", noDrive, mask},
      // A drive that is a folder gets its separator. The bare drive is the
      // drive's current folder, measured by its full form.
      {u"C:", true, 0, uR"(C:\)", 0,
       Calls{"GetLogicalDrives()", "GetFullPathNameW(C:, 3)", "GetFullPathNameW(C:, 9)",
             "PathIsDirectoryW(C:)"}},
  });
}

TEST_F(Resolver, PathBeyondTheDriveGoesThroughShortThenLongName) {
  Expect({
      {uR"(c:\program files\app)", false, 0, uR"(C:\Program Files\App)", 0,
       Calls{R"(GetShortPathNameW(c:\program files\app, 260))",
             R"(GetLongPathNameW(C:\PROGRA~1\APP, 260))"}},
      {uR"(c:\program files\app)", true, 0, uR"(C:\Program Files\App\)", 0,
       Calls{R"(GetShortPathNameW(c:\program files\app, 260))",
             R"(GetLongPathNameW(C:\PROGRA~1\APP, 260))",
             R"(PathIsDirectoryW(C:\Program Files\App))"}},
      // Without a short form the path is missing, whatever else could find it.
      {uR"(C:\noshort)", true, 0, u"", win32::kErrorFileNotFound,
       Calls{R"(GetShortPathNameW(C:\noshort, 260))"}},
      {uR"(C:\nolong)", false, 0, u"", win32::kErrorFileNotFound,
       Calls{R"(GetShortPathNameW(C:\nolong, 260))", R"(GetLongPathNameW(C:\NOLONG, 260))"}},
      {uR"(C:\missing)", true, 0, u"", win32::kErrorFileNotFound},
  });
}

TEST_F(Resolver, NetworkPathWithShareIsTestedByItsAttributes) {
  Expect({
      {uR"(\\srv\share)", false, 0, uR"(\\srv\share)", 0,
       Calls{R"(GetFileAttributesW(\\srv\share))"}},
      {uR"(\\srv\share\)", true, 0, uR"(\\srv\share\)", 0,
       Calls{R"(GetFileAttributesW(\\srv\share))", R"(PathIsDirectoryW(\\srv\share))"}},
      {uR"(\\srv\share\dir\a.txt)", true, 0, uR"(\\srv\share\dir\a.txt)"},
      // Forward slashes only: the separator appended is a "/".
      {u"//srv/share/dir", true, 0, u"//srv/share/dir/"},
      {u"//srv/share/dir/", false, 0, u"//srv/share/dir"},
      {uR"(\\srv/share)", true, 0, uR"(\\srv/share/)"},
      {uR"(\\srv\gone)", true, 0, u"", win32::kErrorFileNotFound,
       Calls{R"(GetFileAttributesW(\\srv\gone))"}},
  });
}

TEST_F(Resolver, ServerNamesAndNamesWithoutRootAreNotFoundOffTheNetwork) {
  for (const char16_t* name : {uR"(\\srv)", uR"(\\\srv)", u"//srv/", u"SOMEDOMAIN", uR"(dir\x)"}) {
    for (bool withSeparator : {false, true}) {
      SCOPED_TRACE(Printable(name));
      RecordingOs os(machine);
      ScopedOs use(os);
      EXPECT_EQ(GetExistingPath(name, withSeparator), u"");
      // The network listed nothing: its own reason stands (this machine has
      // no network calls at all).
      EXPECT_EQ(os.LastError(), win32::kErrorCallNotImplemented);
      EXPECT_FALSE(os.CallsOf("WNetOpenEnumW").empty());
      // Neither the drives nor the file system are asked about such a name.
      for (const char* call : {"GetLogicalDrives", "GetShortPathNameW", "GetFileAttributesW"})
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
      {uR"(C:\missing)", false, kWindow, u"", win32::kErrorFileNotFound},
      {uR"(C:\noshort)", false, kWindow, u"", win32::kErrorFileNotFound},
  });
}

TEST_F(Resolver, TrailingSeparatorFollowsTheFlagAndTheKindOfPath) {
  Expect({
      {uR"(C:\dir)", true, 0, uR"(C:\dir\)"},
      {uR"(C:\dir\)", false, 0, uR"(C:\dir)"},
      // A file never gets one.
      {uR"(C:\dir\a.txt)", true, 0, uR"(C:\dir\a.txt)", 0,
       Calls{R"(GetShortPathNameW(C:\dir\a.txt, 260))", R"(GetLongPathNameW(C:\dir\a.txt, 260))",
             R"(PathIsDirectoryW(C:\dir\a.txt))"}},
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

// Every step of the resolver that can fail hands its reason to the caller.
TEST_F(Resolver, TheReasonOfTheFailedStepReachesTheCaller) {
  const struct {
    const char* what;
    std::u16string in;
    Fault fault;
  } cases[] = {
      {"short name", uR"(C:\dir)", {"GetShortPathNameW", 0, FaultKind::Fail, win32::kErrorSharingViolation}},
      {"long name", uR"(C:\dir)", {"GetLongPathNameW", 0, FaultKind::Fail, win32::kErrorAccessDenied}},
      {"drive mask", u"C:", {"GetLogicalDrives", 0}},
      {"share attributes", uR"(\\srv\share)", {"GetFileAttributesW", 0, FaultKind::Fail, 64}},
      {"network of a server", uR"(\\srv)", {"WNetOpenEnumW", 0, FaultKind::Fail, win32::kErrorNoNetwork}},
      {"network of a name", u"SOMEDOMAIN", {"WNetOpenEnumW", 0, FaultKind::Fail, win32::kErrorNoNetwork}},
  };
  for (const auto& c : cases) {
    for (bool withSeparator : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (withSeparator ? " with separator" : ""));
      RecordingOs os(machine);
      os.AddFault(c.fault);
      ScopedOs use(os);
      EXPECT_EQ(GetExistingPath(c.in, withSeparator), u"");
      EXPECT_EQ(os.LastError(), c.fault.code);
    }
  }
}

// Names travel to the platform in the wide calls as they are written, so a
// name the ANSI code page cannot spell is found like any other, and a
// character whose second ANSI byte is that of "\" is no separator.
TEST(ResolverNames, NamesTheCodePageCannotSpellAreFoundUnderTheirRealNames) {
  const struct {
    std::u16string name;
    bool wideAnsi;
  } cases[] = {
      {u"C:\\\uCE74\uD398", false},             // Hangul: beyond the Latin-1 toy page
      {u"C:\\caf\u00E9 \U0001F3B5", true},       // beyond 16 bits: neither toy page
      {u"C:\\\u00A5\\\u20A9", false},            // yen and won signs
      {u"C:\\data\u305C", true},                // ANSI: ... B0 5C
      {u"C:\\plain", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Printable(c.name));
    ScriptedOs machine;
    machine.driveMask = Drive('C');
    machine.wideAnsi = c.wideAnsi;
    machine.shortNames[Utf8(c.name)] = Answer(R"(C:\SHORT~1)");
    machine.longNames[R"(C:\SHORT~1)"] = Answer(c.name);
    machine.folders.insert(Utf8(c.name));
    machine.attributes[Utf8(c.name)] = kFolderAttributes;
    RecordingOs os(machine);
    ScopedOs use(os);

    EXPECT_EQ(GetExistingPath(c.name, true), c.name + u"\\");
    EXPECT_EQ(GetExistingPath(c.name + u"\\ ", false), c.name);
    EXPECT_EQ(GetShortPath(c.name), uR"(C:\SHORT~1)");
    EXPECT_EQ(GetLongPath(uR"(C:\SHORT~1)"), c.name);
    EXPECT_NE(IsFolder(c.name), 0);
    ASSERT_FALSE(os.CallsOf("GetShortPathNameW").empty());
    EXPECT_EQ(os.CallsOf("GetShortPathNameW").front().args.front(), Utf8(c.name));
    EXPECT_TRUE(os.CallsOf("GetShortPathNameA").empty());
  }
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
  std::uint32_t reason = 0;  // checked when given: the text read in the code page is none
};

TEST(BufferToText, EveryKindOfValueAndLength) {
  const std::uint32_t noText = win32::kErrorNoUnicodeTranslation;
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
      {"text ending in a lead byte", {u"\uB041"s}, -1, u"", true, noText},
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
      {"bytes ending in a lead byte", {Bytes{0x41, 0xB0}}, -1, u"", true, noText},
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
    machine.SetLastError(kNoReasonLeft);
    EXPECT_EQ(BufferToText(c.value, c.length), c.want);
    if (c.reason != 0) {
      EXPECT_EQ(machine.LastError(), c.reason);
    }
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
  std::u16string (*text)(TextView);
  std::int32_t (*raw)(TextView, std::u16string&, std::int32_t);
  std::map<std::string, ScriptedOs::Name> ScriptedOs::*names;
  const char* ansiCall;  // the raw procedures' call, counting ANSI bytes
  const char* wideCall;  // the text procedures' call; confirms each raw answer
};
const Twin kTwins[] = {
    {"short", GetShortPath, ShortPathName, &ScriptedOs::shortNames, "GetShortPathNameA",
     "GetShortPathNameW"},
    {"long", GetLongPath, LongPathName, &ScriptedOs::longNames, "GetLongPathNameA",
     "GetLongPathNameW"},
};

TEST(ConvertedPath, SecondCallOnlyWhenTheNameDoesNotFitIn260CodeUnits) {
  struct Case {
    const char* name;
    std::u16string answer;
    Calls sizes;
  };
  const std::u16string kana(256, u'\u3042');  // two bytes each in a double-byte code page
  std::u16string music;  // 128 characters beyond 16 bits: two code units each
  for (int i = 0; i < 128; ++i) music += u"\U0001F3B5";
  const Case cases[] = {
      {"259 units fit", u"C:\\" + std::u16string(256, u'a'), {"260"}},
      {"260 units need 261", u"C:\\" + std::u16string(257, u'a'), {"260", "261"}},
      {"much longer", u"C:\\" + std::u16string(997, u'a'), {"260", "1001"}},
      {"259 units of 515 ANSI bytes fit", u"C:\\" + kana, {"260"}},
      {"259 units of 131 characters fit", u"C:\\" + music, {"260"}},
      {"260 units of 132 characters", u"C:\\" + music + u"x", {"260", "261"}},
  };
  for (const Twin& twin : kTwins) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(twin.name) + ": " + c.name);
      ScriptedOs machine;
      (machine.*twin.names)["C:\\x"] = Answer(c.answer);
      RecordingOs os(machine);
      ScopedOs use(os);
      EXPECT_EQ(twin.text(u"C:\\x"), c.answer);
      EXPECT_EQ(SizesOf(os, twin.wideCall), c.sizes);
      for (const RecordedCall& call : os.CallsOf(twin.wideCall)) EXPECT_EQ(call.args[0], "C:\\x");
      EXPECT_TRUE(os.CallsOf(twin.ansiCall).empty());
    }
  }
}

TEST(ConvertedPath, FailuresGiveNothingAndTheirReason) {
  const std::string longName = "C:\\" + std::string(300, 'a');
  const struct {
    const char* what;
    std::u16string path;
    ScriptedOs::Name answer;  // for C:\x
    std::optional<Fault> fault;
    Calls sizes;
    std::uint32_t reason;
  } cases[] = {
      // The first call fails: no second one.
      {"missing", u"C:\\missing", Answer(longName), std::nullopt, {"260"},
       win32::kErrorFileNotFound},
      // The second call fails: its buffer stays all NULs.
      {"second call fails", u"C:\\x", Answer(longName), Fault{"", 1}, {"260", "304"},
       kInjectedFailure},
      // The name grew between the two calls: the second does not fit either
      // and writes nothing.
      {"name grew", u"C:\\x", {longName, 300}, std::nullopt, {"260", "300"},
       win32::kErrorInsufficientBuffer},
  };
  for (const Twin& twin : kTwins) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(twin.name) + ": " + c.what);
      ScriptedOs machine;
      (machine.*twin.names)["C:\\x"] = c.answer;
      RecordingOs os(machine);
      if (c.fault) os.AddFault(*c.fault);
      ScopedOs use(os);
      os.SetLastError(kNoReasonLeft);
      EXPECT_EQ(twin.text(c.path), u"");
      EXPECT_EQ(os.LastError(), c.reason);
      EXPECT_EQ(SizesOf(os, twin.wideCall), c.sizes);
    }
  }
}

// The answer is the text the call says it wrote, as every text call is read:
// a call that never says its text fitted gives nothing, whatever its buffer
// holds, and one that counts fewer units than it wrote gives those.
TEST(ConvertedPath, TheAnswerIsWhatTheCallSaysItWrote) {
  const struct {
    const char* what;
    ScriptedOs::Name answer;
    std::u16string want;
    std::uint32_t reason;
    Calls sizes;
  } cases[] = {
      {"claims 300 units every time, writes a short name", {"C:\\X~1", 300}, u"",
       win32::kErrorInsufficientBuffer, {"260", "300"}},
      {"counts 3 units of the 6 it wrote", {"C:\\X~1", 3}, u"C:\\", kNoReasonLeft, {"260"}},
  };
  for (const Twin& twin : kTwins) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(twin.name) + ": " + c.what);
      ScriptedOs machine;
      (machine.*twin.names)["C:\\x"] = c.answer;
      RecordingOs os(machine);
      ScopedOs use(os);
      os.SetLastError(kNoReasonLeft);
      EXPECT_EQ(Printable(twin.text(u"C:\\x")), Printable(c.want));
      EXPECT_EQ(os.LastError(), c.reason);
      EXPECT_EQ(SizesOf(os, twin.wideCall), c.sizes);
    }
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
    EXPECT_EQ(Described(os.calls()), (Calls{std::string(twin.wideCall) + "(C:\\x, 260)"}));
    // Nothing left: no call at all.
    for (const std::u16string& empty : {u""s, u"   "s, u"\0C:\\x"s, u" \0C:\\x"s}) {
      SCOPED_TRACE(Printable(empty));
      os.SetLastError(kNoReasonLeft);
      EXPECT_EQ(twin.text(empty), u"");
      EXPECT_EQ(os.LastError(), win32::kErrorInvalidParameter);
    }
    EXPECT_EQ(os.calls().size(), 1u);
  }
}

TEST(RawPathName, SecondCallWithOneMorePlaceThanReported) {
  struct Case {
    const char* name;
    std::u16string path;
    std::int32_t bufferLength;
    std::int32_t want;
    std::u16string buffer;
    Calls sizes;
    std::uint32_t reason = 0;  // when `want` is 0
  };
  const std::u16string name = uR"(C:\PROGRA~1)";  // 11 bytes
  const Case cases[] = {
      // Fitted: reported 11, so 12 places: the name and one NUL.
      {"fits", u"C:\\x", 260, 11, name + u"\0"s, {"260", "12"}},
      // Did not fit: reported 12 with its NUL, so 13 places: the name and two NULs.
      {"too small", u"C:\\x", 5, 11, name + u"\0\0"s, {"5", "13"}},
      {"no room", u"C:\\x", 0, 11, name + u"\0\0"s, {"0", "13"}},
      // Failure: the NULs of the first call, as they were.
      {"missing", u"C:\\missing", 8, 0, std::u16string(8, u'\0'), {"8"},
       win32::kErrorFileNotFound},
      {"missing, no room", u"C:\\missing", 0, 0, u"", {"0"}, win32::kErrorFileNotFound},
  };
  for (const Twin& twin : kTwins) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(twin.name) + ": " + c.name);
      ScriptedOs machine;
      (machine.*twin.names)["C:\\x"] = Answer(name);
      RecordingOs os(machine);
      ScopedOs use(os);
      os.SetLastError(kNoReasonLeft);
      std::u16string buffer = u"left over from before";
      EXPECT_EQ(twin.raw(c.path, buffer, c.bufferLength), c.want);
      EXPECT_EQ(buffer, c.buffer);
      EXPECT_EQ(SizesOf(os, twin.ansiCall), c.sizes);
      if (c.want == 0) {
        EXPECT_EQ(os.LastError(), c.reason);
      }
    }
  }
}

TEST(RawPathName, PathGoesToThePlatformUnchanged) {
  for (const Twin& twin : kTwins) {
    SCOPED_TRACE(twin.name);
    ScriptedOs machine;
    machine.currentFolder = u"C:\\work";  // "  C:\\x  " is a relative path
    (machine.*twin.names)["  C:\\x  "] = Answer("C:\\X");
    RecordingOs os(machine);
    ScopedOs use(os);
    std::u16string buffer;
    EXPECT_EQ(twin.raw(u"  C:\\x  ", buffer, 260), 4);
    EXPECT_EQ(buffer, u"C:\\X\0"s);
    for (const RecordedCall& call : os.CallsOf(twin.ansiCall)) EXPECT_EQ(call.args[0], "  C:\\x  ");
    // The answer is confirmed by the wide call, with room for the answer.
    EXPECT_EQ(SizesOf(os, twin.wideCall), Calls{"5"});
  }
}

TEST(RawPathName, CountAndBufferAreThePlatformsBytes) {
  for (const Twin& twin : kTwins) {
    SCOPED_TRACE(twin.name);
    ScriptedOs machine;
    machine.wideAnsi = true;
    const std::u16string answer = u"C:\\\u30C6";  // 5 bytes, 4 code units
    (machine.*twin.names)["C:\\x"] = Answer(answer);
    RecordingOs os(machine);
    ScopedOs use(os);
    std::u16string buffer;
    EXPECT_EQ(twin.raw(u"C:\\x", buffer, 260), 5);
    EXPECT_EQ(buffer, answer + u"\0"s);
    EXPECT_EQ(SizesOf(os, twin.ansiCall), (Calls{"260", "6"}));
  }
}

TEST(RawPathName, FailedSecondCallIsTheResult) {
  for (const Twin& twin : kTwins) {
    SCOPED_TRACE(twin.name);
    ScriptedOs machine;
    (machine.*twin.names)["C:\\x"] = Answer("C:\\X");
    RecordingOs os(machine);
    os.AddFault(Fault{twin.ansiCall, 1, FaultKind::Fail, win32::kErrorSharingViolation});
    ScopedOs use(os);
    std::u16string buffer;
    EXPECT_EQ(twin.raw(u"C:\\x", buffer, 260), 0);
    EXPECT_EQ(buffer, std::u16string(5, u'\0'));
    EXPECT_EQ(SizesOf(os, twin.ansiCall), (Calls{"260", "5"}));
    EXPECT_EQ(os.LastError(), win32::kErrorSharingViolation);
  }
}

// The ANSI name calls as the platform makes them where its code page lacks a
// character: from the wide answer, a look-alike ("a" for "ā") where it has one,
// else "?". Nothing in the bytes shows the change.
class BestFitNames : public ForwardingOs {
 public:
  using ForwardingOs::ForwardingOs;
  std::uint32_t GetShortPathNameA(const char* p, char* b, std::uint32_t s) override {
    return Answer(&Os::GetShortPathNameW, p, b, s);
  }
  std::uint32_t GetLongPathNameA(const char* p, char* b, std::uint32_t s) override {
    return Answer(&Os::GetLongPathNameW, p, b, s);
  }

 private:
  // Paths reach it in the Latin-1 toy code page: a byte is a code unit.
  std::uint32_t Answer(std::uint32_t (Os::*wide)(const char16_t*, char16_t*, std::uint32_t),
                       const char* path, char* buffer, std::uint32_t size) {
    const std::string bytes(path);
    const std::u16string widePath(bytes.begin(), bytes.end());
    std::u16string answer(1024, u'\0');
    const std::uint32_t n = (target().*wide)(widePath.c_str(), answer.data(), 1024);
    if (n == 0) return 0;
    answer.resize(n);
    std::string ansi;
    for (char16_t c : answer) ansi += c <= 0xFF ? char(c) : c == u'\u0101' ? 'a' : '?';
    if (ansi.size() >= size) return std::uint32_t(ansi.size() + 1);
    std::copy(ansi.begin(), ansi.end(), buffer);
    buffer[ansi.size()] = 0;
    return std::uint32_t(ansi.size());
  }
};

// The raw procedures count the bytes of the ANSI code page, so a name it
// cannot spell, on the way in or in the answer, is refused, never replaced by
// a look-alike.
TEST(RawPathName, NamesTheCodePageCannotSpellAreRefused) {
  const struct {
    const char* what;
    std::u16string path;
    std::u16string answer;
    std::int32_t want;
  } cases[] = {
      {"a plain answer", u"C:\\x", u"C:\\X~1", 6},
      {"an answer with a look-alike", u"C:\\x", u"C:\\M\u0101ori", 0},
      {"an answer with a substitute mark", u"C:\\x", u"C:\\\uCE74\uD398", 0},
      {"a path the code page cannot spell", u"C:\\\uCE74\uD398", u"C:\\X~1", 0},
  };
  for (const Twin& twin : kTwins) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(twin.name) + ": " + c.what);
      ScriptedOs machine;
      (machine.*twin.names)[Utf8(c.path)] = Answer(c.answer);
      BestFitNames platform(machine);
      RecordingOs os(platform);
      ScopedOs use(os);
      os.SetLastError(kNoReasonLeft);
      std::u16string buffer;
      EXPECT_EQ(twin.raw(c.path, buffer, 8), c.want);
      if (c.want == 0) {
        EXPECT_EQ(Printable(buffer), Printable(std::u16string(8, u'\0')));
        EXPECT_EQ(os.LastError(), win32::kErrorNoUnicodeTranslation);
      } else {
        EXPECT_EQ(buffer, c.answer + u"\0"s);
      }
    }
  }
}

TEST(IsFolder, AsksAboutThePathUnchangedAndTellsWhyNot) {
  const struct {
    std::u16string path;
    std::optional<Fault> fault;
    bool want;
    std::uint32_t reason;  // when `want` is false
    Calls calls;
  } cases[] = {
      {u"C:\\dir", std::nullopt, true, 0, {R"(PathIsDirectoryW(C:\dir))"}},
      {u"C:\\\uCE74\uD398", std::nullopt, true, 0,
       {"PathIsDirectoryW(" + Utf8(u"C:\\\uCE74\uD398") + ")"}},
      // A leading blank makes it a relative path, measured by its full form.
      {u" C:\\dir ", std::nullopt, false, win32::kErrorFileNotFound,
       {R"(GetFullPathNameW( C:\dir , 9))", R"(GetFullPathNameW( C:\dir , 17))",
        R"(PathIsDirectoryW( C:\dir ))", R"(GetFullPathNameW( C:\dir , 9))",
        R"(GetFullPathNameW( C:\dir , 17))", R"(GetFileAttributesW( C:\dir ))"}},
      {u"C:\\dir\\", std::nullopt, false, win32::kErrorFileNotFound,
       {R"(PathIsDirectoryW(C:\dir\))", R"(GetFileAttributesW(C:\dir\))"}},
      // A file is there but is no folder.
      {u"C:\\a.txt", std::nullopt, false, win32::kErrorDirectory,
       {R"(PathIsDirectoryW(C:\a.txt))", R"(GetFileAttributesW(C:\a.txt))"}},
      // The query of the attributes does not replace the call's own reason.
      {u"C:\\gone", Fault{"PathIsDirectoryW", 0, FaultKind::Fail, win32::kErrorSharingViolation},
       false, win32::kErrorSharingViolation,
       {R"(PathIsDirectoryW(C:\gone))", R"(GetFileAttributesW(C:\gone))"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Printable(c.path));
    ScriptedOs machine;
    machine.currentFolder = u"C:\\work";
    machine.folders.insert("C:\\dir");
    machine.folders.insert(Utf8(u"C:\\\uCE74\uD398"));
    machine.attributes["C:\\a.txt"] = kFileAttributes;
    machine.attributes["C:\\dir"] = kFolderAttributes;
    RecordingOs os(machine);
    if (c.fault) os.AddFault(*c.fault);
    ScopedOs use(os);
    os.SetLastError(kNoReasonLeft);
    EXPECT_EQ(IsFolder(c.path) != 0, c.want);
    if (!c.want) {
      EXPECT_EQ(os.LastError(), c.reason);
    }
    EXPECT_EQ(Described(os.calls()), c.calls);
  }
}

// The folder query of the platform does not always say why a path is no
// folder (Wine leaves no reason for a network path): the attribute query's
// reason is given then, never one left over from before.
TEST(IsFolder, AQueryThatLeavesNoReasonGivesTheAttributeQuerysReason) {
  struct Quiet : ForwardingOs {
    using ForwardingOs::ForwardingOs;
    std::uint32_t PathIsDirectoryW(const char16_t*) override { return 0; }
  };
  ScriptedOs machine;
  Quiet quiet(machine);
  ScopedOs use(quiet);
  for (const char16_t* path : {uR"(\\srv\gone)", uR"(C:\gone)"}) {
    SCOPED_TRACE(Printable(path));
    quiet.SetLastError(kNoReasonLeft);
    EXPECT_EQ(IsFolder(path), 0);
    EXPECT_EQ(quiet.LastError(), win32::kErrorFileNotFound);
  }
}

}  // namespace
}  // namespace WIN32API_Library
