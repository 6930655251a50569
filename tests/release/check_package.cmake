# Makes the release's zip into a scratch folder and checks what users get:
# exactly the program, readme.txt, LICENSE.txt, CHANGELOG.txt and sha256.txt;
# the program the same bytes as the release, its SHA-256 right; the texts
# UTF-8 with a byte order mark and CRLF line ends, the licence and the
# changelog the repository's; the readme naming the version, the backup, every
# message the tool shows (read from its source), where Windows shows the
# signature, and the licence and changelog beside it.
#
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -DPROGRAM=... -DVERSION=... -P check_package.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${WORK_DIR})
execute_process(
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=${PROGRAM} -DREADME=${SOURCE_DIR}/release/readme.txt.in
          -DVERSION=${VERSION} -DOUT_DIR=${WORK_DIR} -P ${SOURCE_DIR}/release/make_package.cmake
  OUTPUT_QUIET RESULT_VARIABLE result)
set(zip ${WORK_DIR}/TavCodePagePatch-${VERSION}.zip)
if(NOT result EQUAL 0 OR NOT EXISTS ${zip})
  message(FATAL_ERROR "no ${zip}")
endif()

set(unpacked ${WORK_DIR}/unpacked)
file(MAKE_DIRECTORY ${unpacked})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${zip} WORKING_DIRECTORY ${unpacked}
                RESULT_VARIABLE result)
file(GLOB_RECURSE files LIST_DIRECTORIES true RELATIVE ${unpacked} ${unpacked}/*)
list(SORT files)
if(NOT result EQUAL 0 OR
   NOT files STREQUAL "CHANGELOG.txt;LICENSE.txt;TavCodePagePatch.exe;readme.txt;sha256.txt")
  message(FATAL_ERROR "the zip holds: ${files}")
endif()

set(failures "")

file(SHA256 ${PROGRAM} release_sha256)
file(SHA256 ${unpacked}/TavCodePagePatch.exe packed_sha256)
if(NOT packed_sha256 STREQUAL release_sha256)
  string(APPEND failures "  the program in the zip is not the release\n")
endif()
file(READ ${unpacked}/sha256.txt sha256_line)  # read as text: without the carriage return
if(NOT sha256_line STREQUAL "${release_sha256}  TavCodePagePatch.exe\n")
  string(APPEND failures "  sha256.txt reads: ${sha256_line}\n")
endif()

# The bytes of a text as " xx" each, since file(READ) as text drops carriage
# returns: a UTF-8 byte order mark first, and CRLF line ends only.
function(check_for_notepad text)
  file(READ ${unpacked}/${text} hex HEX)
  string(REGEX REPLACE "(..)" " \\1" bytes "${hex}")
  string(FIND "${bytes}" " ef bb bf" byte_order_mark)
  if(NOT byte_order_mark EQUAL 0)
    string(APPEND failures "  ${text} starts without a UTF-8 byte order mark\n")
  endif()
  string(REPLACE " 0d 0a" "" without_crlf "${bytes}")
  string(FIND "${without_crlf}" " 0a" bare_lf)
  string(FIND "${without_crlf}" " 0d" bare_cr)
  if(NOT bare_lf EQUAL -1 OR NOT bare_cr EQUAL -1)
    string(APPEND failures "  ${text} has line ends other than CRLF\n")
  endif()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()
foreach(text readme.txt LICENSE.txt CHANGELOG.txt)
  check_for_notepad(${text})
endforeach()
# The licence and the changelog as the repository has them, line for line.
foreach(pair "LICENSE.txt;LICENSE" "CHANGELOG.txt;CHANGELOG.md")
  list(GET pair 0 packed)
  list(GET pair 1 source)
  file(READ ${unpacked}/${packed} packed_text)
  string(REPLACE "\r" "" packed_text "${packed_text}")
  file(READ ${SOURCE_DIR}/${source} source_text)
  string(ASCII 239 187 191 byte_order_mark)
  if(NOT packed_text STREQUAL "${byte_order_mark}${source_text}")
    string(APPEND failures "  ${packed} is not the repository's ${source}\n")
  endif()
endforeach()
file(READ ${unpacked}/readme.txt readme)

# Every message the tool shows, from its own source.
file(STRINGS ${SOURCE_DIR}/app/patch_code_page.cpp declarations ENCODING UTF-8
     REGEX "^constexpr char16_t k[A-Za-z]+\\[\\] = u\"[^\"]+\";$")
set(messages "")
foreach(declaration IN LISTS declarations)
  string(REGEX REPLACE "^.* = u\"([^\"]+)\";$" "\\1" message "${declaration}")
  list(APPEND messages "${message}")
endforeach()
list(LENGTH messages count)
if(count LESS 6)
  message(FATAL_ERROR "found ${count} messages in app/patch_code_page.cpp: ${messages}")
endif()
# And where Windows shows the signature and its publisher.
foreach(needed IN LISTS messages ITEMS "TavCodePagePatch ${VERSION}" "Tav.exe.OLD" "Tav.exe.tmp"
                                       "Tav.exe.OLD.tmp" "「デジタル署名」タブ" "確認済みの発行元"
                                       "LICENSE.txt" "CHANGELOG.txt" "MIT")
  string(FIND "${readme}" "${needed}" at)
  if(at EQUAL -1)
    string(APPEND failures "  readme.txt does not name \"${needed}\"\n")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "the package ${zip}:\n${failures}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
message(STATUS "the package holds the release, its SHA-256, the licence, the changelog and a "
               "readme naming ${count} messages")
