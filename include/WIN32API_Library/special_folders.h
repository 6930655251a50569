// The shell's special folders by English or Japanese name or by number.
//
//   DESKTOP            the desktop folder, with one trailing "\"
//   desktop\notes\a.txt the desktop folder's path, then notes\a.txt
//   5                  the documents folder (the shell's CSIDL number)
//   C:\Windows         names no special folder: comes back unchanged
#pragma once

#include <string>

#include "WIN32API_Library/value.h"

namespace WIN32API_Library {

// `folder` is a text (a name, optionally followed by "\" and a path below the
// folder) or a 16- or 32-bit integer (the shell's folder number). The result is
// the folder's path followed by the rest of the text; the text itself when it
// names no special folder; the empty text when the shell has no such folder,
// the folder does not exist, or `folder` is of any other kind. `windowHandle`
// is handed to the shell as the owner window (0 allowed).
std::u16string GetSpecialFolder(WindowHandle windowHandle, const Value& folder);

}  // namespace WIN32API_Library
