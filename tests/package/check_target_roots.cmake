# The cross toolchain looks for packages only below the target's roots: a
# package that sits elsewhere (as the build machine's own do) is not found
# through CMAKE_PREFIX_PATH alone, and is found once its prefix is made a root.
#
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -P check_target_roots.cmake
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/read_cache_entry.cmake)

read_cache_entry(${BUILD_DIR}/CMakeCache.txt CMAKE_TOOLCHAIN_FILE toolchain_file)
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/elsewhere)
file(WRITE ${prefix}/lib/cmake/Elsewhere/ElsewhereConfig.cmake "set(Elsewhere_FOUND TRUE)\n")
file(WRITE ${WORK_DIR}/project/CMakeLists.txt
     "cmake_minimum_required(VERSION 3.25)\n"
     "project(FindsPackages CXX)\n"
     "find_package(Elsewhere CONFIG QUIET)\n"
     "message(STATUS \"Elsewhere found: \${Elsewhere_FOUND}\")\n")

# found_with(variable options...): whether the project finds the package.
function(found_with variable)
  file(REMOVE_RECURSE ${WORK_DIR}/build)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${WORK_DIR}/project -B ${WORK_DIR}/build
                          -DCMAKE_TOOLCHAIN_FILE=${toolchain_file} ${ARGN}
                  OUTPUT_VARIABLE output RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the project does not configure:\n${output}")
  endif()
  if(output MATCHES "Elsewhere found: (TRUE|1)")
    set(${variable} TRUE PARENT_SCOPE)
  else()
    set(${variable} FALSE PARENT_SCOPE)
  endif()
endfunction()

found_with(outside -DCMAKE_PREFIX_PATH=${prefix})
if(outside)
  message(FATAL_ERROR "a package outside the target's roots was found")
endif()
found_with(as_root -DCMAKE_FIND_ROOT_PATH=${prefix} -DCMAKE_PREFIX_PATH=${prefix})
if(NOT as_root)
  message(FATAL_ERROR "a package below a root of the project's own was not found")
endif()
