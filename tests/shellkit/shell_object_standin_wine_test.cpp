// The shell object's place taken by a recording COM object of the test's own
// (Windows builds, run under Wine): a class object registered on the test's
// thread for "WScript.Shell" is what the library's real automation layer then
// creates. It shows what Wine's object cannot: every kind of value reaching
// its property as that kind (Wine's object refuses every hotkey), a failed Run
// raised as the object's error (Wine's reports success), and every object
// released, and the reason each failure leaves for the caller.
#include <windows.h>
// After windows.h:
#include <objbase.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "WIN32API_Library/shortcuts.h"
#include "platform/standin/standin_os.h"
#include "tests/support/printable.h"

namespace WIN32API_Library {
namespace {

using checks::Printable;

// What the objects saw, shared by the shell and the shortcuts it makes.
struct Log {
  // Each member call as Invoke formats it, in the order made; the tests compare the whole list, so
  // an extra, missing or reordered call fails them.
  std::vector<std::string> calls;  // "Member(VT value, ...)" or "Property=VT value"
  // Compared against the member's name as Narrow renders it; the special value "(create)" makes
  // the factory refuse to make the object instead.
  std::string failAt;              // the member that fails; "" for none
  // Returned by the failing member or by the factory; only DISP_E_EXCEPTION also fills the
  // caller's EXCEPINFO.
  HRESULT failure = DISP_E_EXCEPTION;
  // Count of RecordingObject instances not yet deleted: each constructor adds one and the last
  // Release removes one, so zero at the end means every object, shortcuts included, was released.
  int alive = 0;
};

// A member's DISPID is its index plus one, so DISPID 0 is never handed out and Invoke maps an id
// back with id - 1.
const wchar_t* const kMembers[] = {L"CreateShortcut", L"TargetPath", L"WorkingDirectory",
                                   L"IconLocation",   L"Hotkey",     L"WindowStyle",
                                   L"Description",    L"Save",       L"Run"};

// Printable's text comes back quoted, so the first and last characters are dropped to leave the
// bare text for the call log.
std::string Narrow(const wchar_t* s, size_t n) {
  std::u16string text(s, s + n);
  const std::string quoted = Printable(text);
  return quoted.substr(1, quoted.size() - 2);
}

// Gives "VT_NAME value" for the kinds the tests send; any other kind appears as its number. A true
// VT_BOOL shows as -1, and VT_R8 3.5 shows as 3.500000 through std::to_string.
std::string Describe(const VARIANT& v) {
  switch (v.vt) {
    case VT_EMPTY:
      return "VT_EMPTY";
    case VT_BSTR:
      return "VT_BSTR " + Narrow(v.bstrVal, SysStringLen(v.bstrVal));
    case VT_I4:
      return "VT_I4 " + std::to_string(v.lVal);
    case VT_I2:
      return "VT_I2 " + std::to_string(v.iVal);
    case VT_UI1:
      return "VT_UI1 " + std::to_string(v.bVal);
    case VT_R8:
      return "VT_R8 " + std::to_string(v.dblVal);
    case VT_BOOL:
      return "VT_BOOL " + std::to_string(v.boolVal);
    case VT_DATE:
      return "VT_DATE " + std::to_string(v.date);
    // Only the first dimension is read, with each byte printed in decimal, e.g. {1, 2, 255} gives
    // "VT_ARRAY|VT_UI1 1 2 255".
    case VT_ARRAY | VT_UI1: {
      std::string out = "VT_ARRAY|VT_UI1";
      void* data = nullptr;
      if (SUCCEEDED(SafeArrayAccessData(v.parray, &data))) {
        for (ULONG i = 0; i < v.parray->rgsabound[0].cElements; ++i) {
          out += " " + std::to_string(static_cast<unsigned char*>(data)[i]);
        }
        SafeArrayUnaccessData(v.parray);
      }
      return out;
    }
    default:
      return "VT " + std::to_string(v.vt);
  }
}

// A late-bound object without type information; it starts with one reference, owned by whoever
// created it.
class RecordingObject final : public IDispatch {
 public:
  explicit RecordingObject(Log& log) : log_(log) { ++log_.alive; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IDispatch) {
      *out = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&refs_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&refs_);
    if (left == 0) {
      --log_.alive;
      delete this;
    }
    return ULONG(left);
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  // Names match case-insensitively; one unknown name fails the whole lookup with
  // DISP_E_UNKNOWNNAME.
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                          DISPID* ids) override {
    for (UINT n = 0; n < count; ++n) {
      ids[n] = DISPID_UNKNOWN;
      for (DISPID id = 0; id < DISPID(std::size(kMembers)); ++id) {
        if (lstrcmpiW(names[n], kMembers[id]) == 0) ids[n] = id + 1;
      }
      if (ids[n] == DISPID_UNKNOWN) return DISP_E_UNKNOWNNAME;
    }
    return S_OK;
  }
  // The call is logged before the failure check, so a failing member is always the last entry in
  // the log.
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO* exception, UINT*) override {
    if (id < 1 || id > DISPID(std::size(kMembers))) return DISP_E_MEMBERNOTFOUND;
    const wchar_t* member = kMembers[id - 1];
    const std::string name = Narrow(member, wcslen(member));
    std::string call = name;
    // A property put carries its value in rgvarg[0]; without the named DISPID_PROPERTYPUT argument
    // the log marks it "=(unnamed)", which no expected list contains.
    if (flags & DISPATCH_PROPERTYPUT) {
      const bool named =
          params->cNamedArgs == 1 && params->rgdispidNamedArgs[0] == DISPID_PROPERTYPUT;
      call += (named ? "=" : "=(unnamed)") + Describe(params->rgvarg[0]);
    } else {
      call += "(";
      // rgvarg holds arguments in reverse, so counting down from cArgs - 1 restores source order:
      // Run(cmd, 2, true) arrives with cmd in rgvarg[2].
      for (UINT i = params->cArgs; i-- > 0;) {  // the arguments come last first
        call += Describe(params->rgvarg[i]) + (i ? ", " : "");
      }
      call += ")";
    }
    log_.calls.push_back(call);
    if (name == log_.failAt) {
      // The scode 0x80070002 is the Win32 ERROR_FILE_NOT_FOUND in an HRESULT; the shortcut test
      // expects that code as the reason, and the Run test expects it as the error's number.
      if (log_.failure == DISP_E_EXCEPTION && exception) {
        *exception = {};
        exception->scode = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        exception->bstrDescription = SysAllocString(L"The command could not be started.");
      }
      return log_.failure;
    }
    // CreateShortcut hands out a new object sharing the log, its one reference passing to the
    // caller through the VARIANT; Run answers 5.
    if (result && name == "CreateShortcut") {
      result->vt = VT_DISPATCH;
      result->pdispVal = new RecordingObject(log_);
    } else if (result && name == "Run") {
      result->vt = VT_I4;
      result->lVal = 5;
    }
    return S_OK;
  }

 private:
  Log& log_;
  LONG refs_ = 1;
};

// Reference counting is not done; the fixed counts hold because the factory is a member of the
// fixture and outlives its registration.
class RecordingFactory final : public IClassFactory {
 public:
  explicit RecordingFactory(Log& log) : log_(log) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *out = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }  // lives on the test's stack
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  // QueryInterface adds a reference and Release then drops the creation one, leaving the caller's
  // only; if QueryInterface fails, the object is deleted here and alive returns to its count.
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (outer) return CLASS_E_NOAGGREGATION;
    if (log_.failAt == "(create)") {
      *out = nullptr;
      return log_.failure;
    }
    auto* object = new RecordingObject(log_);
    const HRESULT hr = object->QueryInterface(iid, out);
    object->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

 private:
  Log& log_;
};

// Registers the recording class for "WScript.Shell" on this thread while it lives.
class StandInShell : public ::testing::Test {
 protected:
  // The ProgID resolves to a CLSID, and registering factory_ in this apartment makes in-process
  // creation of that class on this thread reach the recording factory.
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(L"WScript.Shell", &clsid), S_OK);
    ASSERT_EQ(
        CoRegisterClassObject(clsid, &factory_, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_),
        S_OK);
  }
  // cookie_ stays 0 when registration failed, so there is nothing to revoke.
  void TearDown() override {
    if (cookie_) CoRevokeClassObject(cookie_);
    CoUninitialize();
  }

  Log log_;
  // Declared after log_, so the factory binds to an already constructed log.
  RecordingFactory factory_{log_};
  DWORD cookie_ = 0;
};

// Message boxes recorded, not shown, each leaving a reason of its own as a box
// may; everything else real.
class BoxRecorder : public platform::ForwardingOs {
 public:
  BoxRecorder() : ForwardingOs(platform::RealOs()) {}
  // Setting ERROR_INVALID_WINDOW_HANDLE here lets the reason test show that the library sets the
  // failure's own reason after the box, not before it.
  int MessageBoxW(platform::WindowHandle, const char16_t* text, const char16_t*,
                  std::uint32_t) override {
    boxes.emplace_back(text);
    ::SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return IDOK;
  }
  std::vector<std::u16string> boxes;
};

// The arguments go to TargetPath, WorkingDirectory, IconLocation, Hotkey, WindowStyle and
// Description in turn, each kept in its own VARIANT kind; in the second call Value() arrives as
// VT_EMPTY and std::nullopt sends no Description at all.
TEST_F(StandInShell, ShortcutValuesReachTheObjectInTheirOwnKinds) {
  BoxRecorder os;
  platform::ScopedOs use(os);
  const std::u16string path = u"C:\\links\\app.lnk";
  EXPECT_EQ(MakeShortcut(u"C:\\tools\\app.exe", path, std::int16_t(-2), std::uint8_t(200),
                         u"Ctrl+Alt+T", 3.5, Value::Boolean(true)),
            path);
  EXPECT_EQ(MakeShortcut(u"C:\\tools\\app.exe", path, DateValue{45000.5}, Value::Bytes{1, 2, 255},
                         1620, Value(), std::nullopt),
            path);
  const std::vector<std::string> want = {"CreateShortcut(VT_BSTR C:\\links\\app.lnk)",
                                         "TargetPath=VT_BSTR C:\\tools\\app.exe",
                                         "WorkingDirectory=VT_I2 -2",
                                         "IconLocation=VT_UI1 200",
                                         "Hotkey=VT_BSTR Ctrl+Alt+T",
                                         "WindowStyle=VT_R8 3.500000",
                                         "Description=VT_BOOL -1",
                                         "Save()",
                                         "CreateShortcut(VT_BSTR C:\\links\\app.lnk)",
                                         "TargetPath=VT_BSTR C:\\tools\\app.exe",
                                         "WorkingDirectory=VT_DATE 45000.500000",
                                         "IconLocation=VT_ARRAY|VT_UI1 1 2 255",
                                         "Hotkey=VT_I4 1620",
                                         "WindowStyle=VT_EMPTY",
                                         "Save()"};
  EXPECT_EQ(log_.calls, want);
  EXPECT_TRUE(os.boxes.empty());
  EXPECT_EQ(log_.alive, 0) << "every object is released";
}

// A failure ends the shortcut with its box and leaves its reason: the system
// error code of an HRESULT of the Win32 facility, else the HRESULT; an
// exception's own code where the object raised one.
TEST_F(StandInShell, AFailureEndsTheShortcutWithItsBoxAndLeavesItsReason) {
  // A Win32-facility HRESULT yields its code (E_OUTOFMEMORY gives ERROR_OUTOFMEMORY, E_INVALIDARG
  // gives ERROR_INVALID_PARAMETER); DISP_E_MEMBERNOTFOUND, of another facility, stays as the
  // HRESULT itself.
  const struct {
    const char* what;
    const char* failAt;
    HRESULT failure;
    std::vector<std::string> calls;
    DWORD reason;
  } kRows[] = {
      {"the object cannot be made", "(create)", E_OUTOFMEMORY, {}, ERROR_OUTOFMEMORY},
      {"a member the object lacks", "CreateShortcut", DISP_E_MEMBERNOTFOUND,
       {"CreateShortcut(VT_BSTR C:\\links\\app.lnk)"}, DWORD(DISP_E_MEMBERNOTFOUND)},
      {"a refused value", "Hotkey", E_INVALIDARG,
       {"CreateShortcut(VT_BSTR C:\\links\\app.lnk)", "TargetPath=VT_BSTR C:\\tools\\app.exe",
        "WorkingDirectory=VT_BSTR C:\\tools\\", "Hotkey=VT_BSTR Ctrl+Alt+T"},
       ERROR_INVALID_PARAMETER},
      {"an exception of the object", "Save", DISP_E_EXCEPTION,
       {"CreateShortcut(VT_BSTR C:\\links\\app.lnk)", "TargetPath=VT_BSTR C:\\tools\\app.exe",
        "WorkingDirectory=VT_BSTR C:\\tools\\", "Hotkey=VT_BSTR Ctrl+Alt+T",
        "WindowStyle=VT_I4 1", "Save()"},
       ERROR_FILE_NOT_FOUND},
  };
  // Each row resets the log's calls and failure and takes a fresh BoxRecorder, so the boxes and
  // calls checked belong to that row alone.
  for (const auto& r : kRows) {
    SCOPED_TRACE(r.what);
    log_.calls.clear();
    log_.failAt = r.failAt;
    log_.failure = r.failure;
    BoxRecorder os;
    platform::ScopedOs use(os);
    // Cleared so that a reason left by an earlier row or call cannot satisfy the check.
    SetLastError(0);
    // The expected calls show the unset working directory sent as the target's folder, C:\tools\,
    // the unset icon left out, and the last argument sent as WindowStyle 1.
    EXPECT_EQ(MakeShortcut(u"C:\\tools\\app.exe", u"C:\\links\\app.lnk", std::nullopt,
                           std::nullopt, u"Ctrl+Alt+T", 1),
              u"");
    EXPECT_EQ(GetLastError(), r.reason);
    EXPECT_EQ(log_.calls, r.calls) << "nothing after the failure";
    EXPECT_EQ(os.boxes, std::vector<std::u16string>{
                            u"ショートカット作成に失敗しました\r\n\r\nC:\\links\\app.lnk"});
    EXPECT_EQ(log_.alive, 0);
  }
}

TEST_F(StandInShell, RunCommandPassesItsArgumentsAndRaisesTheObjectsError) {
  struct Case {
    const char* name;
    HRESULT failure;  // S_OK: Run succeeds
    std::optional<int> number;
    std::u16string description;  // "" : any text of the system's
  };
  // Without an exception the number is the HRESULT itself and the description may be any system
  // text; with one, the number is the exception's scode and the description its own text.
  const Case kCases[] = {
      {"Run answers 5", S_OK, std::nullopt, u""},
      {"the object raises an exception", DISP_E_EXCEPTION, int(0x80070002),
       u"The command could not be started."},
      {"the call fails without an exception", E_INVALIDARG, int(E_INVALIDARG), u""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Resetting the whole log also zeroes alive and clears failAt, so a success row follows no
    // failure.
    log_ = {};
    if (c.failure != S_OK) {
      log_.failAt = "Run";
      log_.failure = c.failure;
    }
    std::optional<Error> raised;
    try {
      EXPECT_EQ(RunCommand(u"tool.exe \"a b\"", 2, true), 0);
    } catch (const Error& e) {
      raised = e;
    }
    // Invoke logs before it fails, so the same call appears in every case: the command as BSTR,
    // the window style 2 as VT_I4, and true as VT_BOOL -1.
    EXPECT_EQ(log_.calls,
              std::vector<std::string>{"Run(VT_BSTR tool.exe \"a b\", VT_I4 2, VT_BOOL -1)"});
    EXPECT_EQ(log_.alive, 0);
    ASSERT_EQ(raised.has_value(), c.number.has_value());
    if (!raised) continue;
    EXPECT_EQ(raised->number(), *c.number);
    if (c.description.empty()) {
      EXPECT_FALSE(raised->description().empty());
    } else {
      EXPECT_EQ(Printable(raised->description()), Printable(c.description));
    }
  }
}

}  // namespace
}  // namespace WIN32API_Library
