// Where the tool's DLLs come from. The tool runs with administrator rights
// from whatever folder it was saved in, often a download folder, and Windows
// looks in a program's own folder first for every DLL that is not one of its
// known DLLs: a DLL planted there under a system DLL's name would run with
// those rights. So the tool imports known DLLs only, limits the search of
// every later load to the system folder first thing, and binds the rest at
// run time from there.
#pragma once

#include <windows.h>

#include "platform/win32/system_library.h"

namespace tav {

// Limits the search of every later DLL load, the ones the system makes on the
// tool's behalf included, to the system folder. Called before anything else.
void KeepDllSearchInSystemFolder();

// A DLL of the system, loaded from the system folder; null when it cannot be.
HMODULE LoadSystemDll(const wchar_t* name);

using WIN32API_Library::platform::RoutineOf;

}  // namespace tav
