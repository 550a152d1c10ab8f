# Checks what the built library exports and imports: CreatePlugin under its plain name, nothing
# but it and the document class, and on Windows no mingw runtime DLL among the imports.
# Usage: cmake -DLIBRARY=<file> -DOBJDUMP=<objdump> -DWINDOWS=<bool> -P CheckLibraryExports.cmake
execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "objdump failed on ${LIBRARY}")
endif()

if(WINDOWS)
  # Lines of the name table read "\t[   0] CreatePlugin"; brackets would confuse CMake lists.
  string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n(.*)" table "${dump}")
  string(REGEX MATCHALL "\t\\[ *[0-9]+\\] [^\n]+" lines "${CMAKE_MATCH_1}")
  string(REGEX REPLACE "\t\\[ *[0-9]+\\] " " T " exports "${lines}")
  string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
  foreach(import IN LISTS imports)
    if(import MATCHES "(libgcc|libstdc|libwinpthread)")
      message(FATAL_ERROR "the DLL needs a mingw runtime DLL: ${import}")
    endif()
  endforeach()
  message(STATUS "imports: ${imports}")
else()
  # Weak symbols (W, V) are the standard library's template instances, which every library that
  # uses them shows; the strong ones are ours.
  execute_process(COMMAND nm -D --defined-only ${LIBRARY} OUTPUT_VARIABLE symbols)
  string(REGEX MATCHALL " T [^\n]+" exports "${symbols}")
endif()

set(found_create FALSE)
foreach(entry IN LISTS exports)
  string(REGEX REPLACE "^ T " "" name "${entry}")
  if(name STREQUAL "CreatePlugin")
    set(found_create TRUE)
  elseif(NOT name MATCHES "^_ZN(K)?10CMarkupSTL")
    message(FATAL_ERROR "unexpected export: ${name}")
  endif()
endforeach()
if(NOT found_create)
  message(FATAL_ERROR "CreatePlugin is not exported under its plain name")
endif()
message(STATUS "CreatePlugin exported; ${LIBRARY} checked")
