# README's "Use from your program" shows the example program exactly as it
# stands in consumer/readme_example.cpp, which the package tests build and run:
# the file's lines, indented by four spaces as a block of code.
#
#   cmake -DREADME=... -DPROGRAM=... -P check_readme_example.cmake
cmake_minimum_required(VERSION 3.25)
file(READ ${PROGRAM} program)
string(STRIP "${program}" program)
string(REGEX REPLACE "\n([^\n])" "\n    \\1" block "${program}")
set(block "    ${block}")
file(READ ${README} readme)
string(FIND "${readme}" "${block}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "README does not show ${PROGRAM} as it stands")
endif()
