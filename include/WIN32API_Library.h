// WIN32API_Library: the path, file and shell toolkits. Every procedure lives in
// namespace WIN32API_Library; texts are std::u16string (16-bit code units).
// A program needs only this folder on its include path, and links the library
// with shlwapi, shell32, mpr, ole32, oleaut32 and uuid.
#pragma once

#include "WIN32API_Library/value.h"

// Path toolkit.
#include "WIN32API_Library/path_parts.h"
#include "WIN32API_Library/existing_path.h"
#include "WIN32API_Library/network_names.h"
#include "WIN32API_Library/special_folders.h"
#include "WIN32API_Library/folder_creation.h"
#include "WIN32API_Library/name_filters.h"

// File toolkit.
#include "WIN32API_Library/date_conversion.h"
#include "WIN32API_Library/file_times.h"
#include "WIN32API_Library/find_items.h"
#include "WIN32API_Library/settings_files.h"

// Shell toolkit.
#include "WIN32API_Library/folder_browsing.h"
#include "WIN32API_Library/shortcuts.h"
#include "WIN32API_Library/system_probes.h"
