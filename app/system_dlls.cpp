#include "app/system_dlls.h"

namespace tav {

void KeepDllSearchInSystemFolder() {
  // Windows 8 and later have it, Vista and 7 with their 2011 security update
  // (KB2533623); looked up, so that the tool still starts without it.
  const auto setDefaultDllDirectories = RoutineOf<decltype(SetDefaultDllDirectories)>(
      GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories");
  if (setDefaultDllDirectories != nullptr &&
      setDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32)) {
    return;
  }
  // Without it the program's folder stays first in the search; this at least
  // takes the current folder out.
  SetDllDirectoryW(L"");
}

HMODULE LoadSystemDll(const wchar_t* name) {
  HMODULE module = LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  // A system without the search flags refuses them as an invalid parameter;
  // there the search KeepDllSearchInSystemFolder left is all there is. By
  // name, not by its path in the system folder as the library binds its
  // DLLs: the manifest's redirection to the common controls 6 applies to a
  // load by name.
  if (module == nullptr && GetLastError() == ERROR_INVALID_PARAMETER) module = LoadLibraryW(name);
  return module;
}

}  // namespace tav
