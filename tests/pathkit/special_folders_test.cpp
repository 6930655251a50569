// Special folders on a scripted machine whose shell has a folder C:\SF<n> for
// each number the name table uses: which number each name selects, how the
// rest joins, which kinds of value count, the resolver's pre-step, and the
// reason a caller reads after a failure.
#include "WIN32API_Library/special_folders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "WIN32API_Library/existing_path.h"
#include "platform/standin/standin_os.h"
#include "platform/win32_values.h"
#include "tests/support/printable.h"
#include "tests/support/reasons.h"
#include "tests/support/special_folder_names.h"

namespace WIN32API_Library {
namespace {

using checks::kNoReasonLeft;
using namespace std::string_literals;
using checks::Printable;
using namespace checks;
using platform::Fault;
using platform::FaultKind;
using platform::RecordingOs;
using platform::ScopedOs;
using platform::ScriptedOs;
using platform::Utf8;
namespace win32 = platform::win32;

constexpr WindowHandle kWindow = 0x1234;
constexpr int kNumbersWithFolders[] = {0, 2, 3, 5, 6, 7, 8, 9, 10, 11, 16, 17, 19, 20, 21, 22, 23, 24, 25, 26};

std::string FolderOf(int number) { return "C:\\SF" + std::to_string(number); }
std::u16string Widen(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

class SpecialFolders : public ::testing::Test {
 protected:
  SpecialFolders() {
    machine.driveMask = 1u << ('C' - 'A');
    for (int n : kNumbersWithFolders) {
      const std::string folder = FolderOf(n);
      machine.specialFolders[n] = folder;
      machine.shortNames[folder] = {folder, std::nullopt};
      machine.longNames[folder] = {folder, std::nullopt};
      machine.folders.insert(folder);
    }
  }

  // The result, the numbers the shell was asked for with their owner window,
  // and the reason left.
  struct Outcome {
    std::u16string result;
    std::vector<std::string> shellCalls;  // "owner number create"
    std::uint32_t reason;
  };
  Outcome Run(WindowHandle window, const Value& folder, std::optional<Fault> fault = {}) {
    RecordingOs os(machine);
    if (fault) os.AddFault(*fault);
    ScopedOs use(os);
    os.SetLastError(kNoReasonLeft);
    Outcome out{GetSpecialFolder(window, folder), {}, os.LastError()};
    // The arguments: owner, buffer, number, create.
    for (const auto& call : os.CallsOf("SHGetSpecialFolderPathW"))
      out.shellCalls.push_back(call.args[0] + " " + call.args[2] + " " + call.args[3]);
    return out;
  }

  ScriptedOs machine;
};

TEST_F(SpecialFolders, EveryNameSelectsItsNumberInAnyLetterCase) {
  const std::vector<NamedFolder> cases = EveryWrittenName();

  for (const NamedFolder& c : cases) {
    SCOPED_TRACE(Printable(c.name));
    const Outcome out = Run(kWindow, c.name);
    EXPECT_EQ(out.result, Widen(FolderOf(c.number)) + u"\\");
    EXPECT_EQ(out.shellCalls, std::vector<std::string>{"4660 " + std::to_string(c.number) + " 0"});
  }
}

TEST_F(SpecialFolders, TheRestJoinsWithOneSeparatorAndOtherTextsComeBackUnchanged) {
  const struct {
    std::u16string in;
    std::u16string want;
  } cases[] = {
      {uR"(DESKTOP\a.txt)", uR"(C:\SF0\a.txt)"},
      {uR"(DESKTOP\\a.txt)", uR"(C:\SF0\a.txt)"},
      {uR"(desktop\Notes\A.TXT)", uR"(C:\SF0\Notes\A.TXT)"},
      {uR"(DESKTOP\)", uR"(C:\SF0\)"},
      {uR"(マイ ドキュメント\x/y)", uR"(C:\SF5\x/y)"},
      // No name: the text as given, not upper-cased.
      {uR"(DESKTOP/a.txt)", uR"(DESKTOP/a.txt)"},
      {u" DESKTOP", u" DESKTOP"},
      {u"DESKTOP ", u"DESKTOP "},
      {uR"(C:\Windows)", uR"(C:\Windows)"},
      {u"", u""},
      {u"5", u"5"},
      {u"NETHOODS", u"NETHOODS"},
      {u"マイ\u3000ドキュメント", u"マイ\u3000ドキュメント"},  // an ideographic space
      {u"desktop\0x"s, u"desktop\0x"s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Printable(c.in));
    EXPECT_EQ(Run(0, c.in).result, c.want);
  }
}

TEST_F(SpecialFolders, OnlyIntegersAreNumbers) {
  const std::uint32_t noFolder = win32::kErrorFileNotFound;  // the shell's reason here
  const std::uint32_t invalid = win32::kErrorInvalidParameter;
  const struct {
    const char* what;
    Value in;
    std::u16string want;
    std::uint32_t reason = 0;  // what the caller reads when `want` is empty
  } cases[] = {
      {"32-bit", Value(5), uR"(C:\SF5\)"},
      {"16-bit", Value(std::int16_t(24)), uR"(C:\SF24\)"},
      {"32-bit without a folder", Value(18), u"", noFolder},
      {"negative", Value(-1), u"", noFolder},
      {"floating-point", Value(5.0), u"", invalid},
      {"byte", Value(std::uint8_t(5)), u"", invalid},
      {"Boolean", Value::Boolean(true), u"", invalid},
      {"date", Value(DateValue{5}), u"", invalid},
      {"empty", Value(), u"", invalid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome out = Run(0, c.in);
    EXPECT_EQ(out.result, c.want);
    if (c.want.empty()) {
      EXPECT_EQ(out.reason, c.reason);
    }
  }
}

// A shell that names a folder the file system does not have: the rest alone
// would name some other place, so the answer is the empty text either way,
// with the resolver's reason.
TEST_F(SpecialFolders, AFolderThatDoesNotExistGivesTheEmptyText) {
  machine.specialFolders[0] = R"(C:\gone)";
  for (const std::u16string in : {u"DESKTOP", uR"(DESKTOP\a.txt)", uR"(DESKTOP\\a.txt)"}) {
    SCOPED_TRACE(Printable(in));
    const Outcome out = Run(0, in);
    EXPECT_EQ(out.result, u"");
    EXPECT_EQ(out.reason, win32::kErrorFileNotFound);
  }
}

// A shell that fills the whole buffer without a NUL: nothing past the buffer
// is read, and the call counts as failed.
TEST_F(SpecialFolders, ABufferWithoutNulCountsAsFailure) {
  struct Overfilling : platform::ForwardingOs {
    using ForwardingOs::ForwardingOs;
    bool SHGetSpecialFolderPathW(WindowHandle, char16_t* buffer, int, bool) override {
      std::fill(buffer, buffer + 260, u'A');
      return true;
    }
  } os(machine);
  ScopedOs use(os);
  EXPECT_EQ(GetSpecialFolder(0, u"DESKTOP"), u"");
  EXPECT_EQ(os.LastError(), win32::kErrorInsufficientBuffer);
  os.SetLastError(kNoReasonLeft);
  EXPECT_EQ(GetSpecialFolder(0, 5), u"");
  EXPECT_EQ(os.LastError(), win32::kErrorInsufficientBuffer);
}

// The shell's reason and the resolver's travel to the caller as they were.
TEST_F(SpecialFolders, TheReasonOfTheFailedStepReachesTheCaller) {
  const struct {
    const char* what;
    Fault fault;
  } faults[] = {
      {"the shell", {"SHGetSpecialFolderPathW", 0}},
      {"the resolver", {"GetShortPathNameW", 0, FaultKind::Fail, win32::kErrorSharingViolation}},
      {"the resolver's long name", {"GetLongPathNameW", 0, FaultKind::Fail, win32::kErrorAccessDenied}},
  };
  for (const auto& f : faults) {
    for (const Value& in : {Value(uR"(DESKTOP\a.txt)"), Value(u"personal"), Value(5)}) {
      SCOPED_TRACE(std::string(f.what) + " " + Printable(BufferToText(in, std::nullopt)));
      const Outcome out = Run(0, in, f.fault);
      EXPECT_EQ(out.result, u"");
      EXPECT_EQ(out.reason, f.fault.code);
    }
  }
}

// The shell's folder travels under its real name, also where the code page
// cannot spell it.
TEST_F(SpecialFolders, AFolderTheCodePageCannotSpellIsFoundUnderItsRealName) {
  const std::u16string documents = u"C:\\\uBB38\uC11C \U0001F3B5";
  machine.specialFolders[5] = Utf8(documents);
  machine.shortNames[Utf8(documents)] = {R"(C:\DOCUME~1)", std::nullopt};
  machine.longNames[R"(C:\DOCUME~1)"] = {Utf8(documents), std::nullopt};
  machine.folders.insert(Utf8(documents));
  EXPECT_EQ(Run(0, 5).result, documents + u"\\");
  EXPECT_EQ(Run(0, uR"(PERSONAL\a.txt)").result, documents + uR"(\a.txt)");
  EXPECT_EQ(Run(0, u"マイ ドキュメント\\\\\uCE74").result, documents + u"\\\uCE74");
  RecordingOs os(machine);
  ScopedOs use(os);
  EXPECT_EQ(GetExistingPath(u"MyDocuments", true, kWindow), documents + u"\\");
}

// The resolver with a window handle reads the text as a special folder first;
// the folder's own lookup goes back to the resolver without the handle, so the
// shell is asked exactly once.
TEST_F(SpecialFolders, TheResolverReadsSpecialFoldersWithAWindowHandle) {
  const struct {
    std::u16string in;
    bool withSeparator;
    WindowHandle window;
    std::u16string want;
    int shellCalls;
    std::uint32_t reason = 0;  // what the caller reads when `want` is empty
  } cases[] = {
      {uR"(DESKTOP\notes)", false, kWindow, uR"(C:\SF0\notes)", 1},
      {uR"( "desktop\notes\" )", true, kWindow, uR"(C:\SF0\notes)", 1},
      {u"Desktop", true, kWindow, uR"(C:\SF0\)", 1},
      {u"Desktop", false, kWindow, uR"(C:\SF0)", 1},
      {uR"(PERSONAL\\x)", false, kWindow, uR"(C:\SF5\x)", 1},
      // Without a handle the name is looked up on the network, which this
      // machine does not have.
      {u"Desktop", true, 0, u"", 0, win32::kErrorCallNotImplemented},
      // A missing bare drive stands with a handle, not without.
      {u"Q:", false, kWindow, u"Q:", 0},
      {u"Q:", false, 0, u"", 0, win32::kErrorInvalidDrive},
      // Beyond a drive root the resolver's own test decides.
      {uR"(Q:\a)", false, kWindow, u"", 0, win32::kErrorFileNotFound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Printable(c.in) + (c.window ? " with window" : ""));
    RecordingOs os(machine);
    ScopedOs use(os);
    os.SetLastError(kNoReasonLeft);
    EXPECT_EQ(GetExistingPath(c.in, c.withSeparator, c.window), c.want);
    if (c.want.empty()) {
      EXPECT_EQ(os.LastError(), c.reason);
    }
    const auto calls = os.CallsOf("SHGetSpecialFolderPathW");
    ASSERT_EQ(int(calls.size()), c.shellCalls);
    if (!calls.empty()) {
      EXPECT_EQ(calls[0].args[0], std::to_string(c.window));
    }
  }
}

}  // namespace
}  // namespace WIN32API_Library
