// The one conversion to the system code page, on the stand-in's toy code
// pages: what they cannot spell is refused, never substituted, and a
// conversion that answers with a look-alike is caught by converting back.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/os.h"
#include "platform/standin/standin_os.h"
#include "tests/support/printable.h"

namespace WIN32API_Library {
namespace {

using checks::Printable;
using platform::FromAnsi;
using platform::NameFromAnsi;
using platform::ScopedOs;
using platform::ScriptedOs;
using platform::ToAnsi;

std::string Shown(const std::optional<std::string>& ansi) {
  if (!ansi) return "(refused)";
  std::string out;
  for (unsigned char b : *ansi) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X ", b);
    out += hex;
  }
  return out;
}

std::string Bytes(std::initializer_list<int> bytes) {
  std::string out;
  for (int b : bytes) out += char(b);
  return out;
}

constexpr std::uint32_t kEarlierReason = 183;
constexpr std::uint32_t kNoUnicodeTranslation = 1113;

TEST(ToAnsi, SpellsWhatTheCodePageHoldsAndRefusesTheRest) {
  struct Case {
    std::u16string text;
    bool doubleByte;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {u"", false, ""},
      {u"C:\\plain.txt", false, "C:\\plain.txt"},
      {u"caf\u00E9", false, Bytes({'c', 'a', 'f', 0xE9})},
      {u"\uD0ED", false, std::nullopt},             // a Korean syllable, beyond Latin-1
      {u"a\u00A5b\u20A9", false, std::nullopt},     // yen is Latin-1, won is not
      {u"caf\u00E9 \U0001F3B5", false, std::nullopt},  // a character outside the 16-bit plane
      {u"\u305C", true, Bytes({0xB0, 0x5C})},       // its trail byte is the byte of "\"
      {u"\uD0ED", true, std::nullopt},              // beyond the toy double-byte range
      {{u'o', u'k', char16_t(0xDC00)}, true, std::nullopt},  // a lone low surrogate
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Printable(c.text));
    ScriptedOs machine;
    machine.wideAnsi = c.doubleByte;
    machine.SetLastError(kEarlierReason);
    ScopedOs use(machine);
    EXPECT_EQ(Shown(ToAnsi(c.text)), Shown(c.want));
    EXPECT_EQ(machine.LastError(), c.want ? kEarlierReason : kNoUnicodeTranslation)
        << "a refusal leaves its reason; a conversion leaves the reason alone";
  }
}

// A platform conversion that answers with a best-fit look-alike, or puts its
// default character, without saying so.
class LookAlikeOs : public platform::ForwardingOs {
 public:
  using ForwardingOs::ForwardingOs;
  std::optional<std::string> AnsiFromText(std::u16string_view text) override {
    std::string out;
    for (char16_t c : text) {
      if (c == u'\u00E9') {
        out += 'e';  // best fit
      } else if (c > 0xFF) {
        out += '?';  // default character
      } else {
        out += char(c);
      }
    }
    return out;
  }
};

TEST(ToAnsi, ALookAlikeIsCaughtByConvertingBack) {
  ScriptedOs machine;
  LookAlikeOs os(machine);
  ScopedOs use(os);
  EXPECT_EQ(Shown(ToAnsi(u"caf\u00E9")), "(refused)");
  EXPECT_EQ(Shown(ToAnsi(u"a\u20A9b")), "(refused)");
  EXPECT_EQ(Shown(ToAnsi(u"cafe?")), Shown("cafe?")) << "a real \"?\" is spelled";
}

TEST(FromAnsi, BytesThatAreNoTextAreRefused) {
  ScriptedOs machine;
  machine.wideAnsi = true;
  ScopedOs use(machine);
  EXPECT_EQ(FromAnsi(Bytes({'a', 0xB0, 0x5C})), std::optional<std::u16string>(u"a\u305C"));
  EXPECT_EQ(FromAnsi(Bytes({'a', 0xB0})), std::nullopt) << "a lead byte without its trail byte";
  EXPECT_EQ(machine.LastError(), kNoUnicodeTranslation);
  EXPECT_EQ(FromAnsi(""), std::optional<std::u16string>(u""));
}

// "?" in a name an ANSI call filled in is the system's mark for a character
// the code page could not spell.
TEST(NameFromAnsi, ANameHoldingTheSubstituteMarkIsRefused) {
  ScriptedOs machine;
  ScopedOs use(machine);
  EXPECT_EQ(NameFromAnsi("C:\\dir\\caf\xE9"), std::optional<std::u16string>(u"C:\\dir\\caf\u00E9"));
  machine.SetLastError(kEarlierReason);
  EXPECT_EQ(NameFromAnsi("C:\\dir\\?x"), std::nullopt);
  EXPECT_EQ(machine.LastError(), kNoUnicodeTranslation);
  EXPECT_EQ(NameFromAnsi(std::string("C:\\x\0\0", 6)),
            std::optional<std::u16string>(std::u16string(u"C:\\x\0\0", 6)))
      << "NULs of a buffer are no mark";
}

}  // namespace
}  // namespace WIN32API_Library
