# Makes the package for users, TavCodePagePatch-<version>.zip in OUT_DIR:
# the program, readme.txt (Japanese) and sha256.txt (the program's SHA-256).
#
#   cmake -DPROGRAM=... -DREADME=readme.txt.in -DVERSION=... -DOUT_DIR=... -P make_package.cmake
#
# The readme is written for Notepad on every Windows the tool runs on: UTF-8
# with a byte order mark, which Notepad before Windows 10 needs to read UTF-8
# as such, and CRLF line ends, without which it shows one long line. UTF-8,
# not Shift_JIS, since users with a Korean system read it too.
cmake_minimum_required(VERSION 3.25)

foreach(argument PROGRAM README VERSION OUT_DIR)
  if(NOT DEFINED ${argument})
    message(FATAL_ERROR "make_package.cmake needs -D${argument}=...")
  endif()
endforeach()

set(name TavCodePagePatch-${VERSION})
set(staging ${OUT_DIR}/${name})
set(zip ${OUT_DIR}/${name}.zip)
file(REMOVE_RECURSE ${staging} ${zip})
file(MAKE_DIRECTORY ${staging})

file(COPY_FILE ${PROGRAM} ${staging}/TavCodePagePatch.exe)

file(READ ${README} readme)
string(CONFIGURE "${readme}" readme @ONLY)
string(REPLACE "\n" "\r\n" readme "${readme}")
string(ASCII 239 187 191 byte_order_mark)
file(WRITE ${staging}/readme.txt "${byte_order_mark}${readme}")

# The form sha256sum writes and checks.
file(SHA256 ${staging}/TavCodePagePatch.exe sha256)
file(WRITE ${staging}/sha256.txt "${sha256}  TavCodePagePatch.exe\r\n")

execute_process(
  COMMAND ${CMAKE_COMMAND} -E tar cf ${zip} --format=zip -- TavCodePagePatch.exe readme.txt sha256.txt
  WORKING_DIRECTORY ${staging} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "could not make ${zip}")
endif()
file(REMOVE_RECURSE ${staging})
message(STATUS "made ${zip}")
