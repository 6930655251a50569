// TavCodePagePatch: switches the code page of "Tav.exe" in its own folder
// between Korean (949) and Japanese (932). It reads no command line.
#include <windows.h>

#include "app/main_window.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  return tav::RunMainWindow(instance, show);
}
