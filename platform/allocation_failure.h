// The edge of every procedure of the library: failures are results, so a
// failed allocation inside a procedure (std::bad_alloc, or a size no
// container can hold) comes out as the procedure's failure, with
// ERROR_NOT_ENOUGH_MEMORY as the reason, never as an exception. The library's
// own Error, raised by the few procedures that raise, passes through.
//
// A procedure's body is a function-try-block whose handler hands the current
// exception here:
//
//   std::u16string GetLongPath(TextView path) try {
//     ...
//   } catch (...) {
//     return platform::AllocationFailure(std::u16string());
//   }
#pragma once

#include <new>
#include <stdexcept>

#include "platform/os.h"
#include "platform/win32_values.h"

namespace WIN32API_Library::platform {

// Inside a handler: for a failed allocation, leaves ERROR_NOT_ENOUGH_MEMORY
// and gives `failure` back (made before, so nothing is allocated again); any
// other exception goes on to the caller.
template <class Result>
Result AllocationFailure(Result failure) {
  try {
    throw;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  SetLastError(win32::kErrorNotEnoughMemory);
  return failure;
}

// The same for a procedure that answers nothing: its outputs keep what it
// had written when the allocation failed.
inline void AllocationFailure() {
  try {
    throw;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  SetLastError(win32::kErrorNotEnoughMemory);
}

}  // namespace WIN32API_Library::platform
