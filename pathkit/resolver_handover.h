// Where the resolver hands a text over to the network lookups and the
// special-folder reading (network_names.cpp, special_folders.cpp), and what
// it shares with the path kind (folder_creation.cpp). Each lookup
// leaves `r` as it was when it finds nothing.
#pragma once

#include <string>
#include <string_view>

#include "platform/os.h"

namespace WIN32API_Library::detail {

// A bare server name such as \\srv: r becomes s when the network lists it.
void LookUpServerName(std::u16string_view s, std::u16string& r);
// A name without a root: r becomes s for a provider, the listed name for a
// domain or workgroup.
void LookUpProviderOrDomain(std::u16string_view s, std::u16string& r);
// Whether the path's root is one the library reads as a drive's ("1:",
// "ab:") but that names none: only a letter and a colon name a drive. Such a
// path is no drive's to the resolver and to GetPathKind.
bool RootNamesNoDrive(std::u16string_view path);
// The text read as a special-folder name; a text that names none comes back
// unchanged.
std::u16string ReadSpecialFolderName(platform::WindowHandle windowHandle, std::u16string_view s);

}  // namespace WIN32API_Library::detail
