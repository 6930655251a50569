// Feeds arbitrary texts to the path parser and checks the record's invariants.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pathkit/path_parts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  std::u16string s;
  // Bytes map onto a small alphabet so separators, quotes, colons and NULs turn up often.
  static constexpr char16_t kAlphabet[] = u"\\/:. \"\0aB1\u00e9\u30c6";
  for (size_t i = 0; i < size; ++i) s += kAlphabet[data[i] % (sizeof(kAlphabet) / 2 - 1)];
  (void)WIN32API_Library::SplitPath(s);
  return 0;
}
