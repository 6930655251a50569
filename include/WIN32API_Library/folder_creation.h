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
// gives the empty text (the folders made before the failure stay).
std::u16string MakeFolder(TextView path);

// Classifies a path; a path without a drive or server is taken in the running
// program's folder.
//   -1  exists on a fixed drive                              PathUsable = true
//   -2  exists on any other kind of drive                    PathUsable unchanged
//    1  not found, attributes readable, not read-only, fixed PathUsable = true
//    2  as 1 on any other kind of drive                      PathUsable = true
//    0  not found and unreadable or read-only                PathUsable = false
//    0  the empty path                                       PathUsable unchanged
std::int32_t GetPathKind(TextView path);

// Whether the last GetPathKind that decided found the path usable; false until
// then. Only GetPathKind writes it.
extern const std::atomic<bool>& PathUsable;

}  // namespace WIN32API_Library
