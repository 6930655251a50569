// Forwards every call of the seam to Win32, converting the plain records.
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <winnetwk.h>

#include <algorithm>
#include <optional>
#include <variant>

#include "platform/os.h"

namespace WIN32API_Library::platform {
namespace {

// Handles cross the seam as the library's own Handle type. The casts keep the bits, so a null
// handle and INVALID_HANDLE_VALUE come back from the system unchanged and compare as callers
// expect.
HANDLE ToWin(Handle h) { return reinterpret_cast<HANDLE>(h); }
Handle FromWin(HANDLE h) { return reinterpret_cast<Handle>(h); }
HWND ToHwnd(WindowHandle w) { return reinterpret_cast<HWND>(w); }
// char16_t and wchar_t share the two-byte UTF-16 layout on Windows, so the cast reads the same
// code units, and c_str keeps the terminating NUL the wide calls need.
const wchar_t* Wide(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }

::FILETIME ToWin(const FileTime& t) { return {t.dwLowDateTime, t.dwHighDateTime}; }
// The low and high halves are copied in the order both records declare them, so the 100-nanosecond
// count stays intact.
FileTime FromWin(const ::FILETIME& t) { return {t.dwLowDateTime, t.dwHighDateTime}; }

::SYSTEMTIME ToWin(const SystemTime& s) {
  // The brace order follows SYSTEMTIME's field order (year, month, day of week, day, hour, minute,
  // second, milliseconds). Swapping two names here would quietly exchange fields.
  return {s.year, s.month, s.dayOfWeek, s.day, s.hour, s.minute, s.second, s.milliseconds};
}
SystemTime FromWin(const ::SYSTEMTIME& s) {
  return {s.wYear, s.wMonth, s.wDayOfWeek, s.wDay, s.wHour, s.wMinute, s.wSecond, s.wMilliseconds};
}

// The fields the find record shares with the attribute record.
template <class Win, class Ours>
void CopyAttributesTimesAndSize(const Win& w, Ours* d) {
  // WIN32_FIND_DATAW and WIN32_FILE_ATTRIBUTE_DATA name these members alike, so one template
  // serves both. The full size is sizeHigh times 2^32 plus sizeLow.
  d->attributes = w.dwFileAttributes;
  d->creation = FromWin(w.ftCreationTime);
  d->lastAccess = FromWin(w.ftLastAccessTime);
  d->lastWrite = FromWin(w.ftLastWriteTime);
  d->sizeHigh = w.nFileSizeHigh;
  d->sizeLow = w.nFileSizeLow;
}

// This is called only after a find call has succeeded, so the name arrays hold filled,
// NUL-terminated texts.
void FromWin(const WIN32_FIND_DATAW& w, FindDataW* d) {
  CopyAttributesTimesAndSize(w, d);
  d->reserved0 = w.dwReserved0;
  d->reserved1 = w.dwReserved1;
  d->fileName = reinterpret_cast<const char16_t*>(w.cFileName);
  d->alternateFileName = reinterpret_cast<const char16_t*>(w.cAlternateFileName);
}

void FromWin(const WIN32_FILE_ATTRIBUTE_DATA& w, FileAttributeData* d) {
  CopyAttributesTimesAndSize(w, d);
}

const wchar_t* Wide(const char16_t* s) { return reinterpret_cast<const wchar_t*>(s); }

// Owns a BSTR.
class Bstr {
 public:
  // SysAllocStringLen takes a length, so the view need not end in NUL and embedded NULs are kept.
  // If allocation fails, b_ is null, and SysFreeString accepts that.
  explicit Bstr(std::u16string_view s)
      : b_(SysAllocStringLen(reinterpret_cast<const OLECHAR*>(s.data()), UINT(s.size()))) {}
  ~Bstr() { SysFreeString(b_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  BSTR get() const { return b_; }

 private:
  BSTR b_;
};

// Owns a VARIANT.
class Variant {
 public:
  // VariantInit marks the value VT_EMPTY, so the destructor's VariantClear is valid even when
  // nothing was stored. After a store, VariantClear frees any BSTR, array or interface reference
  // the value holds.
  Variant() { VariantInit(&v_); }
  ~Variant() { VariantClear(&v_); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
  VARIANT* get() { return &v_; }

 private:
  VARIANT v_;
};

// Joins this thread to COM (apartment-threaded, as the shell's objects and its
// dialog want) for as long as it lives. A thread already in another apartment
// stays in it, and is then not left on destruction.
class ComApartment {
 public:
  // CoInitializeEx returns S_FALSE when the thread is already in an apartment of this kind. That
  // counts as success and is balanced by CoUninitialize. A thread in the other kind gets
  // RPC_E_CHANGED_MODE, which fails and leaves joined_ false.
  ComApartment() : joined_(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~ComApartment() {
    if (joined_) ::CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  bool joined_;
};

// The system's description of an HRESULT, without its line break.
std::u16string SystemMessage(HRESULT hr) {
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and writes its address into
  // text, hence the pointer-to-pointer cast. If the call fails, n is 0 and text stays null, so out
  // is empty and LocalFree receives null.
  wchar_t* text = nullptr;
  DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, DWORD(hr), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::u16string out(reinterpret_cast<const char16_t*>(text), n);
  ::LocalFree(text);
  // System messages end in CR LF and sometimes a space. Trimming from the back turns "Access is
  // denied.\r\n" into "Access is denied.".
  while (!out.empty() && (out.back() == u'\n' || out.back() == u'\r' || out.back() == u' ')) {
    out.pop_back();
  }
  // An empty result covers both a failed lookup and a message made only of line breaks.
  return out.empty() ? u"Automation error" : out;
}

// What a failed Invoke reports: for an exception of the object, its own code
// and description; otherwise the HRESULT.
AutomationError ErrorOf(HRESULT hr, EXCEPINFO& info) {
  // The HRESULT is the default number, and the description is filled in below.
  AutomationError e{std::int32_t(hr), {}};
  if (hr == DISP_E_EXCEPTION) {
    // A server may defer filling EXCEPINFO, so its fill-in routine must run before any field is
    // read.
    if (info.pfnDeferredFillIn) info.pfnDeferredFillIn(&info);
    // wCode wins over scode when both are set. When both are zero, the number stays
    // DISP_E_EXCEPTION, and its system text becomes the description.
    if (info.wCode != 0) {
      e.number = info.wCode;
    } else if (info.scode != 0) {
      e.number = std::int32_t(info.scode);
    }
    if (info.bstrDescription) {
      e.description.assign(reinterpret_cast<const char16_t*>(info.bstrDescription),
                           SysStringLen(info.bstrDescription));
    }
  }
  // A number taken from wCode is looked up as if it were an HRESULT. When the system has no text
  // for it, the fallback "Automation error" is used.
  if (e.description.empty()) e.description = SystemMessage(HRESULT(e.number));
  return e;
}

// Fills an empty VARIANT with a library value in its matching automation kind.
void ToVariant(const WIN32API_Library::Value& value, VARIANT* v) {
  using Kind = WIN32API_Library::Value::Kind;
  // Each case reads the alternative that matches kind(). std::get throws std::bad_variant_access
  // if the storage holds a different alternative.
  const auto& stored = value.storage();
  switch (value.kind()) {
    // The value stays VT_EMPTY, as VariantInit left it.
    case Kind::Empty:
      break;
    case Kind::Text: {
      const auto& t = std::get<std::u16string>(stored);
      v->vt = VT_BSTR;
      // Each allocation made here becomes owned by the VARIANT and is freed by the caller's
      // VariantClear.
      v->bstrVal = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(t.data()), UINT(t.size()));
      break;
    }
    case Kind::Int32:
      v->vt = VT_I4;
      v->lVal = std::get<std::int32_t>(stored);
      break;
    case Kind::Int16:
      v->vt = VT_I2;
      v->iVal = std::get<std::int16_t>(stored);
      break;
    case Kind::Byte:
      v->vt = VT_UI1;
      v->bVal = std::get<std::uint8_t>(stored);
      break;
    case Kind::Double:
      v->vt = VT_R8;
      v->dblVal = std::get<double>(stored);
      break;
    case Kind::Boolean:
      v->vt = VT_BOOL;
      // VARIANT_TRUE is -1 (all bits set), not 1, which is what automation servers expect.
      v->boolVal = std::get<bool>(stored) ? VARIANT_TRUE : VARIANT_FALSE;
      break;
    case Kind::Date:
      v->vt = VT_DATE;
      // days is stored directly as an automation DATE, a double that counts days and keeps the
      // time of day as the fraction.
      v->date = std::get<WIN32API_Library::DateValue>(stored).days;
      break;
    case Kind::Bytes: {
      const auto& bytes = std::get<WIN32API_Library::Value::Bytes>(stored);
      // This creates a one-dimensional byte array with lower bound 0. For three bytes it holds
      // indexes 0 to 2.
      SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, ULONG(bytes.size()));
      // If the array cannot be created, the value stays VT_EMPTY.
      if (array == nullptr) break;
      void* data = nullptr;
      // A zero-length array is still passed as an empty VT_ARRAY|VT_UI1, with no data to copy.
      if (!bytes.empty() && SUCCEEDED(SafeArrayAccessData(array, &data))) {
        std::copy(bytes.begin(), bytes.end(), static_cast<std::uint8_t*>(data));
        SafeArrayUnaccessData(array);
      }
      v->vt = VT_ARRAY | VT_UI1;
      v->parray = array;
      break;
    }
  }
}

// Wraps one IDispatch reference taken over from its creator, and turns calls by name into
// GetIDsOfNames followed by Invoke.
class DispatchObject final : public AutomationObject {
 public:
  explicit DispatchObject(IDispatch* d) : d_(d) {}
  ~DispatchObject() override { d_->Release(); }

  // getProperty chooses between reading a property and calling a method, with the same argument
  // list either way.
  bool Call(std::u16string_view name, const std::vector<AutomationValue>& args, bool getProperty,
            AutomationValue* result, AutomationError* error) override {
    return Invoke(name, args, getProperty ? DISPATCH_PROPERTYGET : DISPATCH_METHOD, result, error);
  }
  bool Put(std::u16string_view name, const AutomationValue& value,
           AutomationError* error) override {
    // A property put sends the value as the single argument, marked by the named DISPID set up in
    // Invoke.
    return Invoke(name, {value}, DISPATCH_PROPERTYPUT, nullptr, error);
  }

 private:
  bool Invoke(std::u16string_view name, const std::vector<AutomationValue>& args, WORD kind,
              AutomationValue* result, AutomationError* error) {
    // The name is copied so that the text passed to GetIDsOfNames ends in NUL.
    std::u16string member(name);
    LPOLESTR names[] = {const_cast<LPOLESTR>(reinterpret_cast<const OLECHAR*>(member.c_str()))};
    DISPID id = 0;
    if (HRESULT hr = d_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
        FAILED(hr)) {
      // The failing HRESULT is kept as the number, and the message names the member that was asked
      // for.
      if (error) *error = {std::int32_t(hr), u"Unknown name: " + member};
      return false;
    }
    // IDispatch wants the arguments last first.
    std::vector<VARIANT> vargs(args.size());
    // For args {a, b, c}, i = 0 writes vargs[2], so vargs ends as {c, b, a}.
    for (size_t i = 0; i < args.size(); ++i) {
      VARIANT& v = vargs[args.size() - 1 - i];
      // Each slot starts as VT_EMPTY, so the VariantClear after the call is valid for every slot.
      VariantInit(&v);
      const AutomationValue& a = args[i];
      if (a.kind == AutomationValue::Kind::Text) {
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(a.text.data()),
                                      UINT(a.text.size()));
      } else if (a.kind == AutomationValue::Kind::Integer) {
        v.vt = VT_I4;
        v.lVal = a.integer;
      } else if (a.kind == AutomationValue::Kind::Any) {
        ToVariant(a.any, &v);
      }
    }
    // A property put must name its one argument DISPID_PROPERTYPUT. Method calls and gets pass no
    // named arguments.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{vargs.data(), kind == DISPATCH_PROPERTYPUT ? &named : nullptr,
                      UINT(vargs.size()), kind == DISPATCH_PROPERTYPUT ? 1u : 0u};
    Variant out;
    EXCEPINFO info{};
    // The index of a bad argument is not asked for. out receives the return value even for a put,
    // and its destructor clears it.
    HRESULT hr = d_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, kind, &params, out.get(), &info,
                            nullptr);
    // The arguments are freed right after the call, whether or not it succeeded, so their BSTRs
    // and arrays are released exactly once.
    for (VARIANT& v : vargs) VariantClear(&v);
    if (FAILED(hr)) {
      // ErrorOf copies the description before the BSTRs in info are freed, so this order matters.
      // The caller of Invoke owns these strings, and SysFreeString ignores the null ones.
      if (error) *error = ErrorOf(hr, info);
      SysFreeString(info.bstrSource);
      SysFreeString(info.bstrDescription);
      SysFreeString(info.bstrHelpFile);
      return false;
    }
    if (result) {
      *result = {};
      VARIANT* v = out.get();
      // A null BSTR is treated as no text. The length-based copy keeps embedded NULs.
      if (v->vt == VT_BSTR && v->bstrVal) {
        result->kind = AutomationValue::Kind::Text;
        result->text.assign(reinterpret_cast<const char16_t*>(v->bstrVal), SysStringLen(v->bstrVal));
      } else if (v->vt == VT_DISPATCH && v->pdispVal) {
        // out's VariantClear will release its own reference, so a second reference is taken for
        // the new wrapper to own.
        v->pdispVal->AddRef();
        result->kind = AutomationValue::Kind::Object;
        result->object = std::make_shared<DispatchObject>(v->pdispVal);
      } else if (SUCCEEDED(VariantChangeType(v, v, 0, VT_I4))) {
        result->kind = AutomationValue::Kind::Integer;
        result->integer = v->lVal;
      }
    }
    return true;
  }

  // Keeps the thread in COM while the object lives; left after the destructor's
  // Release, as members outlive the destructor's body.
  ComApartment apartment_;
  IDispatch* d_;
};

// Carries the library's callback and its data through the single LPARAM the browse dialog offers.
struct BrowseTrampoline {
  BrowseCallback callback;
  std::intptr_t data;
};

// The shell calls this for dialog events. data is the trampoline address stored in lParam, which
// is valid only while SHBrowseForFolderA runs.
int CALLBACK BrowseCallbackProc(HWND dialog, UINT message, LPARAM param, LPARAM data) {
  auto* t = reinterpret_cast<BrowseTrampoline*>(data);
  return t->callback(reinterpret_cast<WindowHandle>(dialog), message, param, t->data);
}

// Holds no state of its own. Each member converts the library's records and forwards to the Win32
// call of the same name.
class Win32Os final : public Os {
 public:
  std::optional<std::string> AnsiFromText(std::u16string_view text) override {
    if (text.empty()) return std::string();
    const auto* w = reinterpret_cast<const wchar_t*>(text.data());
    // Passing an explicit length keeps any terminator out of the conversion, so n counts only the
    // text's own bytes.
    const int length = int(text.size());
    // UTF-8 spells every valid text and has no default character to report;
    // any other code page is asked for no look-alikes and to say when it put
    // its default character.
    const bool utf8 = ::GetACP() == CP_UTF8;
    // For example, in a code page without "ā", WC_NO_BEST_FIT_CHARS stops it from being written as
    // "a", so usedDefault turns true instead. For UTF-8, WideCharToMultiByte requires a null
    // used-default pointer, which reportDefault follows.
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* reportDefault = utf8 ? nullptr : &usedDefault;
    const int n = WideCharToMultiByte(CP_ACP, flags, w, length, nullptr, 0, nullptr, reportDefault);
    // The first call only measures. A failure, or a default character already used, rules the text
    // out before any buffer is made.
    if (n <= 0 || usedDefault) return std::nullopt;
    std::string out(size_t(n), '\0');
    // The second call is checked again, in case its result differs from the measured length.
    if (WideCharToMultiByte(CP_ACP, flags, w, length, out.data(), n, nullptr, reportDefault) != n ||
        usedDefault) {
      return std::nullopt;
    }
    return out;
  }
  std::optional<std::u16string> TextFromAnsi(std::string_view ansi) override {
    if (ansi.empty()) return std::u16string();
    const int length = int(ansi.size());
    // With MB_ERR_INVALID_CHARS, a byte sequence that is invalid in the code page makes the call
    // return 0 instead of becoming U+FFFD, so such text gives nullopt.
    const int n =
        MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, ansi.data(), length, nullptr, 0);
    if (n <= 0) return std::nullopt;
    std::u16string out(size_t(n), u'\0');
    if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, ansi.data(), length,
                            reinterpret_cast<wchar_t*>(out.data()), n) != n) {
      return std::nullopt;
    }
    return out;
  }

  // The A calls pass their texts through unchanged. Converting them is the caller's job, using the
  // two members above.
  std::uint32_t GetShortPathNameA(const char* path, char* buffer, std::uint32_t size) override {
    return ::GetShortPathNameA(path, buffer, size);
  }
  std::uint32_t GetLongPathNameA(const char* path, char* buffer, std::uint32_t size) override {
    return ::GetLongPathNameA(path, buffer, size);
  }
  std::uint32_t GetLogicalDrives() override { return ::GetLogicalDrives(); }
  std::uint32_t GetDriveTypeA(const char* root) override { return ::GetDriveTypeA(root); }
  std::uint32_t GetFileAttributesA(const char* path) override { return ::GetFileAttributesA(path); }
  bool GetFileAttributesExA(const char* path, FileAttributeData* data) override {
    WIN32_FILE_ATTRIBUTE_DATA w{};
    if (!::GetFileAttributesExA(path, GetFileExInfoStandard, &w)) return false;
    FromWin(w, data);
    return true;
  }
  std::uint32_t PathIsDirectoryA(const char* path) override {
    // For a folder, PathIsDirectoryA returns FILE_ATTRIBUTE_DIRECTORY rather than 1, and the cast
    // keeps that value.
    return std::uint32_t(::PathIsDirectoryA(path));
  }
  bool CreateDirectoryA(const char* path) override { return ::CreateDirectoryA(path, nullptr); }

  Handle CreateFileA(const char* path, std::uint32_t access, std::uint32_t shareMode,
                     std::uint32_t disposition, std::uint32_t flags) override {
    // Uses no security attributes and no template file. CreateFileFullA below exposes both.
    return FromWin(::CreateFileA(path, access, shareMode, nullptr, disposition, flags, nullptr));
  }
  bool ReadFile(Handle file, void* buffer, std::uint32_t toRead, std::uint32_t* read) override {
    DWORD n = 0;
    // read is written whether or not the call succeeded, so a caller can see a partial count.
    BOOL ok = ::ReadFile(ToWin(file), buffer, toRead, &n, nullptr);
    *read = n;
    return ok != FALSE;
  }
  bool WriteFile(Handle file, const void* buffer, std::uint32_t toWrite,
                 std::uint32_t* written) override {
    DWORD n = 0;
    BOOL ok = ::WriteFile(ToWin(file), buffer, toWrite, &n, nullptr);
    *written = n;
    return ok != FALSE;
  }
  bool FlushFileBuffers(Handle file) override { return ::FlushFileBuffers(ToWin(file)); }
  bool CloseHandle(Handle object) override { return ::CloseHandle(ToWin(object)); }
  bool GetFileTime(Handle file, FileTime* creation, FileTime* lastAccess,
                   FileTime* lastWrite) override {
    ::FILETIME c{}, a{}, w{};
    // On failure, the requested outputs receive the zero times the locals started with, unless the
    // system wrote them.
    BOOL ok = ::GetFileTime(ToWin(file), &c, &a, &w);
    if (creation) *creation = FromWin(c);
    if (lastAccess) *lastAccess = FromWin(a);
    if (lastWrite) *lastWrite = FromWin(w);
    return ok != FALSE;
  }
  bool SetFileTime(Handle file, const FileTime* creation, const FileTime* lastAccess,
                   const FileTime* lastWrite) override {
    ::FILETIME c{}, a{}, w{};
    if (creation) c = ToWin(*creation);
    if (lastAccess) a = ToWin(*lastAccess);
    if (lastWrite) w = ToWin(*lastWrite);
    // A null pointer passed to SetFileTime leaves that time unchanged on the file, so only the
    // given times are set.
    return ::SetFileTime(ToWin(file), creation ? &c : nullptr, lastAccess ? &a : nullptr,
                         lastWrite ? &w : nullptr) != FALSE;
  }
  bool DeleteFileA(const char* path) override { return ::DeleteFileA(path); }
  bool MoveFileA(const char* from, const char* to) override { return ::MoveFileA(from, to); }
  bool FindClose(Handle find) override { return ::FindClose(ToWin(find)); }
  Handle CreateFileFullA(const char* path, std::uint32_t access, std::uint32_t shareMode,
                         std::intptr_t securityAttributes, std::uint32_t disposition,
                         std::uint32_t flags, Handle templateFile) override {
    // securityAttributes is an address carried as an integer. A value of 0 gives a null pointer,
    // which means default security.
    return FromWin(::CreateFileA(path, access, shareMode,
                                 reinterpret_cast<LPSECURITY_ATTRIBUTES>(securityAttributes),
                                 disposition, flags, ToWin(templateFile)));
  }

  bool SetFilePointerEx(Handle file, std::int64_t distance, std::uint32_t method) override {
    LARGE_INTEGER d{};
    d.QuadPart = distance;
    // The new position is not asked for. method is FILE_BEGIN, FILE_CURRENT or FILE_END.
    return ::SetFilePointerEx(ToWin(file), d, nullptr, method) != FALSE;
  }

  Handle CreateFileW(const char16_t* path, std::uint32_t access, std::uint32_t shareMode,
                     std::uint32_t disposition, std::uint32_t flags) override {
    // The wide calls take the caller's NUL-terminated text directly, with no conversion.
    return FromWin(
        ::CreateFileW(Wide(path), access, shareMode, nullptr, disposition, flags, nullptr));
  }
  bool GetFileAttributesExW(const char16_t* path, FileAttributeData* data) override {
    WIN32_FILE_ATTRIBUTE_DATA w{};
    if (!::GetFileAttributesExW(Wide(path), GetFileExInfoStandard, &w)) return false;
    FromWin(w, data);
    return true;
  }
  bool DeleteFileW(const char16_t* path) override { return ::DeleteFileW(Wide(path)); }
  // flags are MoveFileExW's MOVEFILE_ bits, passed through unchanged.
  bool MoveFileExW(const char16_t* from, const char16_t* to, std::uint32_t flags) override {
    return ::MoveFileExW(Wide(from), Wide(to), flags);
  }
  bool CreateHardLinkW(const char16_t* link, const char16_t* existing) override {
    return ::CreateHardLinkW(Wide(link), Wide(existing), nullptr);
  }
  bool CopyFileW(const char16_t* from, const char16_t* to, bool failIfExists) override {
    return ::CopyFileW(Wide(from), Wide(to), failIfExists);
  }

  std::uint32_t GetPrivateProfileStringA(const char* section, const char* key,
                                         const char* fallback, char* buffer, std::uint32_t size,
                                         const char* file) override {
    // The returned count excludes the terminating NUL. The fallback is what gets copied when the
    // key is absent.
    return ::GetPrivateProfileStringA(section, key, fallback, buffer, size, file);
  }
  std::uint32_t GetPrivateProfileIntA(const char* section, const char* key, std::int32_t fallback,
                                      const char* file) override {
    return ::GetPrivateProfileIntA(section, key, fallback, file);
  }
  bool WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                                  const char* file) override {
    return ::WritePrivateProfileStringA(section, key, value, file);
  }

  bool FileTimeToSystemTime(const FileTime* in, SystemTime* out) override {
    ::FILETIME f = ToWin(*in);
    ::SYSTEMTIME s{};
    // On failure out is left untouched, and the same holds for the three conversions that follow.
    if (!::FileTimeToSystemTime(&f, &s)) return false;
    *out = FromWin(s);
    return true;
  }
  bool SystemTimeToFileTime(const SystemTime* in, FileTime* out) override {
    ::SYSTEMTIME s = ToWin(*in);
    ::FILETIME f{};
    if (!::SystemTimeToFileTime(&s, &f)) return false;  // `out` keeps its value
    *out = FromWin(f);
    return true;
  }
  bool FileTimeToLocalFileTime(const FileTime* in, FileTime* out) override {
    ::FILETIME i = ToWin(*in), o{};
    if (!::FileTimeToLocalFileTime(&i, &o)) return false;
    *out = FromWin(o);
    return true;
  }
  bool LocalFileTimeToFileTime(const FileTime* in, FileTime* out) override {
    ::FILETIME i = ToWin(*in), o{};
    if (!::LocalFileTimeToFileTime(&i, &o)) return false;
    *out = FromWin(o);
    return true;
  }
  std::uint64_t GetTickCount64() override { return ::GetTickCount64(); }

  Handle LoadLibraryA(const char* file) override {
    // The module handle is carried as a Handle and must be released with FreeLibrary, not
    // CloseHandle.
    return reinterpret_cast<Handle>(::LoadLibraryA(file));
  }
  bool HasProcAddress(Handle module, const char* routine) override {
    // Only reports whether the routine exists. The address itself never crosses the seam.
    return ::GetProcAddress(reinterpret_cast<HMODULE>(module), routine) != nullptr;
  }
  bool FreeLibrary(Handle module) override {
    return ::FreeLibrary(reinterpret_cast<HMODULE>(module));
  }

  std::uint32_t WNetOpenEnumA(std::uint32_t scope, std::uint32_t type, std::uint32_t usage,
                              const NetResourceA* request, Handle* enumeration) override {
    // The library's record is copied field by field into the system's. The text pointers are
    // shared, not copied, so they must live through the call.
    NETRESOURCEA r{};
    if (request) {
      r.dwScope = request->dwScope;
      r.dwType = request->dwType;
      r.dwDisplayType = request->dwDisplayType;
      r.dwUsage = request->dwUsage;
      r.lpLocalName = request->lpLocalName;
      r.lpRemoteName = request->lpRemoteName;
      r.lpComment = request->lpComment;
      r.lpProvider = request->lpProvider;
    }
    HANDLE h = nullptr;
    DWORD rc = ::WNetOpenEnumA(scope, type, usage, request ? &r : nullptr, &h);
    // enumeration is written only on success, so when an error code comes back the caller's handle
    // is left as it was.
    if (rc == NO_ERROR) *enumeration = FromWin(h);
    return rc;
  }
  std::uint32_t WNetEnumResourceA(Handle enumeration, std::uint32_t* count, void* buffer,
                                  std::uint32_t* size) override {
    // count and size are in-out values. On ERROR_MORE_DATA, size comes back as the needed byte
    // count, and on success count holds the number of entries written.
    DWORD c = *count, s = *size;
    DWORD rc = ::WNetEnumResourceA(ToWin(enumeration), &c, buffer, &s);
    *count = c;
    *size = s;
    return rc;
  }
  std::uint32_t WNetCloseEnum(Handle enumeration) override {
    return ::WNetCloseEnum(ToWin(enumeration));
  }
  // lstrcmpiA compares without regard to case under the user's locale, returning a value below, at
  // or above zero.
  int lstrcmpiA(const char* a, const char* b) override { return ::lstrcmpiA(a, b); }

  void* SHBrowseForFolderA(const BrowseInfoA& info) override {
    ComApartment com;  // the dialog needs COM on its thread
    // The dialog requires a MAX_PATH buffer for the chosen item's display name, and that name is
    // then dropped.
    char displayName[MAX_PATH] = {};
    // The trampoline lives in this stack frame. That works because the dialog is modal and calls
    // back only before SHBrowseForFolderA returns.
    BrowseTrampoline trampoline{info.callback, info.callbackData};
    BROWSEINFOA b{};
    b.hwndOwner = ToHwnd(info.owner);
    b.pidlRoot = static_cast<PCIDLIST_ABSOLUTE>(info.root);
    b.pszDisplayName = displayName;
    b.lpszTitle = info.title.c_str();
    b.ulFlags = info.flags;
    // Without a library callback, no routine is installed and lParam stays 0.
    if (info.callback) {
      b.lpfn = BrowseCallbackProc;
      b.lParam = reinterpret_cast<LPARAM>(&trampoline);
    }
    // The returned item list, or null on cancel, belongs to the caller, who releases it with
    // FreeItemIdList.
    return ::SHBrowseForFolderA(&b);
  }
  // Item lists come from the shell's task allocator, so CoTaskMemFree is the matching release.
  void FreeItemIdList(void* itemIdList) override { ::CoTaskMemFree(itemIdList); }
  std::intptr_t SendMessageA(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                             std::intptr_t lParam) override {
    return ::SendMessageA(ToHwnd(window), message, wParam, lParam);
  }
  std::shared_ptr<AutomationObject> CreateAutomationObject(std::u16string_view progId) override {
    ComApartment com;  // for the creation; the object joins for its own lifetime
    std::u16string id(progId);
    CLSID clsid{};
    // A ProgID unknown on this machine, or a class without IDispatch, gives null rather than an
    // error.
    if (FAILED(::CLSIDFromProgID(Wide(id), &clsid))) return nullptr;
    IDispatch* d = nullptr;
    if (FAILED(::CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IDispatch,
                                  reinterpret_cast<void**>(&d)))) {
      return nullptr;
    }
    // The wrapper takes over the reference CoCreateInstance returned and joins COM itself, so the
    // apartment count stays above zero after com leaves scope.
    return std::make_shared<DispatchObject>(d);
  }

  void ShowMessage(WindowHandle owner, std::u16string_view text,
                   std::u16string_view caption) override {
    // Shows an OK-only box and drops the result.
    ShowMessageBox(owner, text, caption, MB_OK);
  }
  void ProcessPendingEvents() override {
    MSG m;
    // PM_REMOVE takes each message off the queue, so a WM_QUIT removed here would otherwise be
    // lost.
    while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) {  // leave it for the main loop
        ::PostQuitMessage(int(m.wParam));
        // Without the break, PeekMessage would return the re-posted quit again and the loop would
        // never end.
        break;
      }
      ::TranslateMessage(&m);
      ::DispatchMessageW(&m);
    }
  }

  int ShowMessageBox(WindowHandle owner, std::u16string_view text, std::u16string_view caption,
                     std::uint32_t style) override {
    // The views are copied so that both texts end in NUL for MessageBoxW.
    std::u16string t(text), c(caption);
    return ::MessageBoxW(ToHwnd(owner), Wide(t), Wide(c), style);
  }

  // ---- Wide calls of the library ----------------------------------------
  Handle FindFirstFileW(const char16_t* pattern, FindDataW* data) override {
    WIN32_FIND_DATAW w{};
    HANDLE h = ::FindFirstFileW(reinterpret_cast<const wchar_t*>(pattern), &w);
    // data is filled only when a handle came back. On INVALID_HANDLE_VALUE it is left as it was,
    // and the caller tests the handle.
    if (h != INVALID_HANDLE_VALUE) FromWin(w, data);
    return FromWin(h);
  }
  bool FindNextFileW(Handle find, FindDataW* data) override {
    WIN32_FIND_DATAW w{};
    // A false result with ERROR_NO_MORE_FILES marks the normal end of the listing.
    if (!::FindNextFileW(ToWin(find), &w)) return false;
    FromWin(w, data);
    return true;
  }
  bool PathMatchSpecW(const char16_t* name, const char16_t* spec) override {
    // Matching follows the shell's rules, so "*.txt" matches "A.TXT" because case is ignored.
    return ::PathMatchSpecW(reinterpret_cast<const wchar_t*>(name),
                            reinterpret_cast<const wchar_t*>(spec)) != FALSE;
  }
  std::uint32_t GetModuleFileNameW(char16_t* buffer, std::uint32_t size) override {
    // A null module names the executable of the current process. A result equal to size means the
    // path was cut.
    return ::GetModuleFileNameW(nullptr, reinterpret_cast<wchar_t*>(buffer), size);
  }
  bool SHGetPathFromIDListW(const void* itemIdList, char16_t* buffer) override {
    // buffer must hold MAX_PATH characters, the size this call assumes.
    return ::SHGetPathFromIDListW(static_cast<PCIDLIST_ABSOLUTE>(itemIdList),
                                  reinterpret_cast<wchar_t*>(buffer)) != FALSE;
  }
  bool SHGetSpecialFolderPathW(WindowHandle owner, char16_t* buffer, int folder,
                               bool create) override {
    // folder is a CSIDL value, and create asks the system to make the folder when it is missing.
    return ::SHGetSpecialFolderPathW(ToHwnd(owner), reinterpret_cast<wchar_t*>(buffer), folder,
                                     create) != FALSE;
  }
  std::uint32_t GetShortPathNameW(const char16_t* path, char16_t* buffer,
                                  std::uint32_t size) override {
    // Returns the length written, or the needed size including the NUL when buffer is too small,
    // or 0 on failure.
    return ::GetShortPathNameW(reinterpret_cast<const wchar_t*>(path),
                               reinterpret_cast<wchar_t*>(buffer), size);
  }
  std::uint32_t GetLongPathNameW(const char16_t* path, char16_t* buffer,
                                 std::uint32_t size) override {
    return ::GetLongPathNameW(reinterpret_cast<const wchar_t*>(path),
                              reinterpret_cast<wchar_t*>(buffer), size);
  }
};

}  // namespace

Os& RealOs() {
  // The object is built on the first call and shared by every later caller. C++ runs that
  // construction once, even when threads race to make the first call.
  static Win32Os os;
  return os;
}

}  // namespace WIN32API_Library::platform
