// The shell's folder selection dialog, giving the chosen folder as a path.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "WIN32API_Library/value.h"

// The window handle of <windows.h> (HWND, a pointer to this record, as the
// platform's headers declare it unless NO_STRICT is defined), so that
// BrowseCallback has the dialog's own callback type without that header.
struct HWND__;

// The calling convention of the platform's callbacks (CALLBACK): __stdcall
// in a 32-bit Windows build, the one convention elsewhere.
#if defined(_WIN32) && !defined(_WIN64)
#define WIN32API_LIBRARY_CALLBACK __stdcall
#else
#define WIN32API_LIBRARY_CALLBACK
#endif

namespace WIN32API_Library {

// The integer a window message carries (LPARAM): a long in a 32-bit Windows
// build, a long long in a 64-bit one.
#if defined(_WIN64)
using MessageParam = long long;
#elif defined(_WIN32)
using MessageParam = long;
#else
using MessageParam = std::intptr_t;
#endif

// The start folder of the dialog opened last: each dialog stores its own here.
// `BrowseCallback` selects it in a dialog a program opens itself. Empty at
// start. A program reads or writes it from one thread only, the one that
// opens dialogs, and not while another thread opens a dialog or runs
// `BrowseCallback` (the library's own guard cannot be taken from outside).
extern std::u16string BrowseStartPath;

// Shows the dialog from the top of the shell's namespace (the desktop) with
// `startFolder` selected. The result is the chosen folder's path, or the empty
// text when the user cancels or chooses an item that has no file-system path
// (a virtual folder such as the computer itself). `flags` are the dialog's
// option bits (BIF_...), passed unchanged; `title` shows above the tree.
std::u16string BrowseForFolder(WindowHandle owner, TextView title,
                               TextView startFolder, std::uint32_t flags);

// The same below a root: `rootItemIdList` is the address of an item identifier
// list (0 for the desktop), which stays the caller's. `startFolder` is
// selected when the dialog opens, as with `BrowseForFolder`.
//
// Both install a callback of the library's own, which selects the start folder
// each dialog was given: dialogs open on several threads at once each select
// their own, whatever `BrowseStartPath` holds meanwhile.
std::u16string BrowseForFolderFromRoot(WindowHandle owner, TextView title,
                                       std::intptr_t rootItemIdList, std::uint32_t flags,
                                       TextView startFolder = {});

// A callback for a dialog a program opens itself, of the dialog's own type
// (BFFCALLBACK) on either width: a program assigns it to BROWSEINFOW::lpfn
// as it is, no cast. When the dialog has been created (BFFM_INITIALIZED),
// selects `BrowseStartPath` in it; ignores every other message. `data`
// (BROWSEINFOW::lParam) is the program's own, whatever it holds, and is never
// read. Always 0.
//
//   WIN32API_Library::BrowseStartPath = u"C:\\Data";
//   BROWSEINFOW info{};
//   info.lpfn = WIN32API_Library::BrowseCallback;
//   PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
int WIN32API_LIBRARY_CALLBACK BrowseCallback(HWND__* dialog, unsigned int message,
                                             MessageParam param, MessageParam data);

}  // namespace WIN32API_Library
