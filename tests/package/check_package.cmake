# Installs the library into a fresh prefix, checks that the prefix holds the
# package and nothing else, builds the consumer project against it, and runs
# the consumer when told how.
#
#   cmake -DBUILD_DIR=... -DWORK_DIR=... [-DRUN=emulator] -P check_package.cmake
#
# The consumer is built with the build's own toolchain file and build type.
# With -DPRESET=name, BUILD_DIR is first configured from the source tree with
# that configure preset and the library alone built there: how the tests of
# one width check the package of the other.
cmake_minimum_required(VERSION 3.25)

set(source_dir ${CMAKE_CURRENT_LIST_DIR}/../..)
cmake_path(NORMAL_PATH source_dir)
set(prefix ${WORK_DIR}/prefix)
set(consumer_build ${WORK_DIR}/consumer)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "failed (${result}): ${command}")
  endif()
endfunction()

if(PRESET)
  execute_process(COMMAND ${CMAKE_COMMAND} --preset ${PRESET} -B ${BUILD_DIR}
                  WORKING_DIRECTORY ${source_dir} OUTPUT_QUIET RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the ${PRESET} preset does not configure in ${BUILD_DIR}")
  endif()
  run(${CMAKE_COMMAND} --build ${BUILD_DIR} --target WIN32API_Library -j 2)
endif()

function(read_cache_entry name variable)
  file(STRINGS ${BUILD_DIR}/CMakeCache.txt entry REGEX "^${name}:[A-Z]+=")
  string(REGEX REPLACE "^[^=]*=" "" value "${entry}")
  set(${variable} "${value}" PARENT_SCOPE)
endfunction()
read_cache_entry(CMAKE_TOOLCHAIN_FILE toolchain_file)
read_cache_entry(CMAKE_BUILD_TYPE build_type)

file(REMOVE_RECURSE ${prefix} ${consumer_build})
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

# The prefix holds the public headers, the archive and the package files:
# nothing of the seam, the kits' internal headers, the tool or the tests.
set(package_dir lib/cmake/WIN32API_Library)
file(GLOB_RECURSE public_headers RELATIVE ${source_dir} ${source_dir}/include/*)
set(expected ${public_headers} lib/libWIN32API_Library.a
    ${package_dir}/WIN32API_LibraryConfig.cmake
    ${package_dir}/WIN32API_LibraryConfigVersion.cmake
    ${package_dir}/WIN32API_LibraryTargets.cmake)
string(TOLOWER "${build_type}" config)
list(APPEND expected ${package_dir}/WIN32API_LibraryTargets-${config}.cmake)
file(GLOB_RECURSE installed RELATIVE ${prefix} ${prefix}/*)
list(SORT expected)
list(SORT installed)
if(NOT installed STREQUAL expected)
  set(extra ${installed})
  list(REMOVE_ITEM extra ${expected})
  set(missing ${expected})
  list(REMOVE_ITEM missing ${installed})
  message(FATAL_ERROR "the installed files differ from the package's\n"
                      "  not expected: ${extra}\n  missing: ${missing}")
endif()

run(${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR}/consumer -B ${consumer_build}
    -DCMAKE_TOOLCHAIN_FILE=${toolchain_file} -DCMAKE_BUILD_TYPE=${build_type}
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF)
# Found in the fresh prefix, not in some other place.
file(STRINGS ${consumer_build}/CMakeCache.txt found_in REGEX "^WIN32API_Library_DIR:")
if(NOT found_in MATCHES "=${prefix}/${package_dir}$")
  message(FATAL_ERROR "the consumer found the package elsewhere: ${found_in}")
endif()
run(${CMAKE_COMMAND} --build ${consumer_build})

if(RUN)
  run(${RUN} ${consumer_build}/library_consumer.exe)
endif()
