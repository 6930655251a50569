// The Win32 numbers the library and the tool pass to the seam or read from it,
// in one place. Code that builds on Linux cannot include <windows.h>; the
// Windows implementation of the seam checks every value here against it.
#pragma once

#include <cstdint>

namespace WIN32API_Library::platform::win32 {

// Access, sharing, dispositions, attributes and flags of files.
inline constexpr std::uint32_t kGenericRead = 0x80000000u;
// Access rights are bits, ORed into one mask; kDelete lets an open handle later be removed or
// renamed.
inline constexpr std::uint32_t kGenericWrite = 0x40000000u;
inline constexpr std::uint32_t kDelete = 0x00010000u;
// These directory rights share their numbers with file-data rights, so their meaning depends on
// whether the handle names a folder.
inline constexpr std::uint32_t kFileListDirectory = 0x1;
inline constexpr std::uint32_t kFileTraverse = 0x20;
inline constexpr std::uint32_t kFileReadAttributes = 0x80;
inline constexpr std::uint32_t kFileWriteAttributes = 0x100;
// Share modes say what other opens may do while this handle stays open; passing 0 refuses them
// all, and they then fail with kErrorSharingViolation.
inline constexpr std::uint32_t kFileShareRead = 0x1;
inline constexpr std::uint32_t kFileShareWrite = 0x2;
inline constexpr std::uint32_t kFileShareDelete = 0x4;
// Dispositions are values, not bits: exactly one is passed. kCreateNew fails with kErrorFileExists
// on an existing file, kCreateAlways overwrites it, and kOpenExisting fails with
// kErrorFileNotFound when there is none.
inline constexpr std::uint32_t kCreateNew = 1;
inline constexpr std::uint32_t kCreateAlways = 2;
inline constexpr std::uint32_t kOpenExisting = 3;
// Attribute bits are ORed together; kFileAttributeNormal is valid only alone.
inline constexpr std::uint32_t kFileAttributeReadOnly = 0x1;
inline constexpr std::uint32_t kFileAttributeHidden = 0x2;
inline constexpr std::uint32_t kFileAttributeSystem = 0x4;
// Tested with & on the attribute word: 0x30 (a directory that is also archive) still passes.
inline constexpr std::uint32_t kFileAttributeDirectory = 0x10;
inline constexpr std::uint32_t kFileAttributeArchive = 0x20;
inline constexpr std::uint32_t kFileAttributeNormal = 0x80;
inline constexpr std::uint32_t kFileAttributeTemporary = 0x100;
// Marks links and junctions; opening with kFileFlagOpenReparsePoint reaches the link itself rather
// than its target.
inline constexpr std::uint32_t kFileAttributeReparsePoint = 0x400;
inline constexpr std::uint32_t kFileAttributeOffline = 0x1000;
inline constexpr std::uint32_t kFileAttributeNotContentIndexed = 0x2000;
// CreateFileW opens a directory handle only with this flag.
inline constexpr std::uint32_t kFileFlagBackupSemantics = 0x02000000u;
inline constexpr std::uint32_t kFileFlagOpenReparsePoint = 0x00200000u;
inline constexpr std::uint32_t kFileBegin = 0;
// kDriveFixed is a result of GetDriveTypeW and kFileTypeDisk one of GetFileType: values of
// different calls, not bits.
inline constexpr std::uint32_t kDriveFixed = 3;
inline constexpr std::uint32_t kFileTypeDisk = 1;
// CompareStringW gives 1, 2 or 3 for less, equal or greater and 0 on failure, so equality is
// tested against 2, never against 0.
inline constexpr int kCompareEqual = 2;  // CSTR_EQUAL

// The network enumeration.
inline constexpr std::uint32_t kResourceGlobalNet = 2;
// kResourceTypeAny, being 0, excludes no kind of resource from the enumeration.
inline constexpr std::uint32_t kResourceTypeAny = 0;
inline constexpr std::uint32_t kResourceDisplayTypeDomain = 1;
// A container is a resource that can itself be enumerated further.
inline constexpr std::uint32_t kResourceUsageContainer = 2;

// Message boxes and the folder dialog.
inline constexpr std::uint32_t kMessageBoxOk = 0;           // MB_OK
// MB_OK is 0, so ORing it with this icon leaves 0x10.
inline constexpr std::uint32_t kMessageBoxIconStop = 0x10;  // MB_ICONHAND
inline constexpr int kIdOk = 1;
inline constexpr std::uint32_t kBrowseInitialized = 1;                 // BFFM_INITIALIZED
// WM_USER (0x400) plus 103; its wParam says whether lParam is a path (1) or an item id list.
inline constexpr std::uint32_t kBrowseSetSelectionW = 0x400 + 103;   // BFFM_SETSELECTIONW

// The reasons of failure (system error codes) the library reads or gives.
inline constexpr std::uint32_t kErrorSuccess = 0;
inline constexpr std::uint32_t kErrorFileNotFound = 2;
inline constexpr std::uint32_t kErrorPathNotFound = 3;
inline constexpr std::uint32_t kErrorAccessDenied = 5;
inline constexpr std::uint32_t kErrorInvalidHandle = 6;
inline constexpr std::uint32_t kErrorNotEnoughMemory = 8;
inline constexpr std::uint32_t kErrorInvalidData = 13;
inline constexpr std::uint32_t kErrorInvalidDrive = 15;
inline constexpr std::uint32_t kErrorNoMoreFiles = 18;
inline constexpr std::uint32_t kErrorSharingViolation = 32;
inline constexpr std::uint32_t kErrorFileExists = 80;
inline constexpr std::uint32_t kErrorMoreData = 234;
inline constexpr std::uint32_t kErrorBadNetPath = 53;
inline constexpr std::uint32_t kErrorInvalidParameter = 87;
inline constexpr std::uint32_t kErrorFilenameExceedsRange = 206;
inline constexpr std::uint32_t kErrorCallNotImplemented = 120;
inline constexpr std::uint32_t kErrorInsufficientBuffer = 122;
inline constexpr std::uint32_t kErrorInvalidName = 123;
inline constexpr std::uint32_t kErrorModuleNotFound = 126;
inline constexpr std::uint32_t kErrorProcedureNotFound = 127;
inline constexpr std::uint32_t kErrorAlreadyExists = 183;
inline constexpr std::uint32_t kErrorBadFileType = 222;
// Ends an enumeration of network resources, whereas kErrorNoMoreFiles ends a search of a folder.
inline constexpr std::uint32_t kErrorNoMoreItems = 259;
inline constexpr std::uint32_t kErrorDirectory = 267;
inline constexpr std::uint32_t kErrorNoUnicodeTranslation = 1113;
inline constexpr std::uint32_t kErrorNoNetwork = 1222;
// The reason the folder dialog leaves when it returns no item, whether cancelled or not shown.
inline constexpr std::uint32_t kErrorCancelled = 1223;

}  // namespace WIN32API_Library::platform::win32
