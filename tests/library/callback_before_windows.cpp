// The library's header first, the platform's after it, as a program may
// include them: BrowseCallback is still the folder dialog's own callback type
// (BFFCALLBACK), assigned to BROWSEINFOW::lpfn as it is.
#include "WIN32API_Library.h"
// After the library's header:
#include <windows.h>
#include <shlobj.h>

#include <type_traits>

static_assert(std::is_same_v<decltype(&WIN32API_Library::BrowseCallback), BFFCALLBACK>,
              "BrowseCallback is the dialog's own callback type");

// Used by the program's main: a description of a dialog of the program's own.
BROWSEINFOW ProgramsOwnDialog(LPARAM programsData) {
  BROWSEINFOW info{};
  info.lpfn = WIN32API_Library::BrowseCallback;
  info.lParam = programsData;
  return info;
}
