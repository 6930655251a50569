# Makes the package for users, TavCodePagePatch-<version>.zip in OUT_DIR:
# the program, readme.txt (Japanese), LICENSE.txt and CHANGELOG.txt (the
# repository's LICENSE and CHANGELOG.md) and sha256.txt (the program's
# SHA-256).
#
#   cmake -DPROGRAM=... -DREADME=readme.txt.in -DVERSION=... -DOUT_DIR=... -P make_package.cmake
#
# The texts are written for Notepad on every Windows the tool runs on: UTF-8
# with a byte order mark, which Notepad before Windows 10 needs to read UTF-8
# as such, and CRLF line ends, without which it shows one long line. UTF-8,
# not Shift_JIS, since users with a Korean system read them too.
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

# write_for_notepad(text file): `text` into `file` as Notepad reads it.
function(write_for_notepad text file)
  string(REPLACE "\n" "\r\n" text "${text}")
  string(ASCII 239 187 191 byte_order_mark)
  file(WRITE ${file} "${byte_order_mark}${text}")
endfunction()

file(READ ${README} readme)
string(CONFIGURE "${readme}" readme @ONLY)
write_for_notepad("${readme}" ${staging}/readme.txt)
set(source_dir ${CMAKE_CURRENT_LIST_DIR}/..)
file(READ ${source_dir}/LICENSE licence)
write_for_notepad("${licence}" ${staging}/LICENSE.txt)
file(READ ${source_dir}/CHANGELOG.md changes)
write_for_notepad("${changes}" ${staging}/CHANGELOG.txt)

# The form sha256sum writes and checks.
file(SHA256 ${staging}/TavCodePagePatch.exe sha256)
file(WRITE ${staging}/sha256.txt "${sha256}  TavCodePagePatch.exe\r\n")

execute_process(
  COMMAND ${CMAKE_COMMAND} -E tar cf ${zip} --format=zip --
          TavCodePagePatch.exe readme.txt LICENSE.txt CHANGELOG.txt sha256.txt
  WORKING_DIRECTORY ${staging} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "could not make ${zip}")
endif()
file(REMOVE_RECURSE ${staging})
message(STATUS "made ${zip}")
