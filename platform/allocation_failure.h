// The edge of every procedure of the library: failures are results, so a
// failed allocation anywhere inside a procedure (std::bad_alloc, or a size no
// container can hold) makes the procedure fail, with ERROR_NOT_ENOUGH_MEMORY
// as the reason, and never leaves it as an exception. The library's own
// Error, raised by the few procedures that raise, passes through.
//
// A procedure's body is a function-try-block that marks itself as entered and
// hands the exception to its handler:
//
//   std::u16string GetLongPath(TextView path) try {
//     const platform::InsideProcedure inside;
//     ...
//   } catch (...) {
//     return platform::AllocationFailure(std::u16string());
//   }
//
// A procedure that another one calls (the resolver inside the find emulation,
// say) hands the failure on, so that the procedure the program called fails
// as a whole rather than going on with a wrong answer from the inner one.
#pragma once

#include <new>
#include <stdexcept>

#include "platform/os.h"
#include "platform/win32_values.h"

namespace WIN32API_Library::platform {

namespace detail {
// How many procedures of the library this thread is inside.
inline thread_local int proceduresEntered = 0;
}  // namespace detail

// Marks a procedure's body as entered for as long as it runs.
class InsideProcedure {
 public:
  InsideProcedure() noexcept { ++detail::proceduresEntered; }
  ~InsideProcedure() { --detail::proceduresEntered; }
  InsideProcedure(const InsideProcedure&) = delete;
  InsideProcedure& operator=(const InsideProcedure&) = delete;
};

namespace detail {
// Inside a procedure's handler: for a failed allocation in the procedure the
// program called, leaves ERROR_NOT_ENOUGH_MEMORY. Inside a procedure called by
// another, and for any other exception, the exception goes on.
inline void TakeAllocationFailure() {
  if (proceduresEntered > 0) throw;
  try {
    throw;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  SetLastError(win32::kErrorNotEnoughMemory);
}
}  // namespace detail

// A procedure's handler: the reason for a failed allocation, and `failure`
// back (made before, so nothing is allocated again); any other exception goes on.
template <class Result>
Result AllocationFailure(Result failure) {
  detail::TakeAllocationFailure();
  return failure;
}

// The same for a procedure that answers nothing: its outputs keep what it
// had written when the allocation failed.
inline void AllocationFailure() { detail::TakeAllocationFailure(); }

}  // namespace WIN32API_Library::platform
