// System DLLs bound at run time, for the library's Windows implementation and
// the tool alike: what is not among Windows' known DLLs is never imported,
// since Windows would look for it in the program's folder first.
#pragma once

#include <windows.h>

namespace WIN32API_Library::platform {

// A system DLL that the program does not import, bound at run time from the
// system folder alone, never from the program's folder; null when it cannot
// be loaded, with the reason left.
HMODULE LoadSystemLibrary(const wchar_t* name);

// The routine `name` of `module` as a pointer to `Function` (its declaration,
// as in decltype(::WNetOpenEnumW)); null when the module lacks it.
template <class Function>
Function* RoutineOf(HMODULE module, const char* name) {
  // Through void(*)(), the one function pointer type that converts to any
  // other without a warning about mismatched function types.
  return reinterpret_cast<Function*>(reinterpret_cast<void (*)()>(::GetProcAddress(module, name)));
}

}  // namespace WIN32API_Library::platform
