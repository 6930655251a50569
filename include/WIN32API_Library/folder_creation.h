// Folder creation and the kind of a path.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "WIN32API_Library/text_view.h"

namespace WIN32API_Library {

// Creates the folder and every missing folder above it, from the top down. An
// existing folder or file comes back exactly as passed; a new folder as the
// resolver writes it, ending with a separator; a folder that could not be made
// gives the empty text (the folders made before the failure stay). A path in
// the long form (\\?\C:\dir\q ) is taken as written, a trailing blank or dot
// too: it is looked for and made under that very name, and a new folder comes
// back as written, ending with a separator.
std::u16string MakeFolder(TextView path);

// Classifies a path; a path without a drive or server is taken in the running
// program's folder.
//   -1  exists on a fixed drive                              PathUsable = true
//   -2  exists on any other kind of drive                    PathUsable unchanged
//    1  not found, attributes readable, not read-only, fixed PathUsable = true
//    2  as 1 on any other kind of drive                      PathUsable = true
//    0  not found and unreadable or read-only                PathUsable = false
//    0  a root that names no drive (1:, ab:),               PathUsable = false
//       ERROR_INVALID_DRIVE
//    0  the empty path                                       PathUsable unchanged
std::int32_t GetPathKind(TextView path);

// Whether the last GetPathKind that decided found the path usable; false until
// then. Only GetPathKind writes it.
extern const std::atomic<bool>& PathUsable;

}  // namespace WIN32API_Library
