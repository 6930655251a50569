// How many allocations of 512 KiB or more the program has made: a test that
// links large_allocations.cpp, which replaces the global allocation
// functions to count them, tells how often a large container grew.
#pragma once

#include <cstddef>

namespace WIN32API_Library::checks {

inline constexpr std::size_t kLargeAllocation = 512 * 1024;

std::size_t LargeAllocations();

}  // namespace WIN32API_Library::checks
