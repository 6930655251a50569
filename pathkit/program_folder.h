// The folder of the running program's executable, as the platform reports it.
#pragma once

#include <string>

namespace WIN32API_Library::detail {

// The executable's path up to, not including, its last separator: never ends
// in a separator, so callers add one "\" (a program at C:\ gives "C:"). Empty
// when the platform cannot say.
std::u16string ProgramFolder();

}  // namespace WIN32API_Library::detail
