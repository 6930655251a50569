// WIN32API_Library: the path, file and shell toolkits. Every procedure lives in
// namespace WIN32API_Library; texts are std::u16string (16-bit code units),
// and a procedure takes a text or path as a TextView: on Windows a wide text,
// a wide literal or a std::filesystem::path as well (text_view.h). A program
// needs only this folder on its include path, and links the library with
// shlwapi, shell32, ole32, oleaut32 and uuid (the network calls are bound at
// run time from the system folder).
//
// Threads: every procedure may be called from several threads at once. What
// the procedures share is guarded: the find emulation's one stack of searches
// is the program's, not a thread's, so closing an older search cuts the newer
// ones of every thread (a cut search's handle then answers 0, "invalid
// handle"); its guard is held only while the table is updated, never while
// the network is listed (find_items.h); FindTable() gives a copy of it taken
// under that guard. PathUsable tells the last GetPathKind of any thread; each
// folder dialog selects the start folder it was given, and BrowseStartPath
// holds the one given last. Read BrowseStartPath only from the one thread
// that opens dialogs. GetLastError() is per thread, as the system keeps it.
//
// Names reach the system through its wide calls, so every name the file
// system holds is found, made, opened and read as it is, whatever the system
// code page. Where a contract is about the bytes of the ANSI code page (the
// byte counts of ShortPathName and LongPathName, the section, key and value
// texts of a settings file, a routine's name, bytes read as text), a text the
// code page cannot spell is refused, never replaced by a look-alike.
//
// Failures are results: an empty text, 0, false or -1. After a procedure
// reports one, GetLastError() holds the reason of the step that failed, as the
// system's own calls leave it, or the library's own where it refuses by
// itself: ERROR_NO_UNICODE_TRANSLATION for a text the code page cannot hold,
// ERROR_INVALID_PARAMETER for an argument it rejects (an empty path or file
// name), ERROR_INVALID_DRIVE, ERROR_BAD_NETPATH, ERROR_CANCELLED and the like
// where a check of its own fails. Releasing what it acquired on the way out
// keeps the reason. A failed allocation anywhere inside a procedure makes it
// fail with ERROR_NOT_ENOUGH_MEMORY; no procedure lets an exception out. The
// few procedures that raise (Error) keep raising.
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
