// TavCodePagePatch: switches the code page of "Tav.exe" in its own folder
// between Korean (949) and Japanese (932). It reads no command line.
#include <windows.h>

#include <cstdlib>

#include "app/main_window.h"
#include "app/patch_code_page.h"
#include "app/system_dlls.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  tav::KeepDllSearchInSystemFolder();  // before anything loads a DLL
  // The folder the program was started from, held from now on: a link on its
  // path pointed elsewhere while the window waits changes nothing a press does.
  const tav::ProgramFolder folder = tav::HoldProgramFolder();
  return tav::RunMainWindow(instance, show, folder);
}

// An exception that escapes ends the program. The tool has no console for the
// default handler's report, which would bring the name demangler and its
// formatting (about a quarter of the release) into the program: it ends at once.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx
