// The smallest program README shows: a path written loosely, as the file
// system names it.
#include <cstdio>
#include <string>

#include "WIN32API_Library.h"

int main() {
  namespace lib = WIN32API_Library;
  const std::wstring system = lib::ToWide(lib::GetExistingPath(L"c:/WINDOWS//./system32", false));
  std::printf("%ls\n", system.c_str());  // C:\windows\system32, or "" where it does not exist
  return system.empty() ? 1 : 0;
}
