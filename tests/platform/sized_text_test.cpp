// The one way the library reads a text a call writes into a buffer it sizes:
// the call's answer says what it wrote. A call that says what it needs is
// asked once more in that size; the running program's path, whose call cuts
// its text and never says what it needs, once more in the room of the
// longest path. A text that fits neither gives nothing, with a reason that
// tells a text longer than any path from one that grew between the calls.
#include "platform/sized_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/program_path.h"
#include "platform/standin/standin_os.h"
#include "platform/win32_values.h"
#include "tests/support/printable.h"
#include "tests/support/reasons.h"

namespace WIN32API_Library {
namespace {

using checks::kNoReasonLeft;
using checks::Printable;
using platform::ScopedOs;
using platform::ScriptedOs;
namespace win32 = platform::win32;

// A call that writes `text` when it fits, else answers `needs` (the size it
// needs, or what a faulty call claims), recording the sizes it was given.
struct SizedCall {
  std::u16string text;
  std::uint32_t needs;
  std::vector<std::uint32_t> sizes;
  std::uint32_t operator()(char16_t* buffer, std::uint32_t size) {
    sizes.push_back(size);
    if (text.size() >= size) return needs;
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = 0;
    return std::uint32_t(text.size());
  }
};

TEST(SizedText, ACallIsAskedOnceMoreInTheSizeItNeeds) {
  const std::u16string longest(32767, u'x');
  const struct {
    const char* what;
    std::u16string text;
    std::uint32_t needs;  // 0: the text's length and its NUL
    std::optional<std::u16string> want;
    std::uint32_t reason;
    std::vector<std::uint32_t> sizes;
  } cases[] = {
      {"fits", u"C:\\a", 0, u"C:\\a", kNoReasonLeft, {260}},
      {"needs 261", std::u16string(260, u'a'), 0, std::u16string(260, u'a'), kNoReasonLeft,
       {260, 261}},
      {"the longest path", longest, 0, longest, kNoReasonLeft, {260, 32768}},
      {"longer than any path: not asked again", std::u16string(32768, u'a'), 0, std::nullopt,
       win32::kErrorFilenameExceedsRange, {260}},
      {"grew between the calls", std::u16string(300, u'a'), 280, std::nullopt,
       win32::kErrorInsufficientBuffer, {260, 280}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedOs machine;
    ScopedOs use(machine);
    machine.SetLastError(kNoReasonLeft);
    SizedCall call{c.text, c.needs != 0 ? c.needs : std::uint32_t(c.text.size() + 1), {}};
    const std::optional<std::u16string> text =
        platform::CallWithRoom(260, [&](char16_t* b, std::uint32_t n) { return call(b, n); })
            .Text();
    EXPECT_EQ(text.has_value(), c.want.has_value());
    if (text && c.want) {
      EXPECT_TRUE(*text == *c.want);
    }
    EXPECT_EQ(machine.LastError(), c.reason);
    EXPECT_EQ(call.sizes, c.sizes);
  }
}

// The program's path: a path cut at 260 units is asked once more in the room
// of the longest path; one cut even there is longer than any path and gives
// nothing, and a failing call leaves its reason.
TEST(SizedText, TheProgramsPathIsAskedOnceMoreInTheRoomOfTheLongest) {
  struct Module : ScriptedOs {
    std::uint32_t GetModuleFileNameW(char16_t* b, std::uint32_t n) override {
      sizes.push_back(n);
      return ScriptedOs::GetModuleFileNameW(b, n);
    }
    std::vector<std::uint32_t> sizes;
  };
  const std::u16string deep = u"C:\\" + std::u16string(400, u'd') + u"\\tool.exe";
  const struct {
    const char* what;
    std::u16string path;
    std::u16string want;
    std::uint32_t reason;
    std::vector<std::uint32_t> sizes;
  } cases[] = {
      {"fits", u"C:\\dir\\tool.exe", u"C:\\dir\\tool.exe", kNoReasonLeft, {260}},
      {"259 units fit", u"C:\\" + std::u16string(256, u'a'), u"C:\\" + std::u16string(256, u'a'),
       kNoReasonLeft, {260}},
      {"cut at 260", deep, deep, kNoReasonLeft, {260, 32768}},
      {"cut even at the longest", u"C:\\" + std::u16string(32800, u'a'), u"",
       win32::kErrorFilenameExceedsRange, {260, 32768}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Module machine;
    machine.moduleFileName = c.path;
    ScopedOs use(machine);
    machine.SetLastError(kNoReasonLeft);
    EXPECT_EQ(Printable(platform::ProgramPath()), Printable(c.want));
    EXPECT_EQ(machine.LastError(), c.reason);
    EXPECT_EQ(machine.sizes, c.sizes);
  }
  Module failing;
  platform::RecordingOs os(failing);
  os.AddFault({"GetModuleFileNameW", 0, platform::FaultKind::Fail, win32::kErrorAccessDenied});
  ScopedOs use(os);
  EXPECT_EQ(platform::ProgramPath(), u"");
  EXPECT_EQ(os.LastError(), win32::kErrorAccessDenied);
}

}  // namespace
}  // namespace WIN32API_Library
