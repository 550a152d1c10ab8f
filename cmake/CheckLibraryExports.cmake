# Checks what the built library exports and imports: CreatePlugin under its plain name and
# nothing else; on Windows, as imports, exactly the system's DLLs and the mingw runtime DLLs
# that ship beside it.
# Usage: cmake -DLIBRARY=<file> -DOBJDUMP=<objdump> -DNM=<nm> -DWINDOWS=<0|1>
#              -DRUNTIME_DLLS=<name,name,...> -P CheckLibraryExports.cmake
set(kSystemDlls KERNEL32.dll msvcrt.dll)

execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "objdump failed on ${LIBRARY}")
endif()

if(WINDOWS)
  # Lines of the name table read "\t[   0] CreatePlugin"; brackets would confuse CMake lists.
  string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n(.*)" table "${dump}")
  string(REGEX MATCHALL "\t\\[ *[0-9]+\\] [^\n]+" lines "${CMAKE_MATCH_1}")
  string(REGEX REPLACE "\t\\[ *[0-9]+\\] " "" exports "${lines}")

  string(REGEX MATCHALL "DLL Name: [^\n]+" lines "${dump}")
  string(REPLACE "DLL Name: " "" imports "${lines}")
  string(REPLACE "," ";" expected "${RUNTIME_DLLS}")
  list(APPEND expected ${kSystemDlls})
  list(SORT imports)
  list(SORT expected)
  if(NOT imports STREQUAL expected)
    message(FATAL_ERROR "imports: ${imports}\nexpected: ${expected}")
  endif()
  message(STATUS "imports: ${imports}")
else()
  execute_process(COMMAND ${NM} -D --defined-only --format=posix ${LIBRARY}
    OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "nm failed on ${LIBRARY}")
  endif()
  # "name type value size" per line; only the names count, whatever their type.
  string(REGEX MATCHALL "(^|\n)[^ \n]+" names "${symbols}")
  string(REPLACE "\n" "" exports "${names}")
endif()

if(NOT exports STREQUAL "CreatePlugin")
  message(FATAL_ERROR "exports: ${exports}\nexpected: CreatePlugin alone")
endif()
message(STATUS "${LIBRARY} exports CreatePlugin alone")
