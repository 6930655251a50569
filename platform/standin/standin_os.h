// Stand-ins for the OS seam, for tests.
//
// ForwardingOs  passes every call to another Os (a base to override a few calls).
// RecordingOs   records every call with its arguments and makes chosen calls fail:
//               the Nth call of the run, or the Nth call of one function.
// ScriptedOs    a small scripted machine: drives, attributes, folders, short and
//               long names, a module path, message boxes. Unscripted calls fail.
#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/os.h"

namespace WIN32API_Library::platform {

class ForwardingOs : public Os {
 public:
  explicit ForwardingOs(Os& target) : target_(target) {}
  Os& target() { return target_; }

  std::optional<std::string> AnsiFromText(std::u16string_view t) override {
    return target_.AnsiFromText(t);
  }
  std::optional<std::u16string> TextFromAnsi(std::string_view a) override {
    return target_.TextFromAnsi(a);
  }
  std::uint32_t GetShortPathNameA(const char* p, char* b, std::uint32_t s) override {
    return target_.GetShortPathNameA(p, b, s);
  }
  std::uint32_t GetLongPathNameA(const char* p, char* b, std::uint32_t s) override {
    return target_.GetLongPathNameA(p, b, s);
  }
  std::uint32_t GetLogicalDrives() override { return target_.GetLogicalDrives(); }
  std::uint32_t GetDriveTypeA(const char* r) override { return target_.GetDriveTypeA(r); }
  std::uint32_t GetFileAttributesA(const char* p) override { return target_.GetFileAttributesA(p); }
  bool GetFileAttributesExA(const char* p, FileAttributeData* d) override {
    return target_.GetFileAttributesExA(p, d);
  }
  std::uint32_t PathIsDirectoryA(const char* p) override { return target_.PathIsDirectoryA(p); }
  bool CreateDirectoryA(const char* p) override { return target_.CreateDirectoryA(p); }
  Handle CreateFileA(const char* p, std::uint32_t a, std::uint32_t s, std::uint32_t d,
                     std::uint32_t f) override {
    return target_.CreateFileA(p, a, s, d, f);
  }
  bool ReadFile(Handle h, void* b, std::uint32_t n, std::uint32_t* r) override {
    return target_.ReadFile(h, b, n, r);
  }
  bool WriteFile(Handle h, const void* b, std::uint32_t n, std::uint32_t* w) override {
    return target_.WriteFile(h, b, n, w);
  }
  bool FlushFileBuffers(Handle h) override { return target_.FlushFileBuffers(h); }
  bool CloseHandle(Handle h) override { return target_.CloseHandle(h); }
  bool GetFileTime(Handle h, FileTime* c, FileTime* a, FileTime* w) override {
    return target_.GetFileTime(h, c, a, w);
  }
  bool SetFileTime(Handle h, const FileTime* c, const FileTime* a, const FileTime* w) override {
    return target_.SetFileTime(h, c, a, w);
  }
  bool DeleteFileA(const char* p) override { return target_.DeleteFileA(p); }
  bool MoveFileA(const char* f, const char* t) override { return target_.MoveFileA(f, t); }
  bool FindClose(Handle h) override { return target_.FindClose(h); }
  Handle CreateFileFullA(const char* p, std::uint32_t a, std::uint32_t s, std::intptr_t sa,
                         std::uint32_t d, std::uint32_t f, Handle t) override {
    return target_.CreateFileFullA(p, a, s, sa, d, f, t);
  }
  bool SetFilePointerEx(Handle h, std::int64_t d, std::uint32_t m) override {
    return target_.SetFilePointerEx(h, d, m);
  }
  Handle CreateFileW(const char16_t* p, std::uint32_t a, std::uint32_t s, std::uint32_t d,
                     std::uint32_t f) override {
    return target_.CreateFileW(p, a, s, d, f);
  }
  bool GetFileAttributesExW(const char16_t* p, FileAttributeData* d) override {
    return target_.GetFileAttributesExW(p, d);
  }
  bool DeleteFileW(const char16_t* p) override { return target_.DeleteFileW(p); }
  bool MoveFileExW(const char16_t* f, const char16_t* t, std::uint32_t x) override {
    return target_.MoveFileExW(f, t, x);
  }
  bool CreateHardLinkW(const char16_t* l, const char16_t* e) override {
    return target_.CreateHardLinkW(l, e);
  }
  bool CopyFileW(const char16_t* f, const char16_t* t, bool x) override {
    return target_.CopyFileW(f, t, x);
  }
  std::uint32_t GetPrivateProfileStringA(const char* s, const char* k, const char* d, char* b,
                                         std::uint32_t n, const char* f) override {
    return target_.GetPrivateProfileStringA(s, k, d, b, n, f);
  }
  std::uint32_t GetPrivateProfileIntA(const char* s, const char* k, std::int32_t d,
                                      const char* f) override {
    return target_.GetPrivateProfileIntA(s, k, d, f);
  }
  bool WritePrivateProfileStringA(const char* s, const char* k, const char* v,
                                  const char* f) override {
    return target_.WritePrivateProfileStringA(s, k, v, f);
  }
  bool FileTimeToSystemTime(const FileTime* i, SystemTime* o) override {
    return target_.FileTimeToSystemTime(i, o);
  }
  bool SystemTimeToFileTime(const SystemTime* i, FileTime* o) override {
    return target_.SystemTimeToFileTime(i, o);
  }
  bool FileTimeToLocalFileTime(const FileTime* i, FileTime* o) override {
    return target_.FileTimeToLocalFileTime(i, o);
  }
  bool LocalFileTimeToFileTime(const FileTime* i, FileTime* o) override {
    return target_.LocalFileTimeToFileTime(i, o);
  }
  std::uint64_t GetTickCount64() override { return target_.GetTickCount64(); }
  Handle LoadLibraryA(const char* f) override { return target_.LoadLibraryA(f); }
  bool HasProcAddress(Handle m, const char* r) override { return target_.HasProcAddress(m, r); }
  bool FreeLibrary(Handle m) override { return target_.FreeLibrary(m); }
  std::uint32_t WNetOpenEnumA(std::uint32_t s, std::uint32_t t, std::uint32_t u,
                              const NetResourceA* r, Handle* e) override {
    return target_.WNetOpenEnumA(s, t, u, r, e);
  }
  std::uint32_t WNetEnumResourceA(Handle e, std::uint32_t* c, void* b, std::uint32_t* s) override {
    return target_.WNetEnumResourceA(e, c, b, s);
  }
  std::uint32_t WNetCloseEnum(Handle e) override { return target_.WNetCloseEnum(e); }
  int lstrcmpiA(const char* a, const char* b) override { return target_.lstrcmpiA(a, b); }
  void* SHBrowseForFolderA(const BrowseInfoA& i) override { return target_.SHBrowseForFolderA(i); }
  void FreeItemIdList(void* l) override { target_.FreeItemIdList(l); }
  std::intptr_t SendMessageA(WindowHandle w, std::uint32_t m, std::uintptr_t wp,
                             std::intptr_t lp) override {
    return target_.SendMessageA(w, m, wp, lp);
  }
  std::shared_ptr<AutomationObject> CreateAutomationObject(std::u16string_view p) override {
    return target_.CreateAutomationObject(p);
  }
  void ShowMessage(WindowHandle o, std::u16string_view t, std::u16string_view c) override {
    target_.ShowMessage(o, t, c);
  }
  void ProcessPendingEvents() override { target_.ProcessPendingEvents(); }

  int ShowMessageBox(WindowHandle o, std::u16string_view t, std::u16string_view c,
                     std::uint32_t s) override {
    return target_.ShowMessageBox(o, t, c, s);
  }

  // ---- Wide calls of the library ----------------------------------------
  Handle FindFirstFileW(const char16_t* p, FindDataW* d) override {
    return target_.FindFirstFileW(p, d);
  }
  bool FindNextFileW(Handle h, FindDataW* d) override { return target_.FindNextFileW(h, d); }
  bool PathMatchSpecW(const char16_t* n, const char16_t* s) override {
    return target_.PathMatchSpecW(n, s);
  }
  std::uint32_t GetModuleFileNameW(char16_t* b, std::uint32_t n) override {
    return target_.GetModuleFileNameW(b, n);
  }
  bool SHGetPathFromIDListW(const void* l, char16_t* b) override {
    return target_.SHGetPathFromIDListW(l, b);
  }
  bool SHGetSpecialFolderPathW(WindowHandle o, char16_t* b, int f, bool c) override {
    return target_.SHGetSpecialFolderPathW(o, b, f, c);
  }
  std::uint32_t GetShortPathNameW(const char16_t* p, char16_t* b, std::uint32_t s) override {
    return target_.GetShortPathNameW(p, b, s);
  }
  std::uint32_t GetLongPathNameW(const char16_t* p, char16_t* b, std::uint32_t s) override {
    return target_.GetLongPathNameW(p, b, s);
  }

 private:
  Os& target_;
};

// One call as the recording stand-in saw it. Texts are recorded as the ANSI
// bytes passed (the texts of wide calls in UTF-8); numbers in decimal; a buffer
// argument as its size.
struct RecordedCall {
  std::string function;
  std::vector<std::string> args;
  bool failed = false;
};

enum class FaultKind {
  Fail,   // the call fails as Win32 reports failure, without reaching the target
  Short,  // ReadFile/WriteFile move one byte less than asked and report success
};

struct Fault {
  std::string function;  // "" = any function
  int occurrence = 0;    // 0-based among the calls that match `function`; -1 = every one
  FaultKind kind = FaultKind::Fail;
};

class RecordingOs : public ForwardingOs {
 public:
  using ForwardingOs::ForwardingOs;

  void AddFault(Fault f) { faults_.push_back(std::move(f)); }
  void ClearFaults() { faults_.clear(); }
  const std::vector<RecordedCall>& calls() const { return calls_; }
  std::vector<std::string> CallNames() const;
  // The calls of one function, in order.
  std::vector<RecordedCall> CallsOf(std::string_view function) const;
  // Message boxes are recorded with their text; they are not shown.
  const std::vector<std::u16string>& messages() const { return messages_; }
  // A hook run when a message box would be shown (for checks "while it is open").
  std::function<void(std::u16string_view)> onMessage;

  std::uint32_t GetShortPathNameA(const char* p, char* b, std::uint32_t s) override;
  std::uint32_t GetLongPathNameA(const char* p, char* b, std::uint32_t s) override;
  std::uint32_t GetLogicalDrives() override;
  std::uint32_t GetDriveTypeA(const char* r) override;
  std::uint32_t GetFileAttributesA(const char* p) override;
  bool GetFileAttributesExA(const char* p, FileAttributeData* d) override;
  std::uint32_t PathIsDirectoryA(const char* p) override;
  bool CreateDirectoryA(const char* p) override;
  Handle CreateFileA(const char* p, std::uint32_t a, std::uint32_t s, std::uint32_t d,
                     std::uint32_t f) override;
  bool ReadFile(Handle h, void* b, std::uint32_t n, std::uint32_t* r) override;
  bool WriteFile(Handle h, const void* b, std::uint32_t n, std::uint32_t* w) override;
  bool FlushFileBuffers(Handle h) override;
  bool CloseHandle(Handle h) override;
  bool GetFileTime(Handle h, FileTime* c, FileTime* a, FileTime* w) override;
  bool SetFileTime(Handle h, const FileTime* c, const FileTime* a, const FileTime* w) override;
  bool DeleteFileA(const char* p) override;
  bool MoveFileA(const char* f, const char* t) override;
  bool SetFilePointerEx(Handle h, std::int64_t d, std::uint32_t m) override;
  // Wide paths are recorded in UTF-8.
  Handle CreateFileW(const char16_t* p, std::uint32_t a, std::uint32_t s, std::uint32_t d,
                     std::uint32_t f) override;
  bool GetFileAttributesExW(const char16_t* p, FileAttributeData* d) override;
  bool DeleteFileW(const char16_t* p) override;
  bool MoveFileExW(const char16_t* f, const char16_t* t, std::uint32_t x) override;
  bool CreateHardLinkW(const char16_t* l, const char16_t* e) override;
  bool CopyFileW(const char16_t* f, const char16_t* t, bool x) override;
  bool FileTimeToSystemTime(const FileTime* i, SystemTime* o) override;
  bool SystemTimeToFileTime(const SystemTime* i, FileTime* o) override;
  bool FileTimeToLocalFileTime(const FileTime* i, FileTime* o) override;
  bool LocalFileTimeToFileTime(const FileTime* i, FileTime* o) override;
  Handle CreateFileFullA(const char* p, std::uint32_t a, std::uint32_t s, std::intptr_t sa,
                         std::uint32_t d, std::uint32_t f, Handle t) override;
  void ShowMessage(WindowHandle o, std::u16string_view t, std::u16string_view c) override;
  void ProcessPendingEvents() override;

  // Recorded with its style like a message box of ShowMessage, not shown;
  // answers OK (1).
  int ShowMessageBox(WindowHandle o, std::u16string_view t, std::u16string_view c,
                     std::uint32_t s) override;

  // ---- Wide calls of the library ----------------------------------------
  Handle FindFirstFileW(const char16_t* p, FindDataW* d) override;
  bool FindNextFileW(Handle h, FindDataW* d) override;
  bool PathMatchSpecW(const char16_t* n, const char16_t* s) override;
  std::uint32_t GetModuleFileNameW(char16_t* b, std::uint32_t n) override;
  bool SHGetPathFromIDListW(const void* l, char16_t* b) override;
  bool SHGetSpecialFolderPathW(WindowHandle o, char16_t* b, int f, bool c) override;
  std::uint32_t GetShortPathNameW(const char16_t* p, char16_t* b, std::uint32_t s) override;
  std::uint32_t GetLongPathNameW(const char16_t* p, char16_t* b, std::uint32_t s) override;

 private:
  // Records the call; returns the fault to apply to it, if any.
  std::optional<FaultKind> Enter(const char* function, std::initializer_list<std::string> args);

  std::vector<RecordedCall> calls_;
  std::vector<Fault> faults_;
  std::map<std::string, int, std::less<>> seen_;
  std::vector<std::u16string> messages_;
};

// A scripted machine. Paths are looked up exactly as passed (ANSI bytes).
// Its toy ANSI code page is Latin-1 (code units above 0xFF cannot be spelled),
// unless `wideAnsi` is set, when every code unit from 0x80 to 0x7FFF takes two
// bytes, as in a double-byte code page (higher ones cannot be spelled). What
// it cannot spell it refuses, as the real conversion does; a lead byte at the
// end of the bytes is no text.
class ScriptedOs : public Os {
 public:
  struct Name {
    std::string name;
    std::optional<std::uint32_t> returns;  // overrides the count reported
  };

  std::uint32_t driveMask = 0;
  std::map<std::string, std::uint32_t> attributes;  // path -> attribute bits
  std::set<std::string> folders;  // PathIsDirectoryA answers 0x10, as Windows does
  std::map<std::string, Name> shortNames, longNames;
  std::u16string moduleFileName;
  std::map<int, std::string> specialFolders;
  bool wideAnsi = false;
  std::vector<std::u16string> messages;

  std::optional<std::string> AnsiFromText(std::u16string_view t) override;
  std::optional<std::u16string> TextFromAnsi(std::string_view a) override;
  std::uint32_t GetShortPathNameA(const char* p, char* b, std::uint32_t s) override;
  std::uint32_t GetLongPathNameA(const char* p, char* b, std::uint32_t s) override;
  std::uint32_t GetLogicalDrives() override { return driveMask; }
  std::uint32_t GetDriveTypeA(const char*) override { return 1; /* DRIVE_NO_ROOT_DIR */ }
  std::uint32_t GetFileAttributesA(const char* p) override;
  bool GetFileAttributesExA(const char*, FileAttributeData*) override { return false; }
  std::uint32_t PathIsDirectoryA(const char* p) override { return folders.count(p) ? 0x10u : 0u; }
  bool CreateDirectoryA(const char*) override { return false; }
  Handle CreateFileA(const char*, std::uint32_t, std::uint32_t, std::uint32_t,
                     std::uint32_t) override {
    return kInvalidHandle;
  }
  bool ReadFile(Handle, void*, std::uint32_t, std::uint32_t* r) override { return *r = 0, false; }
  bool WriteFile(Handle, const void*, std::uint32_t, std::uint32_t* w) override {
    return *w = 0, false;
  }
  bool FlushFileBuffers(Handle) override { return false; }
  bool CloseHandle(Handle) override { return false; }
  bool GetFileTime(Handle, FileTime*, FileTime*, FileTime*) override { return false; }
  bool SetFileTime(Handle, const FileTime*, const FileTime*, const FileTime*) override {
    return false;
  }
  bool DeleteFileA(const char*) override { return false; }
  bool MoveFileA(const char*, const char*) override { return false; }
  bool FindClose(Handle) override { return false; }
  Handle CreateFileFullA(const char*, std::uint32_t, std::uint32_t, std::intptr_t, std::uint32_t,
                         std::uint32_t, Handle) override {
    return kInvalidHandle;
  }
  bool SetFilePointerEx(Handle, std::int64_t, std::uint32_t) override { return false; }
  Handle CreateFileW(const char16_t*, std::uint32_t, std::uint32_t, std::uint32_t,
                     std::uint32_t) override {
    return kInvalidHandle;
  }
  bool GetFileAttributesExW(const char16_t*, FileAttributeData*) override { return false; }
  bool DeleteFileW(const char16_t*) override { return false; }
  bool MoveFileExW(const char16_t*, const char16_t*, std::uint32_t) override { return false; }
  bool CreateHardLinkW(const char16_t*, const char16_t*) override { return false; }
  bool CopyFileW(const char16_t*, const char16_t*, bool) override { return false; }
  std::uint32_t GetPrivateProfileStringA(const char*, const char*, const char*, char* b,
                                         std::uint32_t n, const char*) override {
    if (n) b[0] = 0;
    return 0;
  }
  std::uint32_t GetPrivateProfileIntA(const char*, const char*, std::int32_t d,
                                      const char*) override {
    return std::uint32_t(d);
  }
  bool WritePrivateProfileStringA(const char*, const char*, const char*, const char*) override {
    return false;
  }
  bool FileTimeToSystemTime(const FileTime*, SystemTime*) override { return false; }
  bool SystemTimeToFileTime(const SystemTime*, FileTime*) override { return false; }
  bool FileTimeToLocalFileTime(const FileTime*, FileTime*) override { return false; }
  bool LocalFileTimeToFileTime(const FileTime*, FileTime*) override { return false; }
  std::uint64_t GetTickCount64() override { return ticks += 10; }
  Handle LoadLibraryA(const char*) override { return 0; }
  bool HasProcAddress(Handle, const char*) override { return false; }
  bool FreeLibrary(Handle) override { return false; }
  std::uint32_t WNetOpenEnumA(std::uint32_t, std::uint32_t, std::uint32_t, const NetResourceA*,
                              Handle*) override {
    return 1222;  // ERROR_NO_NETWORK
  }
  std::uint32_t WNetEnumResourceA(Handle, std::uint32_t*, void*, std::uint32_t*) override {
    return 1222;
  }
  std::uint32_t WNetCloseEnum(Handle) override { return 0; }
  // Letter case of ASCII letters ignored; other bytes compared as they are.
  int lstrcmpiA(const char* a, const char* b) override;
  void* SHBrowseForFolderA(const BrowseInfoA&) override { return nullptr; }
  void FreeItemIdList(void*) override {}
  std::intptr_t SendMessageA(WindowHandle, std::uint32_t, std::uintptr_t, std::intptr_t) override {
    return 0;
  }
  std::shared_ptr<AutomationObject> CreateAutomationObject(std::u16string_view) override {
    return nullptr;
  }
  void ShowMessage(WindowHandle, std::u16string_view t, std::u16string_view) override {
    messages.emplace_back(t);
  }
  void ProcessPendingEvents() override {}

  int ShowMessageBox(WindowHandle, std::u16string_view t, std::u16string_view,
                     std::uint32_t) override {
    messages.emplace_back(t);
    return 1;  // IDOK
  }

  // ---- Wide calls of the library ----------------------------------------
  Handle FindFirstFileW(const char16_t*, FindDataW*) override { return kInvalidHandle; }
  bool FindNextFileW(Handle, FindDataW*) override { return false; }
  bool PathMatchSpecW(const char16_t*, const char16_t*) override { return false; }
  std::uint32_t GetModuleFileNameW(char16_t* b, std::uint32_t n) override;
  bool SHGetPathFromIDListW(const void*, char16_t*) override { return false; }
  // The folders of `specialFolders` through the toy code page.
  bool SHGetSpecialFolderPathW(WindowHandle, char16_t* b, int f, bool) override;
  // The names of `shortNames` and `longNames` through the toy code page, as
  // the system's wide calls give what its ANSI calls convert.
  std::uint32_t GetShortPathNameW(const char16_t* p, char16_t* b, std::uint32_t s) override;
  std::uint32_t GetLongPathNameW(const char16_t* p, char16_t* b, std::uint32_t s) override;

 private:
  std::uint32_t WideName(const std::map<std::string, Name>& names, const char16_t* path,
                         char16_t* buffer, std::uint32_t size);

  std::uint64_t ticks = 0;
};

}  // namespace WIN32API_Library::platform
