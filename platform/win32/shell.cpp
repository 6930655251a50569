// The seam on Win32: the shell (special folders, the folder dialog, automation
// objects) and the window system.
#include "platform/win32/win32_os.h"

#include <objbase.h>
#include <oleauto.h>
#include <shlobj.h>

#include <algorithm>
#include <type_traits>
#include <variant>

#include "WIN32API_Library/folder_browsing.h"
#include "platform/unique.h"
#include "platform/win32_values.h"

namespace WIN32API_Library::platform {

static_assert(win32::kBrowseInitialized == BFFM_INITIALIZED &&
              win32::kBrowseSetSelectionW == BFFM_SETSELECTIONW);
// The public callback is the dialog's own kind, so a program assigns it to
// BROWSEINFOW::lpfn as it is.
static_assert(std::is_same_v<decltype(&WIN32API_Library::BrowseCallback), BFFCALLBACK>);
static_assert(ReasonOfHresult(HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)) == ERROR_PATH_NOT_FOUND &&
              ReasonOfHresult(E_OUTOFMEMORY) == ERROR_OUTOFMEMORY &&
              ReasonOfHresult(CO_E_CLASSSTRING) == std::uint32_t(CO_E_CLASSSTRING));

namespace {

// Owns a COM interface pointer, released when the owner goes.
struct ComObjectTraits {
  using Value = IUnknown*;
  static constexpr Value kNone = nullptr;
  static constexpr bool kReleasesNone = false;
  static void Release(Value object) { object->Release(); }
};
using UniqueComObject = Unique<ComObjectTraits>;

// Owns a VARIANT's contents: a record, not a handle value, so it is cleared in
// place rather than held by the owner template.
class Variant {
 public:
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
  wchar_t* text = nullptr;
  DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, DWORD(hr), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::u16string out(reinterpret_cast<const char16_t*>(text), n);
  ::LocalFree(text);
  while (!out.empty() && (out.back() == u'\n' || out.back() == u'\r' || out.back() == u' ')) {
    out.pop_back();
  }
  return out.empty() ? u"Automation error" : out;
}

// What a failed Invoke reports: for an exception of the object, its own code
// and description; otherwise the HRESULT.
AutomationError ErrorOf(HRESULT hr, EXCEPINFO& info) {
  AutomationError e{std::int32_t(hr), {}};
  if (hr == DISP_E_EXCEPTION) {
    if (info.pfnDeferredFillIn) info.pfnDeferredFillIn(&info);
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
  if (e.description.empty()) e.description = SystemMessage(HRESULT(e.number));
  return e;
}

// Fills an empty VARIANT with a library value in its matching automation kind.
void ToVariant(const WIN32API_Library::Value& value, VARIANT* v) {
  using Kind = WIN32API_Library::Value::Kind;
  const auto& stored = value.storage();
  switch (value.kind()) {
    case Kind::Empty:
      break;
    case Kind::Text: {
      const auto& t = std::get<std::u16string>(stored);
      v->vt = VT_BSTR;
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
      v->boolVal = std::get<bool>(stored) ? VARIANT_TRUE : VARIANT_FALSE;
      break;
    case Kind::Date:
      v->vt = VT_DATE;
      v->date = std::get<WIN32API_Library::DateValue>(stored).days;
      break;
    case Kind::Bytes: {
      const auto& bytes = std::get<WIN32API_Library::Value::Bytes>(stored);
      SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, ULONG(bytes.size()));
      if (array == nullptr) break;
      void* data = nullptr;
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

class DispatchObject final : public AutomationObject {
 public:
  explicit DispatchObject(IDispatch* d) : d_(d) {}

  bool Call(std::u16string_view name, const std::vector<WIN32API_Library::Value>& args,
            bool getProperty, AutomationValue* result, AutomationError* error) override {
    return Invoke(name, args, getProperty ? DISPATCH_PROPERTYGET : DISPATCH_METHOD, result, error);
  }
  bool Put(std::u16string_view name, const WIN32API_Library::Value& value,
           AutomationError* error) override {
    return Invoke(name, {value}, DISPATCH_PROPERTYPUT, nullptr, error);
  }

 private:
  IDispatch* dispatch() const { return static_cast<IDispatch*>(d_.get()); }

  bool Invoke(std::u16string_view name, const std::vector<WIN32API_Library::Value>& args,
              WORD kind, AutomationValue* result, AutomationError* error) {
    std::u16string member(name);
    LPOLESTR names[] = {const_cast<LPOLESTR>(reinterpret_cast<const OLECHAR*>(member.c_str()))};
    DISPID id = 0;
    if (HRESULT hr = dispatch()->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
        FAILED(hr)) {
      if (error) *error = {std::int32_t(hr), u"Unknown name: " + member};
      return false;
    }
    // IDispatch wants the arguments last first.
    std::vector<VARIANT> vargs(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
      VARIANT& v = vargs[args.size() - 1 - i];
      VariantInit(&v);
      ToVariant(args[i], &v);
    }
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{vargs.data(), kind == DISPATCH_PROPERTYPUT ? &named : nullptr,
                      UINT(vargs.size()), kind == DISPATCH_PROPERTYPUT ? 1u : 0u};
    Variant out;
    EXCEPINFO info{};
    HRESULT hr = dispatch()->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, kind, &params, out.get(),
                                    &info, nullptr);
    for (VARIANT& v : vargs) VariantClear(&v);
    if (FAILED(hr)) {
      if (error) *error = ErrorOf(hr, info);
      SysFreeString(info.bstrSource);
      SysFreeString(info.bstrDescription);
      SysFreeString(info.bstrHelpFile);
      return false;
    }
    if (result) *result = ResultOf(out.get());
    return true;
  }

  static AutomationValue ResultOf(VARIANT* v) {
    AutomationValue result;
    if (v->vt == VT_BSTR && v->bstrVal) {
      result.value = std::u16string(reinterpret_cast<const char16_t*>(v->bstrVal),
                                    SysStringLen(v->bstrVal));
    } else if (v->vt == VT_DISPATCH && v->pdispVal) {
      v->pdispVal->AddRef();
      result.object = std::make_shared<DispatchObject>(v->pdispVal);
    } else if (SUCCEEDED(VariantChangeType(v, v, 0, VT_I4))) {
      result.value = std::int32_t(v->lVal);
    }
    return result;
  }

  // Keeps the thread in COM while the object lives; left after the object is
  // released, as members go in the reverse order of their declaration.
  ComApartment apartment_;
  UniqueComObject d_;
};

struct BrowseTrampoline {
  DialogCallback callback;
  std::intptr_t data;
};

int CALLBACK BrowseCallbackProc(HWND dialog, UINT message, LPARAM param, LPARAM data) {
  auto* t = reinterpret_cast<BrowseTrampoline*>(data);
  return t->callback(reinterpret_cast<WindowHandle>(dialog), message, param, t->data);
}

}  // namespace

// ---- Shell ------------------------------------------------------------------

bool Win32Os::SHGetSpecialFolderPathW(WindowHandle owner, char16_t* buffer, int folder,
                                      bool create) {
  // The shell does not always leave a reason when it fails; then the folder
  // is reported missing.
  ::SetLastError(ERROR_SUCCESS);
  if (::SHGetSpecialFolderPathW(ToHwnd(owner), Wide(buffer), folder, create)) return true;
  if (::GetLastError() == ERROR_SUCCESS) ::SetLastError(ERROR_PATH_NOT_FOUND);
  return false;
}

void* Win32Os::SHBrowseForFolderW(const BrowseInfoW& info) {
  const ComApartment com;  // the dialog needs COM on its thread
  wchar_t displayName[MAX_PATH] = {};
  BrowseTrampoline trampoline{info.callback, info.callbackData};
  BROWSEINFOW b{};
  b.hwndOwner = ToHwnd(info.owner);
  b.pidlRoot = static_cast<PCIDLIST_ABSOLUTE>(info.root);
  b.pszDisplayName = displayName;
  b.lpszTitle = Wide(info.title);
  b.ulFlags = info.flags;
  if (info.callback) {
    b.lpfn = BrowseCallbackProc;
    b.lParam = reinterpret_cast<LPARAM>(&trampoline);
  }
  return ::SHBrowseForFolderW(&b);
}

bool Win32Os::SHGetPathFromIDListW(const void* itemIdList, char16_t* buffer) {
  ::SetLastError(ERROR_SUCCESS);
  if (::SHGetPathFromIDListW(static_cast<PCIDLIST_ABSOLUTE>(itemIdList), Wide(buffer))) {
    return true;
  }
  // An item of the shell that is no folder of the file system.
  if (::GetLastError() == ERROR_SUCCESS) ::SetLastError(ERROR_PATH_NOT_FOUND);
  return false;
}

std::shared_ptr<AutomationObject> Win32Os::CreateAutomationObject(std::u16string_view progId) {
  const ComApartment com;  // for the creation; the object joins for its own lifetime
  const std::u16string id(progId);
  CLSID clsid{};
  HRESULT hr = ::CLSIDFromProgID(Wide(id), &clsid);
  IDispatch* d = nullptr;
  if (SUCCEEDED(hr)) {
    hr = ::CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IDispatch,
                            reinterpret_cast<void**>(&d));
  }
  if (FAILED(hr)) {
    ::SetLastError(ReasonOfHresult(hr));
    return nullptr;
  }
  return std::make_shared<DispatchObject>(d);
}

void Win32Os::FreeItemIdList(void* itemIdList) { ::CoTaskMemFree(itemIdList); }

// ---- Window system ------------------------------------------------------------

std::intptr_t Win32Os::SendMessageW(WindowHandle window, std::uint32_t message,
                                    std::uintptr_t wParam, std::intptr_t lParam) {
  return ::SendMessageW(ToHwnd(window), message, wParam, lParam);
}

int Win32Os::MessageBoxW(WindowHandle owner, const char16_t* text, const char16_t* caption,
                         std::uint32_t style) {
  return ::MessageBoxW(ToHwnd(owner), Wide(text), Wide(caption), style);
}

void Win32Os::ProcessPendingEvents() {
  MSG m;
  while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) {  // leave it for the main loop
      ::PostQuitMessage(int(m.wParam));
      break;
    }
    ::TranslateMessage(&m);
    ::DispatchMessageW(&m);
  }
}

}  // namespace WIN32API_Library::platform
