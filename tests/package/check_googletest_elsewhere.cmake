# The tree's tests with GoogleTest installed as a CMake package somewhere of
# its own, and its sources out of reach: GoogleTest is built and installed
# into WORK_DIR with the build's toolchain, then the tree is configured against
# that package and one test program built.
#
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DGOOGLETEST_SOURCES=... -P check_googletest_elsewhere.cmake
cmake_minimum_required(VERSION 3.25)

set(source_dir ${CMAKE_CURRENT_LIST_DIR}/../..)
cmake_path(NORMAL_PATH source_dir)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_QUIET)
  if(NOT result EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "failed (${result}): ${command}")
  endif()
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/read_cache_entry.cmake)

read_cache_entry(${BUILD_DIR}/CMakeCache.txt CMAKE_TOOLCHAIN_FILE toolchain_file)
set(options -DCMAKE_TOOLCHAIN_FILE=${toolchain_file} -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF)

file(REMOVE_RECURSE ${WORK_DIR})
run(${CMAKE_COMMAND} -S ${GOOGLETEST_SOURCES}/.. -B ${WORK_DIR}/googletest-build ${options}
    -DBUILD_GMOCK=OFF -Dgtest_disable_pthreads=OFF -DCMAKE_INSTALL_PREFIX=${WORK_DIR}/googletest)
run(${CMAKE_COMMAND} --build ${WORK_DIR}/googletest-build -j 2)
run(${CMAKE_COMMAND} --install ${WORK_DIR}/googletest-build)

run(${CMAKE_COMMAND} -S ${source_dir} -B ${WORK_DIR}/tree ${options}
    -DGTest_DIR=${WORK_DIR}/googletest/lib/cmake/GTest
    -DTAVCODEPAGEPATCH_GOOGLETEST_SOURCES=${WORK_DIR}/no-sources-here
    -DTAVCODEPAGEPATCH_BUILD_TOOL=OFF -DTAVCODEPAGEPATCH_BUILD_BENCHMARKS=OFF)
read_cache_entry(${WORK_DIR}/tree/CMakeCache.txt GTest_DIR found)
if(NOT found STREQUAL "${WORK_DIR}/googletest/lib/cmake/GTest")
  message(FATAL_ERROR "GoogleTest was taken from ${found}, not the package installed")
endif()
run(${CMAKE_COMMAND} --build ${WORK_DIR}/tree --target path_parts_test -j 2)
