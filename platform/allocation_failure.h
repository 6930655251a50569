// The edge of every procedure of the library: failures are results, so a
// failed allocation anywhere inside a procedure (std::bad_alloc, or a size no
// container can hold) makes the procedure fail, with ERROR_NOT_ENOUGH_MEMORY
// as the reason, and never leaves it as an exception. The library's own
// Error, raised by the few procedures that raise, passes through.
//
// A procedure runs its body through AtEdge, with the answer it gives for
// such a failure:
//
//   std::u16string GetLongPath(TextView path) {
//     return platform::AtEdge(std::u16string(), [&] { return ConvertedPath(path, kLongName); });
//   }
//
// A procedure that another one calls (the resolver inside the find emulation,
// say) hands the failure on, so that the procedure the program called fails
// as a whole rather than going on with a wrong answer from the inner one.
#pragma once

#include <new>
#include <stdexcept>
#include <utility>

#include "platform/os.h"
#include "platform/win32_values.h"

namespace WIN32API_Library::platform {

namespace detail {

// How many procedures of the library this thread is inside.
inline thread_local int proceduresEntered = 0;

// Marks a procedure's body as entered for as long as it runs.
class InsideProcedure {
 public:
  InsideProcedure() noexcept { ++proceduresEntered; }
  ~InsideProcedure() { --proceduresEntered; }
  InsideProcedure(const InsideProcedure&) = delete;
  InsideProcedure& operator=(const InsideProcedure&) = delete;
};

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

// Runs a procedure's body: its answer, or `failure` where an allocation
// inside it failed (made before the body runs, so nothing is allocated
// again); any other exception goes on.
template <class Result, class Body>
Result AtEdge(Result failure, Body&& body) {
  try {
    const detail::InsideProcedure inside;
    return std::forward<Body>(body)();
  } catch (...) {
    detail::TakeAllocationFailure();
    return failure;
  }
}

// The same for a procedure that answers nothing: its outputs keep what it
// had written when the allocation failed.
template <class Body>
void AtEdge(Body&& body) {
  try {
    const detail::InsideProcedure inside;
    std::forward<Body>(body)();
  } catch (...) {
    detail::TakeAllocationFailure();
  }
}

}  // namespace WIN32API_Library::platform
