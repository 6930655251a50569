# Builds the consumer project (consumer/) against the library in one of the
# ways a CMake project takes it, and runs the consumer when told how:
#
#   cmake -DBUILD_DIR=... -DWORK_DIR=... [-DWAY=way] [-DRUN=emulator]
#         [-DPROGRAMS_TO_RUN=names] -P check_package.cmake
#
#   installed   (the default) BUILD_DIR installed into a fresh prefix, which
#               must hold the package and nothing else; found there
#   build-tree  found in BUILD_DIR itself, nothing installed
#   subfolder   the source tree taken in with add_subdirectory, which must bring
#               the library alone: no tool, tests, benchmarks, GoogleTest or
#               install rules
#
# The consumer is built with the build's own toolchain file and build type;
# both its programs are run, or those PROGRAMS_TO_RUN names.
# With -DPRESET=name, BUILD_DIR is first configured from the source tree with
# that configure preset and the library alone built there: how the tests of
# one width check the package of the other.
cmake_minimum_required(VERSION 3.25)

set(source_dir ${CMAKE_CURRENT_LIST_DIR}/../..)
cmake_path(NORMAL_PATH source_dir)
set(prefix ${WORK_DIR}/prefix)
set(consumer_build ${WORK_DIR}/consumer)
set(package_dir lib/cmake/WIN32API_Library)
if(NOT WAY)
  set(WAY installed)
endif()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "failed (${result}): ${command}")
  endif()
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/read_cache_entry.cmake)

# The prefix holds the public headers, the archive and the package files:
# nothing of the seam, the kits' internal headers, the tool or the tests.
function(check_installed_files build_type)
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
endfunction()

# Found where it was put, not in some other place.
function(check_found_in folder)
  read_cache_entry(${consumer_build}/CMakeCache.txt WIN32API_Library_DIR found_in)
  if(NOT found_in STREQUAL folder)
    message(FATAL_ERROR "the consumer found the package in '${found_in}', not in ${folder}")
  endif()
endfunction()

# The targets of the consumer's build, as CMake's file API tells them; the
# query is made before the build is configured.
function(ask_for_targets)
  file(WRITE ${consumer_build}/.cmake/api/v1/query/codemodel-v2 "")
endfunction()
function(check_targets)
  set(reply ${consumer_build}/.cmake/api/v1/reply)
  file(GLOB index ${reply}/index-*.json)
  file(READ "${index}" index)
  string(JSON codemodel_file GET "${index}" reply codemodel-v2 jsonFile)
  file(READ ${reply}/${codemodel_file} codemodel)
  string(JSON targets GET "${codemodel}" configurations 0 targets)
  string(JSON count LENGTH "${targets}")
  math(EXPR last "${count} - 1")
  set(names "")
  foreach(i RANGE ${last})
    string(JSON name GET "${targets}" ${i} name)
    list(APPEND names ${name})
  endforeach()
  list(SORT names)
  set(expected WIN32API_Library library_consumer smallest_example two_threads_example)
  if(NOT names STREQUAL expected)
    message(FATAL_ERROR "taken in as a subfolder, the tree brings more than the library: "
                        "${names}")
  endif()
  # Nor does it install anything into the project's install unless asked.
  file(READ ${consumer_build}/WIN32API_Library/cmake_install.cmake install_rules)
  if(install_rules MATCHES "WIN32API_LibraryTargets|libWIN32API_Library")
    message(FATAL_ERROR "taken in as a subfolder, the tree adds install rules of its own")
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

read_cache_entry(${BUILD_DIR}/CMakeCache.txt CMAKE_TOOLCHAIN_FILE toolchain_file)
read_cache_entry(${BUILD_DIR}/CMakeCache.txt CMAKE_BUILD_TYPE build_type)
set(consumer_options -DCMAKE_TOOLCHAIN_FILE=${toolchain_file} -DCMAKE_BUILD_TYPE=${build_type}
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF)

file(REMOVE_RECURSE ${prefix} ${consumer_build})
if(WAY STREQUAL "installed")
  run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
  check_installed_files("${build_type}")
  # The toolchain looks for packages only below the target's roots: the
  # prefix is made one.
  run(${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR}/consumer -B ${consumer_build}
      ${consumer_options} -DCMAKE_FIND_ROOT_PATH=${prefix} -DCMAKE_PREFIX_PATH=${prefix})
  check_found_in(${prefix}/${package_dir})
elseif(WAY STREQUAL "build-tree")
  run(${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR}/consumer -B ${consumer_build}
      ${consumer_options} -DCMAKE_FIND_ROOT_PATH=${BUILD_DIR} -DCMAKE_PREFIX_PATH=${BUILD_DIR})
  check_found_in(${BUILD_DIR})
elseif(WAY STREQUAL "subfolder")
  # With GoogleTest out of reach: the library alone must not look for it.
  ask_for_targets()
  run(${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR}/consumer -B ${consumer_build}
      ${consumer_options} -DWIN32API_LIBRARY_SOURCE_DIR=${source_dir}
      -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON)
  check_targets()
else()
  message(FATAL_ERROR "no such way to take the library: ${WAY}")
endif()
run(${CMAKE_COMMAND} --build ${consumer_build} -j 2)

if(RUN)
  if(NOT PROGRAMS_TO_RUN)
    set(PROGRAMS_TO_RUN library_consumer smallest_example two_threads_example)
  endif()
  foreach(program IN LISTS PROGRAMS_TO_RUN)
    run(${RUN} ${consumer_build}/${program}.exe)
  endforeach()
endif()
