# Renders the manual page as man does and fails on any warning, or when it misses a command
# or an exit code that cfghost's help lists.
# Usage: cmake -DMANUAL=<page> -DCFGHOST=<cfghost> -P CheckManual.cmake
cmake_minimum_required(VERSION 3.20)
execute_process(COMMAND ${CMAKE_COMMAND} -E env MANWIDTH=80 man --warnings -l ${MANUAL}
  RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE warnings)
if(NOT rc EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "man -l ${MANUAL} exits ${rc}:\n${warnings}")
endif()
execute_process(COMMAND ${CFGHOST} --help OUTPUT_VARIABLE help RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cfghost --help exits ${rc}")
endif()
string(REGEX MATCHALL "\n  cfghost [a-z]+" commands "${help}")
string(REGEX MATCHALL "\n  [0-9]  [^\n]+" codes "${help}")
# Each command heads an entry of its own.
foreach(entry IN LISTS commands)
  string(REGEX REPLACE "^\n  cfghost " "" name "${entry}")
  if(NOT text MATCHES "\n       ${name}[ \n]")
    message(FATAL_ERROR "the manual page has no entry for the command ${name}")
  endif()
endforeach()
# Each exit code with the help's words; the page breaks lines where it likes.
string(REGEX REPLACE "[ \n]+" " " flat "${text}")
string(TOLOWER "${flat}" flat)
foreach(entry IN LISTS codes)
  string(REGEX REPLACE "^\n  ([0-9])  (.*)$" "\\1 \\2" code "${entry}")
  string(TOLOWER "${code}" code)
  string(FIND "${flat}" "${code}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the manual page does not have the exit code: ${code}")
  endif()
endforeach()
