// The seam's Windows implementation: one class, its calls defined by concern
// in the files beside this one.
#pragma once

#include <windows.h>

#include "platform/os.h"
#include "platform/win32/system_library.h"

namespace WIN32API_Library::platform {

// Expands each call listed by TAV_OS_CALLS into an override declaration; only the result, name and
// parameters are used, so the arguments and failure value in the list are dropped here.
#define TAV_WIN32_DECLARE(Result, Name, Parameters, Arguments, Failure) \
  Result Name Parameters override;
#define TAV_WIN32_DECLARE_SURE(Result, Name, Parameters, Arguments) \
  Result Name Parameters override;

class Win32Os final : public Os {
 public:
  // Two of the list's three forms share one declaring macro, so whatever the list separates them
  // by makes no difference to the class's declarations.
  TAV_OS_CALLS(TAV_WIN32_DECLARE, TAV_WIN32_DECLARE, TAV_WIN32_DECLARE_SURE)
  std::uint32_t LastError() override { return ::GetLastError(); }
  void SetLastError(std::uint32_t code) override { ::SetLastError(code); }
};

#undef TAV_WIN32_DECLARE
#undef TAV_WIN32_DECLARE_SURE

// Plain bit-for-bit casts with no check: a Handle must come from FromWin or from the system.
inline HANDLE ToWin(Handle h) { return reinterpret_cast<HANDLE>(h); }
inline Handle FromWin(HANDLE h) { return reinterpret_cast<Handle>(h); }
inline HWND ToHwnd(WindowHandle w) { return reinterpret_cast<HWND>(w); }
// char16_t and wchar_t are both 16-bit UTF-16 units on Windows, so the same code units are read;
// the std::u16string overload's pointer lasts only while that string is alive and unchanged.
inline const wchar_t* Wide(const char16_t* s) { return reinterpret_cast<const wchar_t*>(s); }
inline wchar_t* Wide(char16_t* s) { return reinterpret_cast<wchar_t*>(s); }
inline const wchar_t* Wide(const std::u16string& s) { return Wide(s.c_str()); }

}  // namespace WIN32API_Library::platform
