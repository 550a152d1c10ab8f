# Checks what the built library exports and imports: CreatePlugin under its plain name and
# nothing else; on Windows, as the DLLs it needs at load time (its imports and theirs, followed
# through the DLLs beside it), exactly the system's DLLs and the mingw runtime DLLs that ship
# beside it.
# Usage: cmake -DLIBRARY=<file> -DOBJDUMP=<objdump> -DNM=<nm> -DWINDOWS=<0|1>
#              -DRUNTIME_DLLS=<name,name,...> -P CheckLibraryExports.cmake
cmake_minimum_required(VERSION 3.20)
set(kSystemDlls ADVAPI32.dll KERNEL32.dll msvcrt.dll)

function(objdump_headers file out)
  execute_process(COMMAND ${OBJDUMP} -p ${file} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "objdump failed on ${file}")
  endif()
  set(${out} "${dump}" PARENT_SCOPE)
endfunction()

# The names of the DLLs that a PE file imports.
function(read_imports file out)
  objdump_headers(${file} dump)
  string(REGEX MATCHALL "DLL Name: [^\n]+" lines "${dump}")
  string(REPLACE "DLL Name: " "" imports "${lines}")
  set(${out} ${imports} PARENT_SCOPE)
endfunction()

if(WINDOWS)
  # Lines of the name table read "\t[   0] CreatePlugin"; brackets would confuse CMake lists.
  objdump_headers(${LIBRARY} dump)
  string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n(.*)" table "${dump}")
  string(REGEX MATCHALL "\t\\[ *[0-9]+\\] [^\n]+" lines "${CMAKE_MATCH_1}")
  string(REGEX REPLACE "\t\\[ *[0-9]+\\] " "" exports "${lines}")

  read_imports(${LIBRARY} direct)
  get_filename_component(folder ${LIBRARY} DIRECTORY)
  set(needed "")
  set(pending ${direct})
  while(pending)
    list(POP_FRONT pending name)
    if(name IN_LIST needed)
      continue()
    endif()
    list(APPEND needed ${name})
    if(NOT name IN_LIST kSystemDlls)
      if(NOT EXISTS ${folder}/${name})
        message(FATAL_ERROR "${name} is needed but not beside ${LIBRARY}")
      endif()
      read_imports(${folder}/${name} more)
      list(APPEND pending ${more})
    endif()
  endwhile()
  string(REPLACE "," ";" expected "${RUNTIME_DLLS}")
  list(APPEND expected ${kSystemDlls})
  list(SORT needed)
  list(SORT expected)
  if(NOT needed STREQUAL expected)
    message(FATAL_ERROR "needed DLLs: ${needed}\nexpected: ${expected}")
  endif()
  message(STATUS "imports: ${direct}; needed at load time: ${needed}")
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
