// Feeds arbitrary texts to the path parser and aborts when a record breaks one
// of its promises or a getter disagrees with the record.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "WIN32API_Library/path_parts.h"
#include "tests/support/path_invariants.h"
#include "tests/support/printable.h"

namespace {

void Fail(const std::u16string& input, const std::string& violations) {
  std::fprintf(stderr, "input %s\n%s", WIN32API_Library::checks::Printable(input).c_str(),
               violations.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  using namespace WIN32API_Library;
  std::u16string s;
  // Bytes map onto a small alphabet so separators, quotes, colons, blanks and
  // NULs turn up often, beside a few letters, a digit and wide characters.
  static constexpr char16_t kAlphabet[] = u"\\/:. \"\0aB1\t\u00e9\u30c6";
  for (size_t i = 0; i < size; ++i) s += kAlphabet[data[i] % (sizeof(kAlphabet) / 2 - 1)];

  const PathParts parts = SplitPath(s);
  std::string violations = checks::PathPartsViolations(s, parts);
  violations += checks::GetterViolations(s);
  if (!violations.empty()) Fail(s, violations);
  return 0;
}
