// The tool's one window, Form__TavCodePagePatch: two push buttons, one per
// code page, each running the patch of "Tav.exe" beside the program.
#pragma once

#include <windows.h>

namespace tav {

struct ProgramFolder;  // patch_code_page.h

// The window class of the main window.
inline constexpr wchar_t kMainWindowClass[] = L"Form__TavCodePagePatch";

// Control ids of the two buttons.
inline constexpr int kCommand932Id = 932;
inline constexpr int kCommand949Id = 949;

// Registers the class, opens the window and runs its message loop until the
// window is closed; its presses work in `folder`. Returns the program's exit
// code.
int RunMainWindow(HINSTANCE instance, int show, const ProgramFolder& folder);

}  // namespace tav
