// The seam on Win32: texts and the code page, files, times, settings files,
// modules and the release of handles.
#include "platform/win32/win32_os.h"

#include <shlwapi.h>
#include <winternl.h>

#include <cstddef>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/one_name.h"
#include "platform/win32_values.h"

namespace WIN32API_Library::platform {

// The values the code off Windows spells out, checked against the system's.
namespace values = win32;
// A mismatch in any of these stops the build, so a number that code off Windows hands to the seam
// reaches Win32 as exactly the bits it expects; these first two are the generic access rights.
static_assert(values::kGenericRead == GENERIC_READ && values::kGenericWrite == GENERIC_WRITE);
static_assert(values::kDelete == DELETE && values::kFileListDirectory == FILE_LIST_DIRECTORY &&
              values::kFileTraverse == FILE_TRAVERSE &&
              values::kFileReadAttributes == FILE_READ_ATTRIBUTES &&
              values::kFileWriteAttributes == FILE_WRITE_ATTRIBUTES &&
              values::kFileShareRead == FILE_SHARE_READ &&
              values::kFileShareWrite == FILE_SHARE_WRITE &&
              values::kFileShareDelete == FILE_SHARE_DELETE);
static_assert(values::kCreateNew == CREATE_NEW && values::kCreateAlways == CREATE_ALWAYS &&
              values::kOpenExisting == OPEN_EXISTING);
static_assert(values::kFileAttributeReadOnly == FILE_ATTRIBUTE_READONLY &&
              values::kFileAttributeHidden == FILE_ATTRIBUTE_HIDDEN &&
              values::kFileAttributeSystem == FILE_ATTRIBUTE_SYSTEM &&
              values::kFileAttributeTemporary == FILE_ATTRIBUTE_TEMPORARY &&
              values::kFileAttributeOffline == FILE_ATTRIBUTE_OFFLINE &&
              values::kFileAttributeNotContentIndexed == FILE_ATTRIBUTE_NOT_CONTENT_INDEXED &&
              values::kFileAttributeDirectory == FILE_ATTRIBUTE_DIRECTORY &&
              values::kFileAttributeArchive == FILE_ATTRIBUTE_ARCHIVE &&
              values::kFileAttributeNormal == FILE_ATTRIBUTE_NORMAL &&
              values::kFileAttributeReparsePoint == FILE_ATTRIBUTE_REPARSE_POINT &&
              values::kFileFlagBackupSemantics == FILE_FLAG_BACKUP_SEMANTICS &&
              values::kFileFlagOpenReparsePoint == FILE_FLAG_OPEN_REPARSE_POINT);
static_assert(values::kFileBegin == FILE_BEGIN && values::kDriveFixed == DRIVE_FIXED &&
              values::kCompareEqual == CSTR_EQUAL);
static_assert(values::kMessageBoxOk == MB_OK && values::kMessageBoxIconStop == MB_ICONHAND &&
              values::kIdOk == IDOK);
// CreateFileInFolder leaves ERROR_FILE_EXISTS and ERROR_ALREADY_EXISTS through the system's names,
// and NtSucceeded leaves whatever RtlNtStatusToDosError gives, so these checks are what let a
// caller compare those reasons against the library's own values.
static_assert(values::kErrorSuccess == ERROR_SUCCESS &&
              values::kErrorFileNotFound == ERROR_FILE_NOT_FOUND &&
              values::kErrorPathNotFound == ERROR_PATH_NOT_FOUND &&
              values::kErrorAccessDenied == ERROR_ACCESS_DENIED &&
              values::kErrorInvalidHandle == ERROR_INVALID_HANDLE &&
              values::kErrorInvalidDrive == ERROR_INVALID_DRIVE &&
              values::kErrorNoMoreFiles == ERROR_NO_MORE_FILES &&
              values::kErrorSharingViolation == ERROR_SHARING_VIOLATION &&
              values::kErrorFileExists == ERROR_FILE_EXISTS &&
              values::kErrorMoreData == ERROR_MORE_DATA &&
              values::kErrorAlreadyExists == ERROR_ALREADY_EXISTS &&
              values::kErrorBadNetPath == ERROR_BAD_NETPATH &&
              values::kErrorInvalidParameter == ERROR_INVALID_PARAMETER &&
              values::kErrorFilenameExceedsRange == ERROR_FILENAME_EXCED_RANGE &&
              values::kErrorCallNotImplemented == ERROR_CALL_NOT_IMPLEMENTED &&
              values::kErrorInsufficientBuffer == ERROR_INSUFFICIENT_BUFFER &&
              values::kErrorInvalidName == ERROR_INVALID_NAME &&
              values::kErrorModuleNotFound == ERROR_MOD_NOT_FOUND &&
              values::kErrorProcedureNotFound == ERROR_PROC_NOT_FOUND &&
              values::kErrorNoMoreItems == ERROR_NO_MORE_ITEMS &&
              values::kErrorDirectory == ERROR_DIRECTORY &&
              values::kErrorNoUnicodeTranslation == ERROR_NO_UNICODE_TRANSLATION &&
              values::kErrorNoNetwork == ERROR_NO_NETWORK &&
              values::kErrorCancelled == ERROR_CANCELLED);

namespace {

::FILETIME ToWin(const FileTime& t) { return {t.dwLowDateTime, t.dwHighDateTime}; }
// Copies the two halves field by field rather than reinterpreting memory; the sizes of both
// records are checked equal further down.
FileTime FromWin(const ::FILETIME& t) { return {t.dwLowDateTime, t.dwHighDateTime}; }

::SYSTEMTIME ToWin(const SystemTime& s) {
  // The braces follow SYSTEMTIME's own field order, in which the day of the week comes before the
  // day of the month; reordering either list would swap those fields without any error.
  return {s.year, s.month, s.dayOfWeek, s.day, s.hour, s.minute, s.second, s.milliseconds};
}
SystemTime FromWin(const ::SYSTEMTIME& s) {
  return {s.wYear, s.wMonth, s.wDayOfWeek, s.wDay, s.wHour, s.wMinute, s.wSecond, s.wMilliseconds};
}

// The fields the find record shares with the attribute record.
template <class Win, class Ours>
void CopyAttributesTimesAndSize(const Win& w, Ours* d) {
  // Both WIN32_FILE_ATTRIBUTE_DATA and WIN32_FIND_DATAW have these field names, which is why one
  // template serves GetFileAttributesExW and the find calls; the size stays split into halves
  // here, unlike GetFileInformationByHandle below, which joins them.
  d->attributes = w.dwFileAttributes;
  d->creation = FromWin(w.ftCreationTime);
  d->lastAccess = FromWin(w.ftLastAccessTime);
  d->lastWrite = FromWin(w.ftLastWriteTime);
  d->sizeHigh = w.nFileSizeHigh;
  d->sizeLow = w.nFileSizeLow;
}

void FromWin(const WIN32_FIND_DATAW& w, FindDataW* d) {
  CopyAttributesTimesAndSize(w, d);
  d->reserved0 = w.dwReserved0;
  d->reserved1 = w.dwReserved1;
  // On Windows wchar_t and char16_t are both 16-bit units, so the cast reads the same units in
  // place and converts nothing.
  d->fileName = reinterpret_cast<const char16_t*>(w.cFileName);
  d->alternateFileName = reinterpret_cast<const char16_t*>(w.cAlternateFileName);
}

// A time converted into `out` only when the call succeeds, so that a refused
// input leaves `out` as it was.
template <class In, class Out, class Call>
bool ConvertTime(const In* in, Out* out, Call call) {
  const auto win = ToWin(*in);
  // The result's Win32 type is taken from what ToWin gives for `out`, e.g. SYSTEMTIME when `out`
  // is a SystemTime, and it starts zeroed so a call that fails halfway leaves nothing
  // uninitialised behind.
  decltype(ToWin(*out)) result{};
  if (!call(&win, &result)) return false;
  *out = FromWin(result);
  return true;
}

// The native calls behind the seam's calls relative to a folder, bound from
// ntdll, which every process has loaded before its first instruction: nothing
// is loaded for them.
struct NtCalls {
  // Each routine stays null when ntdll does not export it; every user checks its own routine
  // first: CreateFileInFolder checks createFile, SetNameInFolder checks setInformation, and
  // NtSucceeded checks reasonOfStatus.
  decltype(::NtCreateFile)* createFile = nullptr;
  decltype(::NtSetInformationFile)* setInformation = nullptr;
  decltype(::RtlNtStatusToDosError)* reasonOfStatus = nullptr;
};
const NtCalls& Nt() {
  // A function-local static is built once, on the first call, and C++ makes that first build safe
  // when threads race to it; every later call reuses the same bound routines.
  static const NtCalls calls = [] {
    NtCalls c;
    // GetModuleHandleW takes no reference on the module, so there is nothing to free afterwards.
    if (HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll")) {
      c.createFile = RoutineOf<decltype(::NtCreateFile)>(ntdll, "NtCreateFile");
      c.setInformation = RoutineOf<decltype(::NtSetInformationFile)>(ntdll, "NtSetInformationFile");
      c.reasonOfStatus = RoutineOf<decltype(::RtlNtStatusToDosError)>(ntdll, "RtlNtStatusToDosError");
    }
    return c;
  }();
  return calls;
}

// Leaves `reason` for the caller; false, for the calls that answer so.
bool Refuse(DWORD reason) {
  ::SetLastError(reason);
  // Returning false lets a caller write `return Refuse(reason);` both to leave the reason and to
  // answer failure in one statement.
  return false;
}

// Whether a native call succeeded; if not, its reason is left as the system
// error code that Win32 would leave.
bool NtSucceeded(const NtCalls& nt, NTSTATUS status) {
  // NTSTATUS values with the high bit set, which are negative as a signed number, are errors;
  // warnings and informational values are non-negative and count as success here.
  if (status >= 0) return true;
  // Without RtlNtStatusToDosError there is no way to translate the status, so the generic failure
  // code is left instead.
  return Refuse(nt.reasonOfStatus != nullptr ? nt.reasonOfStatus(status) : ERROR_GEN_FAILURE);
}

// The native call's answer for a name already taken (ntstatus.h cannot be
// included beside <windows.h> as it stands).
constexpr NTSTATUS kStatusObjectNameCollision = NTSTATUS(0xC0000035);

// The information classes the calls use, which mingw-w64's list names only in part.
constexpr auto kFileRenameInformation = FILE_INFORMATION_CLASS(10);
constexpr auto kFileLinkInformation = FILE_INFORMATION_CLASS(11);

// What the folder-relative create carries out of CreateFileW's flags: the
// attribute bits a new file is given, an open that may reach a folder, and an
// open of the name itself rather than what a link there names. It refuses
// any other flag rather than leave it undone.
constexpr DWORD kFileAttributeBits = 0xFFFF;
// For example, FILE_ATTRIBUTE_HIDDEN with FILE_FLAG_BACKUP_SEMANTICS passes the mask, while
// FILE_FLAG_OVERLAPPED lies outside it and gets the create refused with ERROR_INVALID_PARAMETER.
constexpr DWORD kFlagsCarriedOut =
    kFileAttributeBits | FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;

// CreateFileW's dispositions as NtCreateFile's.
std::optional<ULONG> NtDisposition(DWORD disposition) {
  // Any other number, 0 included, gives no disposition, and CreateFileInFolder then refuses with
  // ERROR_INVALID_PARAMETER before calling anything.
  switch (disposition) {
    case CREATE_NEW: return FILE_CREATE;
    case CREATE_ALWAYS: return FILE_OVERWRITE_IF;
    case OPEN_EXISTING: return FILE_OPEN;
    case OPEN_ALWAYS: return FILE_OPEN_IF;
    case TRUNCATE_EXISTING: return FILE_OVERWRITE;
    default: return std::nullopt;
  }
}

// A name in an open folder as the native calls take it: the name, relative
// to the folder's handle, letter case ignored as Win32 names files.
class ObjectName {
 public:
  // Nothing is copied: the counted string points into `name`'s storage, so that text must outlive
  // every use of attributes(). Length counts bytes and no terminator, so a name of 5 units gives
  // 10.
  ObjectName(Handle folder, std::u16string_view name) {
    text_.Buffer = const_cast<PWSTR>(reinterpret_cast<const wchar_t*>(name.data()));
    text_.Length = text_.MaximumLength = USHORT(name.size() * sizeof(wchar_t));
    InitializeObjectAttributes(&attributes_, &text_, OBJ_CASE_INSENSITIVE, platform::ToWin(folder),
                               nullptr);
  }
  // Copying is forbidden because attributes_ holds the address of text_ in this same object; a
  // copy would go on pointing at the original's text.
  ObjectName(const ObjectName&) = delete;
  ObjectName& operator=(const ObjectName&) = delete;
  OBJECT_ATTRIBUTES* attributes() { return &attributes_; }

 private:
  UNICODE_STRING text_{};
  OBJECT_ATTRIBUTES attributes_{};
};

// Renames the open `file` to `name` in `folder`, or gives it that further
// name: FILE_RENAME_INFORMATION and FILE_LINK_INFORMATION are laid out alike,
// the name at their end.
bool SetNameInFolder(Handle file, Handle folder, const char16_t* name, bool replaceExisting,
                     FILE_INFORMATION_CLASS kind) {
  const NtCalls& nt = Nt();
  // Each refusal leaves its reason and makes no native call.
  if (nt.setInformation == nullptr) return Refuse(ERROR_CALL_NOT_IMPLEMENTED);
  const std::u16string_view one(name);
  if (!platform::IsOneName(one)) return Refuse(ERROR_INVALID_NAME);
  // The assert is what lets one buffer, cast to the rename record, serve the link class as well.
  static_assert(sizeof(FILE_RENAME_INFORMATION) == sizeof(FILE_LINK_INFORMATION));
  constexpr size_t kNameAt = offsetof(FILE_RENAME_INFORMATION, FileName);
  // The record is the fixed part up to FileName plus the name and one more unit; for a name of 5
  // units that is kNameAt + 12 bytes. The vector zero-fills, so the extra unit stays a terminator,
  // which FileNameLength does not count.
  std::vector<unsigned char> record(kNameAt + (one.size() + 1) * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFORMATION*>(record.data());
  info->ReplaceIfExists = replaceExisting ? TRUE : FALSE;
  info->RootDirectory = platform::ToWin(folder);
  info->FileNameLength = ULONG(one.size() * sizeof(wchar_t));
  std::memcpy(record.data() + kNameAt, name, one.size() * sizeof(wchar_t));
  IO_STATUS_BLOCK status{};
  // The length passed is the whole record's size, and the native status is turned into a Win32
  // reason by NtSucceeded.
  return NtSucceeded(nt, nt.setInformation(platform::ToWin(file), &status, info, ULONG(record.size()), kind));
}

}  // namespace

// ---- Texts ----------------------------------------------------------------

std::optional<std::string> Win32Os::AnsiFromText(std::u16string_view text) {
  // WideCharToMultiByte fails on a length of 0, so an empty text is answered here without calling
  // it.
  if (text.empty()) return std::string();
  const auto* w = reinterpret_cast<const wchar_t*>(text.data());
  const int length = int(text.size());
  // UTF-8 spells every valid text and has no default character to report;
  // any other code page is asked for no look-alikes and to say when it put
  // its default character.
  const bool utf8 = ::GetACP() == CP_UTF8;
  const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  BOOL usedDefault = FALSE;
  BOOL* reportDefault = utf8 ? nullptr : &usedDefault;
  // The first call has no buffer and a size of 0, so it only counts the bytes needed; a failure,
  // an invalid character under UTF-8, or a default character put under another code page ends the
  // conversion with no text.
  const int n = WideCharToMultiByte(CP_ACP, flags, w, length, nullptr, 0, nullptr, reportDefault);
  if (n <= 0 || usedDefault) return std::nullopt;
  std::string out(size_t(n), '\0');
  // The second call writes the bytes; a count other than the first one, or a default character
  // appearing now, is still treated as failure.
  if (WideCharToMultiByte(CP_ACP, flags, w, length, out.data(), n, nullptr, reportDefault) != n ||
      usedDefault) {
    return std::nullopt;
  }
  return out;
}

std::optional<std::u16string> Win32Os::TextFromAnsi(std::string_view ansi) {
  if (ansi.empty()) return std::u16string();
  const int length = int(ansi.size());
  // MB_ERR_INVALID_CHARS makes a byte sequence that is invalid in the code page fail the call
  // rather than turn into a substitute character; the same two passes as above follow, counting
  // first and then writing.
  const int n = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, ansi.data(), length, nullptr, 0);
  if (n <= 0) return std::nullopt;
  std::u16string out(size_t(n), u'\0');
  if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, ansi.data(), length,
                          reinterpret_cast<wchar_t*>(out.data()), n) != n) {
    return std::nullopt;
  }
  return out;
}

int Win32Os::lstrcmpiW(const char16_t* a, const char16_t* b) { return ::lstrcmpiW(Wide(a), Wide(b)); }

int Win32Os::CompareStringOrdinal(const char16_t* a, const char16_t* b, bool ignoreCase) {
  // Lengths of -1 make both texts run to their terminators.
  return ::CompareStringOrdinal(Wide(a), -1, Wide(b), -1, ignoreCase ? TRUE : FALSE);
}

bool Win32Os::PathMatchSpecW(const char16_t* name, const char16_t* spec) {
  // The BOOL answer is reduced to a bool by comparing it with FALSE, rather than being passed on.
  return ::PathMatchSpecW(Wide(name), Wide(spec)) != FALSE;
}

// ---- Files ----------------------------------------------------------------

std::uint32_t Win32Os::GetShortPathNameA(const char* path, char* buffer, std::uint32_t size) {
  return ::GetShortPathNameA(path, buffer, size);
}
std::uint32_t Win32Os::GetLongPathNameA(const char* path, char* buffer, std::uint32_t size) {
  return ::GetLongPathNameA(path, buffer, size);
}
std::uint32_t Win32Os::GetShortPathNameW(const char16_t* path, char16_t* buffer,
                                         std::uint32_t size) {
  return ::GetShortPathNameW(Wide(path), Wide(buffer), size);
}
std::uint32_t Win32Os::GetLongPathNameW(const char16_t* path, char16_t* buffer,
                                        std::uint32_t size) {
  return ::GetLongPathNameW(Wide(path), Wide(buffer), size);
}
std::uint32_t Win32Os::GetFullPathNameW(const char16_t* path, char16_t* buffer,
                                        std::uint32_t size) {
  // GetFullPathNameW takes the size before the buffer, unlike the path calls above, and the
  // pointer to the final part is not asked for.
  return ::GetFullPathNameW(Wide(path), size, Wide(buffer), nullptr);
}
std::uint32_t Win32Os::GetLogicalDrives() { return ::GetLogicalDrives(); }
std::uint32_t Win32Os::GetDriveTypeW(const char16_t* root) { return ::GetDriveTypeW(Wide(root)); }
std::uint32_t Win32Os::GetFileAttributesW(const char16_t* path) {
  // A failure answers INVALID_FILE_ATTRIBUTES, which is checked equal to kInvalidFileAttributes
  // below.
  return ::GetFileAttributesW(Wide(path));
}
bool Win32Os::GetFileAttributesExW(const char16_t* path, FileAttributeData* data) {
  WIN32_FILE_ATTRIBUTE_DATA w{};
  // On failure `data` is left untouched and the call's reason stands.
  if (!::GetFileAttributesExW(Wide(path), GetFileExInfoStandard, &w)) return false;
  CopyAttributesTimesAndSize(w, data);
  return true;
}
std::uint32_t Win32Os::PathIsDirectoryW(const char16_t* path) {
  // The raw answer is passed on rather than reduced to a bool, so a caller sees whatever nonzero
  // value the shell gives.
  return std::uint32_t(::PathIsDirectoryW(Wide(path)));
}
bool Win32Os::CreateDirectoryW(const char16_t* path) {
  return ::CreateDirectoryW(Wide(path), nullptr) != FALSE;
}
Handle Win32Os::CreateFileW(const char16_t* path, std::uint32_t access, std::uint32_t shareMode,
                            std::intptr_t securityAttributes, std::uint32_t disposition,
                            std::uint32_t flags, Handle templateFile) {
  // The security attributes travel as an integer and are reinterpreted as a pointer, so 0 means
  // none.
  return FromWin(::CreateFileW(Wide(path), access, shareMode,
                               reinterpret_cast<LPSECURITY_ATTRIBUTES>(securityAttributes),
                               disposition, flags, ToWin(templateFile)));
}
bool Win32Os::ReadFile(Handle file, void* buffer, std::uint32_t toRead, std::uint32_t* read) {
  DWORD n = 0;
  // With no overlapped record the read waits for completion; the count is stored through `read`
  // even when the call fails, so `read` must never be null.
  const BOOL ok = ::ReadFile(ToWin(file), buffer, toRead, &n, nullptr);
  *read = n;
  return ok != FALSE;
}
bool Win32Os::WriteFile(Handle file, const void* buffer, std::uint32_t toWrite,
                        std::uint32_t* written) {
  DWORD n = 0;
  const BOOL ok = ::WriteFile(ToWin(file), buffer, toWrite, &n, nullptr);
  *written = n;
  return ok != FALSE;
}
bool Win32Os::FlushFileBuffers(Handle file) { return ::FlushFileBuffers(ToWin(file)) != FALSE; }
bool Win32Os::GetFileTime(Handle file, FileTime* creation, FileTime* lastAccess,
                          FileTime* lastWrite) {
  ::FILETIME c{}, a{}, w{};
  // The three records start zeroed, so a failed call hands out zero times; a null output pointer
  // is skipped rather than written.
  const BOOL ok = ::GetFileTime(ToWin(file), &c, &a, &w);
  if (creation) *creation = FromWin(c);
  if (lastAccess) *lastAccess = FromWin(a);
  if (lastWrite) *lastWrite = FromWin(w);
  return ok != FALSE;
}
bool Win32Os::SetFileTime(Handle file, const FileTime* creation, const FileTime* lastAccess,
                          const FileTime* lastWrite) {
  ::FILETIME c{}, a{}, w{};
  if (creation) c = ToWin(*creation);
  if (lastAccess) a = ToWin(*lastAccess);
  if (lastWrite) w = ToWin(*lastWrite);
  // A null time reaches SetFileTime as null, which leaves that time of the file as it was.
  return ::SetFileTime(ToWin(file), creation ? &c : nullptr, lastAccess ? &a : nullptr,
                       lastWrite ? &w : nullptr) != FALSE;
}
bool Win32Os::SetFilePointerEx(Handle file, std::int64_t distance, std::uint32_t method) {
  LARGE_INTEGER d{};
  d.QuadPart = distance;
  // The new position is not asked for and is not returned.
  return ::SetFilePointerEx(ToWin(file), d, nullptr, method) != FALSE;
}
std::uint32_t Win32Os::GetFinalPathNameByHandleW(Handle file, char16_t* buffer, std::uint32_t size,
                                                 std::uint32_t flags) {
  return ::GetFinalPathNameByHandleW(ToWin(file), Wide(buffer), size, flags);
}
bool Win32Os::GetFileInformationByHandle(Handle file, FileInformation* information) {
  BY_HANDLE_FILE_INFORMATION w{};
  if (!::GetFileInformationByHandle(ToWin(file), &w)) return false;
  information->attributes = w.dwFileAttributes;
  information->creation = FromWin(w.ftCreationTime);
  information->lastAccess = FromWin(w.ftLastAccessTime);
  information->lastWrite = FromWin(w.ftLastWriteTime);
  information->volumeSerial = w.dwVolumeSerialNumber;
  // The halves join into one 64-bit number: high 1 and low 5 give 4294967301. The file index is
  // joined the same way below.
  information->size = std::uint64_t(w.nFileSizeHigh) << 32 | w.nFileSizeLow;
  information->links = w.nNumberOfLinks;
  information->index = std::uint64_t(w.nFileIndexHigh) << 32 | w.nFileIndexLow;
  return true;
}
bool Win32Os::SetFileAttributesByHandle(Handle file, std::uint32_t attributes) {
  FILE_BASIC_INFO info{};  // times of 0 are left as they are, and so are attributes of 0
  // Since attributes of 0 would mean leave them as they are, a request to clear every attribute is
  // sent as FILE_ATTRIBUTE_NORMAL, which stands for none set.
  info.FileAttributes = attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
  return ::SetFileInformationByHandle(ToWin(file), FileBasicInfo, &info, sizeof info) != FALSE;
}
bool Win32Os::DeleteFileByHandle(Handle file) {
  FILE_DISPOSITION_INFO info{};
  // This only marks the open file; it is removed once its last handle closes, and the handle needs
  // delete access for the call to succeed.
  info.DeleteFile = TRUE;
  return ::SetFileInformationByHandle(ToWin(file), FileDispositionInfo, &info, sizeof info) !=
         FALSE;
}
Handle Win32Os::CreateFileInFolder(Handle folder, const char16_t* name, std::uint32_t access,
                                   std::uint32_t shareMode, std::uint32_t disposition,
                                   std::uint32_t flags) {
  const NtCalls& nt = Nt();
  const std::u16string_view one(name);
  const std::optional<ULONG> ntDisposition = NtDisposition(disposition);
  // The checks run in a fixed order, missing routine, then name, then disposition and flags, and
  // each one leaves its reason and answers kInvalidHandle without any native call.
  if (nt.createFile == nullptr) {
    (void)Refuse(ERROR_CALL_NOT_IMPLEMENTED);
    return kInvalidHandle;
  }
  if (!platform::IsOneName(one)) {
    (void)Refuse(ERROR_INVALID_NAME);
    return kInvalidHandle;
  }
  if (!ntDisposition || (flags & ~kFlagsCarriedOut) != 0) {
    (void)Refuse(ERROR_INVALID_PARAMETER);
    return kInvalidHandle;
  }
  // As CreateFileW asks: the handle waits for its own reads and writes, and a
  // folder opens only with backup semantics.
  ULONG options = FILE_SYNCHRONOUS_IO_NONALERT;
  // Without backup semantics, FILE_NON_DIRECTORY_FILE makes a folder standing at the name fail the
  // open rather than be opened.
  options |= (flags & FILE_FLAG_BACKUP_SEMANTICS) != 0 ? FILE_OPEN_FOR_BACKUP_INTENT
                                                       : FILE_NON_DIRECTORY_FILE;
  if ((flags & FILE_FLAG_OPEN_REPARSE_POINT) != 0) options |= FILE_OPEN_REPARSE_POINT;
  HANDLE h = nullptr;
  IO_STATUS_BLOCK status{};
  ObjectName object(folder, one);
  // SYNCHRONIZE is needed for the synchronous option, and FILE_READ_ATTRIBUTES is added as
  // CreateFileW adds it; only the low 16 attribute bits of `flags` reach the call, with no
  // allocation size and no extended attributes.
  const NTSTATUS result = nt.createFile(
      &h, access | SYNCHRONIZE | FILE_READ_ATTRIBUTES, object.attributes(), &status, nullptr,
      flags & kFileAttributeBits, shareMode, *ntDisposition, options, nullptr, 0);
  // A name taken is reported as CreateFileW reports it to a creation that
  // must be new; the native call's own reason would be "already exists".
  if (result == kStatusObjectNameCollision) {
    (void)Refuse(ERROR_FILE_EXISTS);
    return kInvalidHandle;
  }
  // Any other failure has its status translated into a Win32 reason by NtSucceeded.
  if (!NtSucceeded(nt, result)) return kInvalidHandle;
  // And as CreateFileW does, a creation that may open what stands at the
  // name says whether something did.
  const bool mayOpen = disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS;
  // For example, OPEN_ALWAYS on an existing file reports FILE_OPENED and leaves
  // ERROR_ALREADY_EXISTS, while OPEN_EXISTING on the same file leaves ERROR_SUCCESS, since that
  // disposition can only open.
  const bool opened = status.Information == FILE_OPENED || status.Information == FILE_OVERWRITTEN;
  ::SetLastError(mayOpen && opened ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return FromWin(h);
}
bool Win32Os::MoveFileByHandle(Handle file, Handle folder, const char16_t* name,
                               bool replaceExisting) {
  // Moving and linking differ only in the information class; the name checks and the record
  // building are shared.
  return SetNameInFolder(file, folder, name, replaceExisting, kFileRenameInformation);
}
bool Win32Os::LinkFileByHandle(Handle file, Handle folder, const char16_t* name,
                               bool replaceExisting) {
  return SetNameInFolder(file, folder, name, replaceExisting, kFileLinkInformation);
}
Handle Win32Os::FindFirstFileW(const char16_t* pattern, FindDataW* data) {
  WIN32_FIND_DATAW w{};
  HANDLE h = ::FindFirstFileW(Wide(pattern), &w);
  // `data` is filled only when a handle came back, so a failed search leaves it as it was.
  if (h != INVALID_HANDLE_VALUE) FromWin(w, data);
  return FromWin(h);
}
bool Win32Os::FindNextFileW(Handle find, FindDataW* data) {
  WIN32_FIND_DATAW w{};
  // When the call fails, which includes running out of entries, `data` is left as it was and the
  // reason stands.
  if (!::FindNextFileW(ToWin(find), &w)) return false;
  FromWin(w, data);
  return true;
}
std::uint32_t Win32Os::GetModuleFileNameW(char16_t* buffer, std::uint32_t size) {
  // A null module names the file of the running executable.
  return ::GetModuleFileNameW(nullptr, Wide(buffer), size);
}

// A kind that cannot be told (FILE_TYPE_UNKNOWN) is no failure unless the
// call leaves a reason.
static_assert(values::kFileTypeDisk == FILE_TYPE_DISK &&
              values::kErrorBadFileType == ERROR_BAD_FILE_TYPE);
std::uint32_t Win32Os::GetFileType(Handle file) {
  ::SetLastError(ERROR_SUCCESS);
  return ::GetFileType(ToWin(file));
}

// The values of the seam's records (records.h), checked against the system's
// (INVALID_HANDLE_VALUE, a cast, is no constant to check; ToWin makes -1 it).
static_assert(kInvalidFileAttributes == INVALID_FILE_ATTRIBUTES);
// The sizes only guard against the records drifting apart; the conversions above still copy field
// by field.
static_assert(sizeof(FileTime) == sizeof(::FILETIME) && sizeof(SystemTime) == sizeof(::SYSTEMTIME));

// ---- Time -----------------------------------------------------------------

bool Win32Os::FileTimeToSystemTime(const FileTime* in, SystemTime* out) {
  // Through ConvertTime, `out` changes only when the system accepts the input.
  return ConvertTime(in, out, [](const ::FILETIME* i, ::SYSTEMTIME* o) {
    return ::FileTimeToSystemTime(i, o) != FALSE;
  });
}
bool Win32Os::SystemTimeToFileTime(const SystemTime* in, FileTime* out) {
  return ConvertTime(in, out, [](const ::SYSTEMTIME* i, ::FILETIME* o) {
    return ::SystemTimeToFileTime(i, o) != FALSE;
  });
}
// These two convert between UTC and local time using the system's current time zone settings.
bool Win32Os::FileTimeToLocalFileTime(const FileTime* in, FileTime* out) {
  return ConvertTime(in, out, [](const ::FILETIME* i, ::FILETIME* o) {
    return ::FileTimeToLocalFileTime(i, o) != FALSE;
  });
}
bool Win32Os::LocalFileTimeToFileTime(const FileTime* in, FileTime* out) {
  return ConvertTime(in, out, [](const ::FILETIME* i, ::FILETIME* o) {
    return ::LocalFileTimeToFileTime(i, o) != FALSE;
  });
}
std::uint64_t Win32Os::GetTickCount64() { return ::GetTickCount64(); }
void Win32Os::Sleep(std::uint32_t milliseconds) { ::Sleep(milliseconds); }

// ---- Settings files ---------------------------------------------------------

std::uint32_t Win32Os::GetPrivateProfileStringW(const char16_t* section, const char16_t* key,
                                                const char16_t* fallback, char16_t* buffer,
                                                std::uint32_t size, const char16_t* file) {
  // The answer is the number of units copied, not counting the terminator.
  return ::GetPrivateProfileStringW(Wide(section), Wide(key), Wide(fallback), Wide(buffer), size,
                                    Wide(file));
}
std::uint32_t Win32Os::GetPrivateProfileIntW(const char16_t* section, const char16_t* key,
                                             std::int32_t fallback, const char16_t* file) {
  return ::GetPrivateProfileIntW(Wide(section), Wide(key), fallback, Wide(file));
}
bool Win32Os::WritePrivateProfileStringW(const char16_t* section, const char16_t* key,
                                         const char16_t* value, const char16_t* file) {
  return ::WritePrivateProfileStringW(Wide(section), Wide(key), Wide(value), Wide(file)) != FALSE;
}

// ---- Modules ----------------------------------------------------------------

Handle Win32Os::LoadLibraryW(const char16_t* file) {
  // A failed load yields 0, which UniqueModule takes as holding none.
  return reinterpret_cast<Handle>(::LoadLibraryW(Wide(file)));
}
std::uintptr_t Win32Os::GetProcAddress(Handle module, const char* routine) {
  // The routine's address travels as an integer; 0 means it was not found, and the reason is left
  // by GetProcAddress.
  return reinterpret_cast<std::uintptr_t>(
      ::GetProcAddress(reinterpret_cast<HMODULE>(module), routine));
}

HMODULE LoadSystemLibrary(const wchar_t* name) {
  HMODULE module = ::LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  // Any other failure is answered as it stands; only ERROR_INVALID_PARAMETER, from a system that
  // does not know the flag, leads to the fallback below.
  if (module != nullptr || ::GetLastError() != ERROR_INVALID_PARAMETER) return module;
  // A system without the search flags: the DLL named by its full path in the
  // system folder.
  wchar_t path[MAX_PATH];
  // The answer counts units without the terminator, or, if the buffer is too small, the size that
  // would be needed, which the length check below also turns away.
  const UINT n = ::GetSystemDirectoryW(path, MAX_PATH);
  const size_t nameLength = ::lstrlenW(name);
  if (n == 0) return nullptr;  // the folder query's reason stands
  // The folder, a backslash, the name and a terminator must fit: a folder of 19 units and a name
  // of 10 need 31 of the 260 units, while a total of 260 or more is refused.
  if (n + 1 + nameLength >= MAX_PATH) {
    ::SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return nullptr;
  }
  path[n] = L'\\';
  ::lstrcpyW(path + n + 1, name);
  // LOAD_WITH_ALTERED_SEARCH_PATH makes the DLL's own dependencies be looked for in its folder
  // first.
  return ::LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

// ---- Releases ---------------------------------------------------------------

bool Win32Os::CloseHandle(Handle object) { return ::CloseHandle(ToWin(object)) != FALSE; }
// Search handles from FindFirstFileW are released with FindClose, not with CloseHandle.
bool Win32Os::FindClose(Handle find) { return ::FindClose(ToWin(find)) != FALSE; }
bool Win32Os::FreeLibrary(Handle module) {
  return ::FreeLibrary(reinterpret_cast<HMODULE>(module)) != FALSE;
}

Os& RealOs() {
  // One Win32Os serves the whole process; it is built on the first call and reused by every later
  // one.
  static Win32Os os;
  return os;
}

}  // namespace WIN32API_Library::platform
