// The creation, last-access and last-write times of a file or folder, read and
// set as local date values, and an opener that opens folders as well as files.
#pragma once

#include <cstdint>
#include <string_view>

#include "WIN32API_Library/value.h"

namespace WIN32API_Library {

// Time selection flags; other bits are ignored.
inline constexpr std::int32_t CreationTimeFlag = 1;
inline constexpr std::int32_t LastAccessTimeFlag = 2;
inline constexpr std::int32_t LastWriteTimeFlag = 4;

// The last-write time in local time. Raises Error 53 (kFileNotFoundError) when
// the path cannot be read.
double GetFileDate(TextView path);

// Stores in `date` the local time selected by `flags`; with several selected
// the highest bit wins (last write, then last access, then creation). With
// none selected, or a path that cannot be read, `date` keeps its value and
// nothing is raised.
void GetFileTimeDate(TextView path, double& date, std::int32_t flags);

// Sets the selected times to the local date value; the others are written back
// as read. Returns 1 when no time is selected (the file is not opened), 0 when
// the file cannot be opened for writing, else the platform's answer (nonzero on
// success). Raises Error 53 when the path cannot be read, and Error 5 for a
// date value that has no file time (before any file is opened).
std::int32_t SetFileTimeDate(TextView path, double localDate, std::int32_t flags);

// CreateFileW for a file or a folder (backup semantics are added for a
// folder); never creates anything, since a path without attributes gives -1.
// `securityAttributes` is a SECURITY_ATTRIBUTES pointer value and
// `templateFile` a handle, each 0 for none. Returns the handle, which the
// caller closes, or -1.
std::intptr_t OpenFileOrFolder(TextView path, std::uint32_t desiredAccess,
                               std::uint32_t shareMode, std::intptr_t securityAttributes,
                               std::uint32_t creationDisposition, std::uint32_t flagsAndAttributes,
                               std::intptr_t templateFile);

}  // namespace WIN32API_Library
