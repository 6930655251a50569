// Feeds texts, character sets and replacements to ReplaceChars and aborts when
// the result does not break into the text's characters kept and replacements,
// a character of the set survives that the replacement did not bring, its
// length is off, or the set is read as anything but a set.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "WIN32API_Library/name_filters.h"
#include "fuzz/broken_promises.h"
#include "tests/support/printable.h"

namespace WIN32API_Library {
namespace {

using fuzzing::BrokenPromises;

// A small alphabet, so that texts, sets and replacements share characters
// often: letters of both cases, separators, a NUL, a wide character and both
// halves of a surrogate pair.
constexpr char16_t kAlphabet[] = u"aA/\\:\0\u30c6\xd83d\xde00";
constexpr std::size_t kLetters = sizeof kAlphabet / sizeof kAlphabet[0] - 1;
// Never in kAlphabet: a marker for the two-step replacement.
constexpr char16_t kMarker = u'#';

std::u16string AnyText(FuzzedDataProvider& in, std::size_t maxLength) {
  std::u16string s(in.ConsumeIntegralInRange<std::size_t>(0, maxLength), u' ');
  for (char16_t& c : s) c = kAlphabet[in.ConsumeIntegralInRange<std::size_t>(0, kLetters - 1)];
  return s;
}

bool InSet(std::u16string_view set, char16_t c) { return set.find(c) != std::u16string_view::npos; }

void Check(const std::u16string& text, const std::u16string& set,
           const std::u16string& replacement) {
  BrokenPromises report;
  const std::u16string out = ReplaceChars(text, set, replacement);

  // Walking the text, each character of the set stands as the whole
  // replacement, every other character as itself, all in order.
  std::size_t at = 0;
  bool pieces = true;
  for (const char16_t c : text) {
    const std::u16string_view piece =
        InSet(set, c) ? std::u16string_view(replacement) : std::u16string_view(&c, 1);
    if (out.compare(at, piece.size(), piece) != 0) {
      pieces = false;
      break;
    }
    at += piece.size();
  }
  report.Check(pieces && at == out.size(),
               "the result is not the text's characters and replacements in order");

  const std::size_t hits = std::size_t(
      std::count_if(text.begin(), text.end(), [&](char16_t c) { return InSet(set, c); }));
  report.Check(out.size() + hits == text.size() + hits * replacement.size(),
               "the length is not the text's, less each character replaced, plus the replacements");

  const bool replacementBringsSetCharacters = std::any_of(
      replacement.begin(), replacement.end(), [&](char16_t c) { return InSet(set, c); });
  if (!replacementBringsSetCharacters) {
    report.Check(std::none_of(out.begin(), out.end(), [&](char16_t c) { return InSet(set, c); }),
                 "a character of the set survives");
  }

  // The set is a set: order and repetition do not matter.
  std::u16string shuffled(set.rbegin(), set.rend());
  shuffled += set;
  report.Check(ReplaceChars(text, shuffled, replacement) == out,
               "a reordered or repeated set gives another result");
  report.Check(ReplaceChars(text, u"", replacement) == text, "an empty set changes the text");

  // Replacing by a marker first, then the marker by the replacement, is the same.
  const std::u16string marked = ReplaceChars(text, set, std::u16string(1, kMarker));
  report.Check(marked.size() == text.size(), "a one-character replacement changes the length");
  report.Check(ReplaceChars(marked, std::u16string(1, kMarker), replacement) == out,
               "replacing in two steps through a marker gives another result");

  report.AbortIfAny([&] {
    return checks::Printable(text) + " set " + checks::Printable(set) + " replacement " +
           checks::Printable(replacement) + " -> " + checks::Printable(out);
  });
}

}  // namespace
}  // namespace WIN32API_Library

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  using namespace WIN32API_Library;
  FuzzedDataProvider in(data, size);
  const std::u16string set = AnyText(in, 4);
  const std::u16string replacement = AnyText(in, 3);
  Check(AnyText(in, 64), set, replacement);
  return 0;
}
