# Prints the value of one entry of a CMake cache, read with the project's one
# reader of cache entries (tools/release takes the version and the web address
# of the build so):
#
#   cmake -DCACHE=CMakeCache.txt -DNAME=ENTRY -P print_cache_entry.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../tests/package/read_cache_entry.cmake)

if(NOT EXISTS "${CACHE}")
  message(FATAL_ERROR "no CMake cache ${CACHE}")
endif()
read_cache_entry("${CACHE}" "${NAME}" value)
execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${value}")
