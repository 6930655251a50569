// A view kept beyond the statement that made it from a temporary string: the
// compilers that check lifetimes warn of it, through TextView's marks. Never
// built into a program; the tests only compile it and read the warning.
#include <string>

#include "WIN32API_Library/text_view.h"

int main() {
  const WIN32API_Library::TextView kept = std::u16string(u"gone at the end of this statement");
  return int(kept.size());
}
