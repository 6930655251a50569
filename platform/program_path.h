// The running program's executable and its folder, as the platform reports them:
// the library and the tool beside it find their files there.
#pragma once

#include <string>

namespace WIN32API_Library::platform {

// The running program's executable path; empty when the platform cannot say.
std::u16string ProgramPath();

// The executable's path up to, not including, its last separator: never ends
// in a separator, so callers add one "\" (a program at C:\ gives "C:"). Empty
// when the platform cannot say.
std::u16string ProgramFolder();

}  // namespace WIN32API_Library::platform
