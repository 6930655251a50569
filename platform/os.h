// The one boundary between the library (and the patch tool) and the operating
// system. Every call the library and the patch routine make to Windows goes
// through `Os`; the window code of the tool, which runs only on Windows and
// only against the real system, calls Win32 itself. The calls are listed once,
// in os_calls.h, shaped after the Win32 calls they stand for; `RealOs`
// forwards them to Win32 and tests install a stand-in (platform/standin/).
//
// A failing call leaves its reason where `LastError` reads it, as Win32 leaves
// it for GetLastError; a stand-in's failure chooses its own.
//
// The header does not include <windows.h>: the library's pure logic and the
// stand-ins build on Linux too. The records the calls pass are in records.h.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "WIN32API_Library/value.h"
#include "platform/os_calls.h"
#include "platform/records.h"

namespace WIN32API_Library::platform {

// An automation object reached by programmatic identifier (IDispatch).
// Arguments and results travel as library values: texts, integers and the
// other kinds, handed over in the matching automation kind; a result that is
// an object comes back as one.
struct AutomationValue {
  WIN32API_Library::Value value;
  std::shared_ptr<class AutomationObject> object;  // set when the result is an object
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
                                  const std::vector<WIN32API_Library::Value>& args,
                                  bool getProperty, AutomationValue* result,
                                  AutomationError* error) = 0;
  [[nodiscard]] virtual bool Put(std::u16string_view name, const WIN32API_Library::Value& value,
                                 AutomationError* error) = 0;
};

#define TAV_OS_DECLARE(Result, Name, Parameters, Arguments, Failure) \
  [[nodiscard]] virtual Result Name Parameters = 0;
#define TAV_OS_DECLARE_SURE(Result, Name, Parameters, Arguments) \
  virtual Result Name Parameters = 0;

class Os {
 public:
  virtual ~Os() = default;

  TAV_OS_CALLS(TAV_OS_DECLARE, TAV_OS_DECLARE, TAV_OS_DECLARE_SURE)

  // The reason of the last failure on this thread (GetLastError) and its
  // setter (SetLastError). Not calls that fail: where the reason lives.
  [[nodiscard]] virtual std::uint32_t LastError() = 0;
  virtual void SetLastError(std::uint32_t code) = 0;
};

#undef TAV_OS_DECLARE
#undef TAV_OS_DECLARE_SURE

// The names of all calls of the seam, in the order of the list.
#define TAV_OS_NAME(Result, Name, Parameters, Arguments, Failure) #Name,
#define TAV_OS_NAME_SURE(Result, Name, Parameters, Arguments) #Name,
#define TAV_OS_NO_NAME(Result, Name, Parameters, Arguments, Failure)
inline constexpr const char* kOsCallNames[] = {
    TAV_OS_CALLS(TAV_OS_NAME, TAV_OS_NAME, TAV_OS_NAME_SURE)};
// The names of the calls that cannot fail.
inline constexpr const char* kOsSureCallNames[] = {
    TAV_OS_CALLS(TAV_OS_NO_NAME, TAV_OS_NO_NAME, TAV_OS_NAME_SURE)};
#undef TAV_OS_NAME
#undef TAV_OS_NAME_SURE
#undef TAV_OS_NO_NAME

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

// The reason a failed HRESULT gives: the system error code one of the Win32
// facility wraps, else the HRESULT itself, as GetLastError may hold either.
constexpr std::uint32_t ReasonOfHresult(std::int32_t hr) {
  const auto bits = std::uint32_t(hr);
  constexpr std::uint32_t kFacilityWin32 = 7;
  const bool wrapsSystemCode = (bits & 0x80000000u) != 0 && (bits >> 16 & 0x1FFF) == kFacilityWin32;
  return wrapsSystemCode ? bits & 0xFFFF : bits;
}

// Sets the reason a caller reads after the procedure reports failure.
inline void SetLastError(std::uint32_t code) { CurrentOs().SetLastError(code); }

// Keeps the reason of a failure across the steps that clean up after it
// (closing, releasing, telling the user), which may leave reasons of their own.
class LastErrorKept {
 public:
  LastErrorKept() : code_(CurrentOs().LastError()) {}
  ~LastErrorKept() { CurrentOs().SetLastError(code_); }
  LastErrorKept(const LastErrorKept&) = delete;
  LastErrorKept& operator=(const LastErrorKept&) = delete;

 private:
  std::uint32_t code_;
};

// Text <-> ANSI through the current Os: the one conversion for the places whose
// contract is about the bytes of the system's ANSI code page. ToAnsi refuses
// (none) a text that the code page cannot spell exactly: besides the
// platform's own refusal, the bytes must convert back to the very same text,
// so no look-alike ever stands in for a text. FromAnsi refuses bytes that are
// no text in the code page. Both leave ERROR_NO_UNICODE_TRANSLATION as the
// reason when they refuse.
std::optional<std::string> ToAnsi(std::u16string_view text);
std::optional<std::u16string> FromAnsi(std::string_view ansi);

// A name that an ANSI call filled in: as FromAnsi, and refused when it holds
// "?", the mark the system puts in an ANSI answer for a character the code
// page cannot spell; no such name can hold it.
std::optional<std::u16string> NameFromAnsi(std::string_view ansi);

}  // namespace WIN32API_Library::platform
