// The one boundary between the library (and the patch tool) and the operating
// system. Every call the code makes to Windows goes through `Os`; the methods are
// shaped after the Win32 calls they stand for, in their ANSI forms (the few wide
// ones stand together at the end), and carry no logic of their own. `RealOs`
// forwards to Win32; tests install a stand-in.
//
// The header does not include <windows.h>: the library's pure logic and the
// stand-in build on Linux too. The plain records below mirror the Win32 records
// field for field; the real implementation copies between the two.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// WIN32_FIND_DATAW.
struct FindDataW {
  std::uint32_t attributes = 0;
  FileTime creation, lastAccess, lastWrite;
  std::uint32_t sizeHigh = 0, sizeLow = 0;
  std::uint32_t reserved0 = 0, reserved1 = 0;
  std::u16string fileName;
  std::u16string alternateFileName;
};

// NETRESOURCEA, laid out as Windows lays it out at either pointer width, so an
// entry buffer filled by the network enumeration can be read through it.
struct NetResourceA {
  std::uint32_t dwScope = 0;
  std::uint32_t dwType = 0;
  std::uint32_t dwDisplayType = 0;
  std::uint32_t dwUsage = 0;
  char* lpLocalName = nullptr;
  char* lpRemoteName = nullptr;
  char* lpComment = nullptr;
  char* lpProvider = nullptr;
};

// The folder selection dialog's description (BROWSEINFOA without the parts the
// library never sets). The callback is the dialog's own: it receives the
// dialog window, the message, its parameter and `callbackData`.
using BrowseCallback = int (*)(WindowHandle dialog, std::uint32_t message, std::intptr_t param,
                               std::intptr_t data);
struct BrowseInfoA {
  WindowHandle owner = 0;
  const void* root = nullptr;  // item identifier list, or none for the desktop
  std::string title;
  std::uint32_t flags = 0;
  BrowseCallback callback = nullptr;
  std::intptr_t callbackData = 0;
};

// An automation object reached by programmatic identifier (IDispatch). Values
// travel as texts or 32-bit integers, which is all the shell object needs, or
// (kind `Any`) as a library value of any kind, handed over in the matching
// automation kind (text, 16- or 32-bit integer, byte, double, Boolean, date,
// byte array, empty).
struct AutomationValue {
  enum class Kind { Empty, Text, Integer, Object, Any } kind = Kind::Empty;
  std::u16string text;
  std::int32_t integer = 0;
  std::shared_ptr<class AutomationObject> object;
  WIN32API_Library::Value any;
};
// What an automation object reports when a call fails: its error number (the
// code of the object's exception, else the failing HRESULT) and description.
struct AutomationError {
  std::int32_t number = 0;
  std::u16string description;
};
class AutomationObject {
 public:
  virtual ~AutomationObject() = default;
  // Calls method `name` (or gets property `name` when `getProperty`) with the
  // arguments; false when the object reports an error, with its number and
  // description.
  [[nodiscard]] virtual bool Call(std::u16string_view name,
                                  const std::vector<AutomationValue>& args, bool getProperty,
                                  AutomationValue* result, AutomationError* error) = 0;
  [[nodiscard]] virtual bool Put(std::u16string_view name, const AutomationValue& value,
                                 AutomationError* error) = 0;
};

class Os {
 public:
  virtual ~Os() = default;

  // Text in the system's ANSI code page (CP_ACP), both ways, refusing rather
  // than substituting: none for a text that the code page cannot spell (no
  // look-alike, no default character) and for bytes that are no text in it.
  // Callers go through ToAnsi/FromAnsi below, which add the round-trip check.
  [[nodiscard]] virtual std::optional<std::string> AnsiFromText(std::u16string_view text) = 0;
  [[nodiscard]] virtual std::optional<std::u16string> TextFromAnsi(std::string_view ansi) = 0;

  // File names, drives, attributes.
  [[nodiscard]] virtual std::uint32_t GetShortPathNameA(const char* path, char* buffer,
                                                        std::uint32_t size) = 0;
  [[nodiscard]] virtual std::uint32_t GetLongPathNameA(const char* path, char* buffer,
                                                       std::uint32_t size) = 0;
  [[nodiscard]] virtual std::uint32_t GetLogicalDrives() = 0;
  [[nodiscard]] virtual std::uint32_t GetDriveTypeA(const char* root) = 0;
  [[nodiscard]] virtual std::uint32_t GetFileAttributesA(const char* path) = 0;
  [[nodiscard]] virtual bool GetFileAttributesExA(const char* path, FileAttributeData* data) = 0;
  // Nonzero (FILE_ATTRIBUTE_DIRECTORY on Windows) for an existing folder.
  [[nodiscard]] virtual std::uint32_t PathIsDirectoryA(const char* path) = 0;
  [[nodiscard]] virtual bool CreateDirectoryA(const char* path) = 0;

  // Files. Share mode, disposition and flags are the Win32 values.
  [[nodiscard]] virtual Handle CreateFileA(const char* path, std::uint32_t access,
                                           std::uint32_t shareMode, std::uint32_t disposition,
                                           std::uint32_t flags) = 0;
  [[nodiscard]] virtual bool ReadFile(Handle file, void* buffer, std::uint32_t toRead,
                                      std::uint32_t* read) = 0;
  [[nodiscard]] virtual bool WriteFile(Handle file, const void* buffer, std::uint32_t toWrite,
                                       std::uint32_t* written) = 0;
  [[nodiscard]] virtual bool FlushFileBuffers(Handle file) = 0;
  [[nodiscard]] virtual bool CloseHandle(Handle object) = 0;
  [[nodiscard]] virtual bool GetFileTime(Handle file, FileTime* creation, FileTime* lastAccess,
                                         FileTime* lastWrite) = 0;
  [[nodiscard]] virtual bool SetFileTime(Handle file, const FileTime* creation,
                                         const FileTime* lastAccess, const FileTime* lastWrite) = 0;
  [[nodiscard]] virtual bool DeleteFileA(const char* path) = 0;
  [[nodiscard]] virtual bool MoveFileA(const char* from, const char* to) = 0;
  [[nodiscard]] virtual bool FindClose(Handle find) = 0;
  // CreateFileA with all seven of its arguments, for callers that hand over
  // their own security attributes (a SECURITY_ATTRIBUTES pointer value, 0 for
  // none) and template file (0 for none).
  [[nodiscard]] virtual Handle CreateFileFullA(const char* path, std::uint32_t access,
                                               std::uint32_t shareMode,
                                               std::intptr_t securityAttributes,
                                               std::uint32_t disposition, std::uint32_t flags,
                                               Handle templateFile) = 0;

  // Moves the file pointer (SetFilePointerEx); `method` is the Win32 value,
  // FILE_BEGIN (0), FILE_CURRENT (1) or FILE_END (2).
  [[nodiscard]] virtual bool SetFilePointerEx(Handle file, std::int64_t distance,
                                              std::uint32_t method) = 0;

  // The tool's own files, by their real names whatever the system code page:
  // the wide forms. Paths are NUL-terminated UTF-16.
  [[nodiscard]] virtual Handle CreateFileW(const char16_t* path, std::uint32_t access,
                                           std::uint32_t shareMode, std::uint32_t disposition,
                                           std::uint32_t flags) = 0;
  [[nodiscard]] virtual bool GetFileAttributesExW(const char16_t* path,
                                                  FileAttributeData* data) = 0;
  [[nodiscard]] virtual bool DeleteFileW(const char16_t* path) = 0;
  // `flags` are the Win32 MOVEFILE_* bits.
  [[nodiscard]] virtual bool MoveFileExW(const char16_t* from, const char16_t* to,
                                         std::uint32_t flags) = 0;
  // A second name `link` for the existing file `existing`; fails where the
  // volume has no hard links or `link` is taken.
  [[nodiscard]] virtual bool CreateHardLinkW(const char16_t* link, const char16_t* existing) = 0;
  [[nodiscard]] virtual bool CopyFileW(const char16_t* from, const char16_t* to,
                                       bool failIfExists) = 0;

  // Settings files.
  [[nodiscard]] virtual std::uint32_t GetPrivateProfileStringA(const char* section, const char* key,
                                                               const char* fallback, char* buffer,
                                                               std::uint32_t size,
                                                               const char* file) = 0;
  [[nodiscard]] virtual std::uint32_t GetPrivateProfileIntA(const char* section, const char* key,
                                                            std::int32_t fallback,
                                                            const char* file) = 0;
  [[nodiscard]] virtual bool WritePrivateProfileStringA(const char* section, const char* key,
                                                        const char* value, const char* file) = 0;

  // Time.
  [[nodiscard]] virtual bool FileTimeToSystemTime(const FileTime* in, SystemTime* out) = 0;
  [[nodiscard]] virtual bool SystemTimeToFileTime(const SystemTime* in, FileTime* out) = 0;
  [[nodiscard]] virtual bool FileTimeToLocalFileTime(const FileTime* in, FileTime* out) = 0;
  [[nodiscard]] virtual bool LocalFileTimeToFileTime(const FileTime* in, FileTime* out) = 0;
  // Milliseconds since start-up (GetTickCount64), for bounded retries.
  [[nodiscard]] virtual std::uint64_t GetTickCount64() = 0;

  // The running program and loadable libraries.
  [[nodiscard]] virtual Handle LoadLibraryA(const char* file) = 0;  // 0 when it cannot be loaded
  [[nodiscard]] virtual bool HasProcAddress(Handle module,
                                            const char* routine) = 0;  // GetProcAddress != 0
  [[nodiscard]] virtual bool FreeLibrary(Handle module) = 0;

  // Network enumeration (mpr). `request` may be null for the top of the network.
  [[nodiscard]] virtual std::uint32_t WNetOpenEnumA(std::uint32_t scope, std::uint32_t type,
                                                    std::uint32_t usage,
                                                    const NetResourceA* request,
                                                    Handle* enumeration) = 0;
  [[nodiscard]] virtual std::uint32_t WNetEnumResourceA(Handle enumeration, std::uint32_t* count,
                                                        void* buffer, std::uint32_t* size) = 0;
  [[nodiscard]] virtual std::uint32_t WNetCloseEnum(Handle enumeration) = 0;

  // Network names are compared as the platform compares texts for the user:
  // locale-aware, letter case ignored, the two whole texts (lstrcmpiA); 0 when
  // they are equal.
  [[nodiscard]] virtual int lstrcmpiA(const char* a, const char* b) = 0;

  // Shell.
  // Shows the dialog; returns the chosen item identifier list (freed with
  // FreeItemIdList), or null when the user cancels.
  [[nodiscard]] virtual void* SHBrowseForFolderA(const BrowseInfoA& info) = 0;
  virtual void FreeItemIdList(void* itemIdList) = 0;  // the shell allocator's free
  [[nodiscard]] virtual std::intptr_t SendMessageA(WindowHandle window, std::uint32_t message,
                                                   std::uintptr_t wParam, std::intptr_t lParam) = 0;
  // CLSIDFromProgID + CoCreateInstance(IDispatch); null when it cannot be made.
  [[nodiscard]] virtual std::shared_ptr<AutomationObject> CreateAutomationObject(
      std::u16string_view progId) = 0;

  // Window system, for the patch tool. The message box shows `text` with an OK
  // button and no icon, modal to `owner`, through the Unicode call so Japanese
  // reads right whatever the ANSI code page.
  virtual void ShowMessage(WindowHandle owner, std::u16string_view text,
                           std::u16string_view caption) = 0;
  // Handles the window events waiting for this thread, then returns.
  virtual void ProcessPendingEvents() = 0;

  // A message box of the given MessageBox style (buttons and icon), modal to
  // `owner`, through the Unicode call; returns the button pressed (0 when the
  // box could not be shown).
  [[nodiscard]] virtual int ShowMessageBox(WindowHandle owner, std::u16string_view text,
                                           std::u16string_view caption, std::uint32_t style) = 0;

  // ---- Wide calls of the library ----------------------------------------
  // Where the Unicode form gives the same answer as the ANSI one for every
  // name the code page can spell, and the right one for every other name:
  // the system's search (its record is the library's own), wildcard matching,
  // and names the system reports back (the running program, a special folder,
  // the folder the user chose), which the ANSI forms would hand back with
  // substitutes.
  [[nodiscard]] virtual Handle FindFirstFileW(const char16_t* pattern, FindDataW* data) = 0;
  [[nodiscard]] virtual bool FindNextFileW(Handle find,
                                           FindDataW* data) = 0;  // closed by FindClose
  [[nodiscard]] virtual bool PathMatchSpecW(const char16_t* name, const char16_t* spec) = 0;
  // Of the running program, as GetModuleFileNameA counts: the length written,
  // or `size` when the path was cut to fit.
  [[nodiscard]] virtual std::uint32_t GetModuleFileNameW(char16_t* buffer, std::uint32_t size) = 0;
  // `buffer` holds at least 260 code units.
  [[nodiscard]] virtual bool SHGetPathFromIDListW(const void* itemIdList, char16_t* buffer) = 0;
  [[nodiscard]] virtual bool SHGetSpecialFolderPathW(WindowHandle owner, char16_t* buffer,
                                                     int folder,
                                                     bool create) = 0;  // 260 code units
  // The twins of the ANSI name calls, which confirm that an ANSI answer spells
  // the real name: the system's own conversion in the ANSI calls puts
  // look-alikes ("cafe" for "café") that no test of the bytes can see.
  [[nodiscard]] virtual std::uint32_t GetShortPathNameW(const char16_t* path, char16_t* buffer,
                                                        std::uint32_t size) = 0;
  [[nodiscard]] virtual std::uint32_t GetLongPathNameW(const char16_t* path, char16_t* buffer,
                                                       std::uint32_t size) = 0;
};

// The Os every library procedure uses. On Windows it is the real one unless a
// test has installed another; elsewhere a stand-in must be installed first.
Os& CurrentOs();

// Installs `os` for the lifetime of this object, restoring the previous one.
class ScopedOs {
 public:
  explicit ScopedOs(Os& os);
  ~ScopedOs();
  ScopedOs(const ScopedOs&) = delete;
  ScopedOs& operator=(const ScopedOs&) = delete;

 private:
  Os* previous_;
};

#ifdef _WIN32
// The implementation that forwards to Win32.
Os& RealOs();
#endif

// Text <-> ANSI through the current Os: the one conversion every ANSI call
// uses. ToAnsi refuses (none) a text that the code page cannot spell exactly:
// besides the platform's own refusal, the bytes must convert back to the very
// same text, so no look-alike ever stands in for a name. FromAnsi refuses bytes
// that are no text in the code page.
std::optional<std::string> ToAnsi(std::u16string_view text);
std::optional<std::u16string> FromAnsi(std::string_view ansi);

// A name that an ANSI call filled in (a path, a network name): as FromAnsi,
// and refused when it holds "?", the mark the system puts in an ANSI answer
// for a character the code page cannot spell; no such name can hold it.
std::optional<std::u16string> NameFromAnsi(std::string_view ansi);

}  // namespace WIN32API_Library::platform
