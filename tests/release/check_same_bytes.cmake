# Checks that the release is the same bytes wherever it is built: copies the
# source tree to a folder of another name and length, builds the tool there
# with the same configure preset, and compares the program with the one built
# in the tree.
#
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -DPRESET=... -DPROGRAM=... -P check_same_bytes.cmake
cmake_minimum_required(VERSION 3.25)

set(copy ${WORK_DIR}/the-same-source-in-another-folder)
set(build ${WORK_DIR}/its-build)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${copy})
# The sources alone: no build folders, no version control.
file(GLOB entries LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
list(REMOVE_ITEM entries build .git)
foreach(entry IN LISTS entries)
  file(COPY ${SOURCE_DIR}/${entry} DESTINATION ${copy})
endforeach()

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${copy} OUTPUT_QUIET RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "failed (${result}): ${command}")
  endif()
endfunction()
run(${CMAKE_COMMAND} --preset ${PRESET} -B ${build})
run(${CMAKE_COMMAND} --build ${build} --target TavCodePagePatch -j 2)

set(other ${build}/app/TavCodePagePatch.exe)
file(SHA256 ${PROGRAM} expected)
file(SHA256 ${other} actual)
if(NOT actual STREQUAL expected)
  # Where they differ, for whoever looks into it: offset, then the two bytes in octal.
  execute_process(COMMAND cmp -l ${PROGRAM} ${other} OUTPUT_VARIABLE differences)
  string(SUBSTRING "${differences}" 0 2000 differences)
  message(FATAL_ERROR "the release differs when built in ${build}:\n"
                      "  ${PROGRAM}: ${expected}\n  ${other}: ${actual}\n${differences}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
message(STATUS "the same bytes from ${copy}: ${actual}")
