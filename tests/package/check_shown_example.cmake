# A document shows an example program exactly as it stands in consumer/,
# where the package tests build and run it: the file's lines, indented by four
# spaces as a block of code.
#
#   cmake -DDOCUMENT=... -DPROGRAM=... -P check_shown_example.cmake
cmake_minimum_required(VERSION 3.25)
file(READ ${PROGRAM} program)
string(STRIP "${program}" program)
string(REGEX REPLACE "\n([^\n])" "\n    \\1" block "${program}")
set(block "    ${block}")
file(READ ${DOCUMENT} document)
string(FIND "${document}" "${block}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${DOCUMENT} does not show ${PROGRAM} as it stands")
endif()
