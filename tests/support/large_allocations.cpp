// The program's global allocation functions, counting the large allocations.
// In a translation unit of its own, so that no caller sees a "delete" of its
// "new" become a plain free.
#include "tests/support/large_allocations.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<std::size_t> largeAllocations{0};
}  // namespace

void* operator new(std::size_t size) {
  if (size >= WIN32API_Library::checks::kLargeAllocation) ++largeAllocations;
  if (void* p = std::malloc(size != 0 ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

std::size_t WIN32API_Library::checks::LargeAllocations() { return largeAllocations.load(); }
