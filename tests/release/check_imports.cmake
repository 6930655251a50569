# Checks that a program imports only DLLs that Windows always takes from its
# system folder, its known DLLs: Windows looks for any other DLL in the
# program's own folder first, where someone could have planted one.
#
#   cmake -DOBJDUMP=... -DPROGRAM=... -P check_imports.cmake
cmake_minimum_required(VERSION 3.25)

# The names that the known-DLL list of every Windows from 7 to 11 holds
# (HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\KnownDLLs), and
# ntdll, which the system loads into every process before anything else.
set(known_dlls
  advapi32 clbcatq comdlg32 gdi32 imagehlp imm32 kernel32 msctf msvcrt normaliz nsi ole32
  oleaut32 psapi rpcrt4 sechost setupapi shell32 shlwapi user32 wldap32 ws2_32 ntdll)

execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE headers RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} cannot read ${PROGRAM}")
endif()
string(REGEX MATCHALL "DLL Name: [^\n]+" entries "${headers}")
set(imported "")
foreach(entry IN LISTS entries)
  string(REGEX REPLACE "^DLL Name: (.+)\\.[Dd][Ll][Ll]$" "\\1" dll "${entry}")
  string(TOLOWER "${dll}" dll)
  list(APPEND imported ${dll})
endforeach()
# A program without kernel32 among its imports means the list was misread.
if(NOT "kernel32" IN_LIST imported)
  message(FATAL_ERROR "no imports read from ${PROGRAM}:\n${entries}")
endif()

set(unknown ${imported})
list(REMOVE_ITEM unknown ${known_dlls})
if(unknown)
  list(JOIN unknown ", " unknown)
  message(FATAL_ERROR "${PROGRAM} imports DLLs that Windows may take from the program's "
                      "folder: ${unknown}")
endif()
list(JOIN imported ", " imported)
message(STATUS "imports known DLLs only: ${imported}")
