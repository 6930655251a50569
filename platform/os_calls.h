// Every call of the OS seam, once, grouped by concern. The interface (os.h),
// the Windows implementation's declarations (platform/win32/) and every
// stand-in (platform/standin/) are made from this list. Adding a call takes a
// line here, its Win32 body in platform/win32/, and a row in the table of
// failure reasons (tests/platform/failure_reasons_wine_test.cpp), which
// fails until the call has one.
//
//   CALL(result, Name, (parameters), (argument names), failure)
//   RELEASE(...)        the same, for a call that releases what another call
//                       acquired: a stand-in that fails it still lets it release
//   SURE_CALL(result, Name, (parameters), (argument names))
//                       a call that cannot fail: no stand-in fails it
//
// `failure` is what the call answers when it fails: the value Windows gives,
// with any output it clears. It may use `code`, the reason of the failure
// (the network calls answer with it).
//
// A call that stands for a Win32 call has its name, always with the A or W
// suffix where it has one (<windows.h> turns the bare names into macros). The
// seam's own calls, each a few Win32 calls or one with a fixed information
// class, have names of their own, none of them a Win32 name: AnsiFromText,
// TextFromAnsi, SetFileAttributesByHandle, DeleteFileByHandle,
// CreateFileInFolder, MoveFileByHandle, LinkFileByHandle,
// CreateAutomationObject, ProcessPendingEvents, FreeItemIdList.
#pragma once

// The system's ANSI code page, where a contract is about its bytes, and texts
// compared or matched as the platform does for the user.
#define TAV_OS_TEXT_CALLS(CALL, SURE_CALL)                                                    \
  /* Text to the code page and back, refusing (none) what it cannot spell. */                \
  CALL(std::optional<std::string>, AnsiFromText, (std::u16string_view text), (text),          \
       std::nullopt)                                                                          \
  CALL(std::optional<std::u16string>, TextFromAnsi, (std::string_view ansi), (ansi),          \
       std::nullopt)                                                                          \
  /* 0 when the two whole texts are equal, letter case ignored, locale-aware. */              \
  CALL(int, lstrcmpiW, (const char16_t* a, const char16_t* b), (a, b), 1)                     \
  /* As the file system compares names; CSTR_EQUAL (2) when equal (README: The seam). */      \
  CALL(int, CompareStringOrdinal, (const char16_t* a, const char16_t* b, bool ignoreCase),    \
       (a, b, ignoreCase), 0)                                                                 \
  CALL(bool, PathMatchSpecW, (const char16_t* name, const char16_t* spec), (name, spec), false)

// File names, attributes, files and the system's search.
#define TAV_OS_FILE_CALLS(CALL, SURE_CALL)                                                    \
  /* The ANSI name calls count bytes of the code page: ShortPathName and LongPathName. */    \
  CALL(std::uint32_t, GetShortPathNameA, (const char* path, char* buffer, std::uint32_t size), \
       (path, buffer, size), 0)                                                               \
  CALL(std::uint32_t, GetLongPathNameA, (const char* path, char* buffer, std::uint32_t size),  \
       (path, buffer, size), 0)                                                               \
  CALL(std::uint32_t, GetShortPathNameW,                                                      \
       (const char16_t* path, char16_t* buffer, std::uint32_t size), (path, buffer, size), 0) \
  CALL(std::uint32_t, GetLongPathNameW,                                                       \
       (const char16_t* path, char16_t* buffer, std::uint32_t size), (path, buffer, size), 0) \
  /* The full path: the length written, or the size needed (README: The seam). */             \
  CALL(std::uint32_t, GetFullPathNameW, (const char16_t* path, char16_t* buffer,              \
       std::uint32_t size), (path, buffer, size), 0)                                          \
  CALL(std::uint32_t, GetLogicalDrives, (), (), 0)                                            \
  CALL(std::uint32_t, GetDriveTypeW, (const char16_t* root), (root), 0 /* DRIVE_UNKNOWN */)    \
  CALL(std::uint32_t, GetFileAttributesW, (const char16_t* path), (path),                     \
       kInvalidFileAttributes)                                                                \
  CALL(bool, GetFileAttributesExW, (const char16_t* path, FileAttributeData* data),           \
       (path, data), false)                                                                   \
  /* Nonzero (FILE_ATTRIBUTE_DIRECTORY on Windows) for an existing folder. */                 \
  CALL(std::uint32_t, PathIsDirectoryW, (const char16_t* path), (path), 0)                    \
  CALL(bool, CreateDirectoryW, (const char16_t* path), (path), false)                         \
  /* All seven arguments; security attributes and template are pointer values, 0 for none. */ \
  CALL(Handle, CreateFileW,                                                                   \
       (const char16_t* path, std::uint32_t access, std::uint32_t shareMode,                  \
        std::intptr_t securityAttributes, std::uint32_t disposition, std::uint32_t flags,     \
        Handle templateFile),                                                                 \
       (path, access, shareMode, securityAttributes, disposition, flags, templateFile),       \
       kInvalidHandle)                                                                        \
  CALL(bool, ReadFile, (Handle file, void* buffer, std::uint32_t toRead, std::uint32_t* read), \
       (file, buffer, toRead, read), (*read = 0, false))                                      \
  CALL(bool, WriteFile,                                                                       \
       (Handle file, const void* buffer, std::uint32_t toWrite, std::uint32_t* written),      \
       (file, buffer, toWrite, written), (*written = 0, false))                               \
  CALL(bool, FlushFileBuffers, (Handle file), (file), false)                                  \
  CALL(bool, GetFileTime,                                                                     \
       (Handle file, FileTime* creation, FileTime* lastAccess, FileTime* lastWrite),          \
       (file, creation, lastAccess, lastWrite), false)                                        \
  CALL(bool, SetFileTime,                                                                     \
       (Handle file, const FileTime* creation, const FileTime* lastAccess,                    \
        const FileTime* lastWrite),                                                           \
       (file, creation, lastAccess, lastWrite), false)                                        \
  /* `method` is FILE_BEGIN (0), FILE_CURRENT (1) or FILE_END (2). */                         \
  CALL(bool, SetFilePointerEx, (Handle file, std::int64_t distance, std::uint32_t method),    \
       (file, distance, method), false)                                                       \
  /* Where an open handle really leads, \\?\ form (README: The seam). */                      \
  CALL(std::uint32_t, GetFinalPathNameByHandleW,                                              \
       (Handle file, char16_t* buffer, std::uint32_t size, std::uint32_t flags),              \
       (file, buffer, size, flags), 0)                                                        \
  /* Its attributes, volume, number, length and count of names, in one call. */               \
  CALL(bool, GetFileInformationByHandle, (Handle file, FileInformation* information),         \
       (file, information), false)                                                            \
  /* The seam's own, on an open file's handle (README: The seam). */                          \
  CALL(bool, SetFileAttributesByHandle, (Handle file, std::uint32_t attributes),              \
       (file, attributes), false)                                                             \
  CALL(bool, DeleteFileByHandle, (Handle file), (file), false)                                \
  /* The seam's own, by a name in an open folder, never a path (README: The seam). */         \
  CALL(Handle, CreateFileInFolder,                                                            \
       (Handle folder, const char16_t* name, std::uint32_t access, std::uint32_t shareMode,   \
        std::uint32_t disposition, std::uint32_t flags),                                      \
       (folder, name, access, shareMode, disposition, flags), kInvalidHandle)                 \
  CALL(bool, MoveFileByHandle,                                                                \
       (Handle file, Handle folder, const char16_t* name, bool replaceExisting),              \
       (file, folder, name, replaceExisting), false)                                          \
  CALL(bool, LinkFileByHandle,                                                                \
       (Handle file, Handle folder, const char16_t* name, bool replaceExisting),              \
       (file, folder, name, replaceExisting), false)                                          \
  CALL(Handle, FindFirstFileW, (const char16_t* pattern, FindDataW* data), (pattern, data),   \
       kInvalidHandle)                                                                        \
  CALL(bool, FindNextFileW, (Handle find, FindDataW* data), (find, data), false)              \
  /* Of the running program: the length written, or `size` when cut to fit. */                \
  CALL(std::uint32_t, GetModuleFileNameW, (char16_t* buffer, std::uint32_t size),             \
       (buffer, size), 0)                                                                     \
  /* An open file's kind: FILE_TYPE_DISK (1), a device, a pipe; 0, no reason, when unknown. */ \
  CALL(std::uint32_t, GetFileType, (Handle file), (file), 0)

#define TAV_OS_TIME_CALLS(CALL, SURE_CALL)                                                    \
  CALL(bool, FileTimeToSystemTime, (const FileTime* in, SystemTime* out), (in, out), false)    \
  /* Refused, `out` keeps its value. */                                                       \
  CALL(bool, SystemTimeToFileTime, (const SystemTime* in, FileTime* out), (in, out), false)    \
  CALL(bool, FileTimeToLocalFileTime, (const FileTime* in, FileTime* out), (in, out), false)   \
  CALL(bool, LocalFileTimeToFileTime, (const FileTime* in, FileTime* out), (in, out), false)   \
  /* Milliseconds since start-up, for bounded retries. */                                     \
  SURE_CALL(std::uint64_t, GetTickCount64, (), ())                                              \
  /* The thread waits that long between the tries of a retry. */                              \
  SURE_CALL(void, Sleep, (std::uint32_t milliseconds), (milliseconds))

// Settings files (the private-profile calls).
#define TAV_OS_SETTINGS_CALLS(CALL, SURE_CALL)                                                \
  /* The count copied; `buffer` always ends with a NUL. */                                    \
  CALL(std::uint32_t, GetPrivateProfileStringW,                                               \
       (const char16_t* section, const char16_t* key, const char16_t* fallback,               \
        char16_t* buffer, std::uint32_t size, const char16_t* file),                          \
       (section, key, fallback, buffer, size, file), (size > 0 ? void(*buffer = 0) : void(), 0u))        \
  CALL(std::uint32_t, GetPrivateProfileIntW,                                                  \
       (const char16_t* section, const char16_t* key, std::int32_t fallback,                  \
        const char16_t* file),                                                                \
       (section, key, fallback, file), std::uint32_t(fallback))                               \
  CALL(bool, WritePrivateProfileStringW,                                                      \
       (const char16_t* section, const char16_t* key, const char16_t* value,                  \
        const char16_t* file),                                                                \
       (section, key, value, file), false)

// Libraries loaded by name.
#define TAV_OS_MODULE_CALLS(CALL, SURE_CALL)                                                  \
  CALL(Handle, LoadLibraryW, (const char16_t* file), (file), 0)                               \
  /* The routine's address as a number, 0 when there is none. Export names are bytes. */     \
  CALL(std::uintptr_t, GetProcAddress, (Handle module, const char* routine), (module, routine), \
       0)

// The network's names (mpr). The calls answer with their reason, 0 for success.
#define TAV_OS_NETWORK_CALLS(CALL, SURE_CALL)                                                 \
  CALL(std::uint32_t, WNetOpenEnumW,                                                          \
       (std::uint32_t scope, std::uint32_t type, std::uint32_t usage,                         \
        const NetResourceW* request, Handle* enumeration),                                    \
       (scope, type, usage, request, enumeration), code)                                      \
  CALL(std::uint32_t, WNetEnumResourceW,                                                      \
       (Handle enumeration, std::uint32_t* count, void* buffer, std::uint32_t* size),         \
       (enumeration, count, buffer, size), code)

// The shell: special folders, the folder dialog, automation objects.
#define TAV_OS_SHELL_CALLS(CALL, SURE_CALL)                                                   \
  /* `buffer` holds 260 code units. */                                                        \
  CALL(bool, SHGetSpecialFolderPathW,                                                         \
       (WindowHandle owner, char16_t* buffer, int folder, bool create),                       \
       (owner, buffer, folder, create), false)                                                \
  /* The chosen item identifier list (freed by FreeItemIdList), null on cancel. */           \
  CALL(void*, SHBrowseForFolderW, (const BrowseInfoW& info), (info), nullptr)                 \
  /* `buffer` holds at least 260 code units. */                                               \
  CALL(bool, SHGetPathFromIDListW, (const void* itemIdList, char16_t* buffer),                \
       (itemIdList, buffer), false)                                                           \
  /* CLSIDFromProgID + CoCreateInstance(IDispatch); null when it cannot be made. */           \
  CALL(std::shared_ptr<AutomationObject>, CreateAutomationObject,                             \
       (std::u16string_view progId), (progId), nullptr)

// The window system.
#define TAV_OS_WINDOW_CALLS(CALL, SURE_CALL)                                                  \
  CALL(std::intptr_t, SendMessageW,                                                           \
       (WindowHandle window, std::uint32_t message, std::uintptr_t wParam,                    \
        std::intptr_t lParam),                                                                \
       (window, message, wParam, lParam), 0)                                                  \
  /* A modal message box of the MessageBox style; the button pressed, 0 when not shown. */    \
  CALL(int, MessageBoxW,                                                                      \
       (WindowHandle owner, const char16_t* text, const char16_t* caption, std::uint32_t style), \
       (owner, text, caption, style), 0)                                                      \
  /* Handles the window events waiting for this thread, then returns. */                      \
  SURE_CALL(void, ProcessPendingEvents, (), ())

// What another call acquired, released.
#define TAV_OS_RELEASE_CALLS(RELEASE, SURE_CALL)                                              \
  RELEASE(bool, CloseHandle, (Handle object), (object), false)                                \
  RELEASE(bool, FindClose, (Handle find), (find), false)                                      \
  RELEASE(std::uint32_t, WNetCloseEnum, (Handle enumeration), (enumeration), code)            \
  RELEASE(bool, FreeLibrary, (Handle module), (module), false)                                \
  /* The shell allocator's free; null is accepted. */                                         \
  SURE_CALL(void, FreeItemIdList, (void* itemIdList), (itemIdList))

#define TAV_OS_CALLS(CALL, RELEASE, SURE_CALL) \
  TAV_OS_TEXT_CALLS(CALL, SURE_CALL)           \
  TAV_OS_FILE_CALLS(CALL, SURE_CALL)           \
  TAV_OS_TIME_CALLS(CALL, SURE_CALL)           \
  TAV_OS_SETTINGS_CALLS(CALL, SURE_CALL)       \
  TAV_OS_MODULE_CALLS(CALL, SURE_CALL)         \
  TAV_OS_NETWORK_CALLS(CALL, SURE_CALL)        \
  TAV_OS_SHELL_CALLS(CALL, SURE_CALL)          \
  TAV_OS_WINDOW_CALLS(CALL, SURE_CALL)         \
  TAV_OS_RELEASE_CALLS(RELEASE, SURE_CALL)

// The calls above that take a path, marked for the stand-in that applies
// Windows' rule for a path's length (WindowsLengthRulesOs), which reads them
// here: the call, which of its arguments holds the path (counted from 0), the
// longest full path it takes in the ordinary form (kLongestOrdinaryPath, or
// kLongestOrdinaryFolder where a new folder must leave room for a short
// name), and whether it takes the long form (\\?\...). A call that takes a
// path needs a line here, or the stand-in lets it take any path.
#define TAV_OS_PATH_ARGUMENTS(PATH)                                            \
  PATH(GetShortPathNameA, 0, kLongestOrdinaryPath, LongForm::NotTaken)         \
  PATH(GetLongPathNameA, 0, kLongestOrdinaryPath, LongForm::NotTaken)          \
  PATH(GetShortPathNameW, 0, kLongestOrdinaryPath, LongForm::Taken)            \
  PATH(GetLongPathNameW, 0, kLongestOrdinaryPath, LongForm::Taken)             \
  PATH(GetFileAttributesW, 0, kLongestOrdinaryPath, LongForm::Taken)           \
  PATH(GetFileAttributesExW, 0, kLongestOrdinaryPath, LongForm::Taken)         \
  PATH(PathIsDirectoryW, 0, kLongestOrdinaryPath, LongForm::NotTaken)          \
  PATH(CreateDirectoryW, 0, kLongestOrdinaryFolder, LongForm::Taken)           \
  PATH(CreateFileW, 0, kLongestOrdinaryPath, LongForm::Taken)                  \
  PATH(FindFirstFileW, 0, kLongestOrdinaryPath, LongForm::Taken)               \
  PATH(GetPrivateProfileStringW, 5, kLongestOrdinaryPath, LongForm::NotTaken)  \
  PATH(GetPrivateProfileIntW, 3, kLongestOrdinaryPath, LongForm::NotTaken)     \
  PATH(WritePrivateProfileStringW, 3, kLongestOrdinaryPath, LongForm::NotTaken) \
  PATH(LoadLibraryW, 0, kLongestOrdinaryPath, LongForm::NotTaken)
