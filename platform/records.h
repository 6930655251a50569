// The plain records the OS seam passes: mirrors of the Win32 records, field
// for field, with no call of the platform behind them. The Windows
// implementation copies between these and the system's own.
#pragma once

#include <cstdint>
#include <string>

#include "WIN32API_Library/value.h"

namespace WIN32API_Library::platform {

// A kernel object handle value as Win32 returns it; -1 is INVALID_HANDLE_VALUE.
using Handle = std::intptr_t;
inline constexpr Handle kInvalidHandle = -1;
// A window handle; 0 means none.
using WindowHandle = WIN32API_Library::WindowHandle;

inline constexpr std::uint32_t kInvalidFileAttributes = 0xFFFFFFFFu;

// The library's own public record, laid out as FILETIME.
using FileTime = WIN32API_Library::FileTime;

struct SystemTime {
  std::uint16_t year = 0, month = 0, dayOfWeek = 0, day = 0;
  std::uint16_t hour = 0, minute = 0, second = 0, milliseconds = 0;
  friend bool operator==(const SystemTime&, const SystemTime&) = default;
};

// WIN32_FILE_ATTRIBUTE_DATA at the level GetFileExInfoStandard.
struct FileAttributeData {
  std::uint32_t attributes = 0;
  FileTime creation, lastAccess, lastWrite;
  std::uint32_t sizeHigh = 0;
  std::uint32_t sizeLow = 0;
};

// BY_HANDLE_FILE_INFORMATION: what one call tells of an open file.
struct FileInformation {
  std::uint32_t attributes = 0;
  FileTime creation, lastAccess, lastWrite;
  std::uint32_t volumeSerial = 0;
  std::uint64_t size = 0;
  std::uint32_t links = 0;  // how many names the file has
  std::uint64_t index = 0;  // the file's number on its volume
};

// WIN32_FIND_DATAW.
struct FindDataW {
  std::uint32_t attributes = 0;
  FileTime creation, lastAccess, lastWrite;
  std::uint32_t sizeHigh = 0, sizeLow = 0;
  std::uint32_t reserved0 = 0, reserved1 = 0;
  std::u16string fileName;
  std::u16string alternateFileName;
};

// NETRESOURCEW, laid out as Windows lays it out at either pointer width, so an
// entry buffer filled by the network enumeration can be read through it.
struct NetResourceW {
  std::uint32_t dwScope = 0;
  std::uint32_t dwType = 0;
  std::uint32_t dwDisplayType = 0;
  std::uint32_t dwUsage = 0;
  char16_t* lpLocalName = nullptr;
  char16_t* lpRemoteName = nullptr;
  char16_t* lpComment = nullptr;
  char16_t* lpProvider = nullptr;
};

// The folder selection dialog's description (BROWSEINFOW without the parts the
// library never sets). The callback is the library's own for its dialogs,
// which the seam calls from the dialog's: it receives the dialog window, the
// message, its parameter and `callbackData`. (A program's own dialog takes
// the public BrowseCallback, of the dialog's own type, directly.)
using DialogCallback = int (*)(WindowHandle dialog, std::uint32_t message, std::intptr_t param,
                               std::intptr_t data);
struct BrowseInfoW {
  WindowHandle owner = 0;
  const void* root = nullptr;  // item identifier list, or none for the desktop
  std::u16string title;
  std::uint32_t flags = 0;
  DialogCallback callback = nullptr;
  std::intptr_t callbackData = 0;
};

}  // namespace WIN32API_Library::platform
