# Checks what the library as a subproject leaves of the host's build: installing the host's
# build installs the host alone, and no compile command of the library's sources turns warnings
# into errors.
# Usage: cmake -DBUILD_DIR=<host build> -DPREFIX=<folder> -DHOST=<installed host, relative>
#              -DLIBRARY_SOURCE=<library source tree> -P CheckQuietSubproject.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install ${BUILD_DIR} failed")
endif()
file(GLOB_RECURSE installed RELATIVE ${PREFIX} ${PREFIX}/*)
if(NOT installed STREQUAL HOST)
  message(FATAL_ERROR "the host's install holds: ${installed}\nexpected: ${HOST}")
endif()

file(READ ${BUILD_DIR}/compile_commands.json commands)
string(JSON count LENGTH "${commands}")
math(EXPR last "${count} - 1")
set(library_commands 0)
foreach(i RANGE ${last})
  string(JSON file GET "${commands}" ${i} file)
  string(JSON command GET "${commands}" ${i} command)
  string(FIND "${file}" "${LIBRARY_SOURCE}/src/" at)
  if(at EQUAL 0)
    math(EXPR library_commands "${library_commands} + 1")
    if(command MATCHES "-Werror")
      message(FATAL_ERROR "the library's source ${file} is compiled with -Werror:\n${command}")
    endif()
  endif()
endforeach()
if(library_commands EQUAL 0)
  message(FATAL_ERROR "no compile command of the library's sources in ${BUILD_DIR}")
endif()
message(STATUS "the host's install holds ${HOST} alone; ${library_commands} library sources without -Werror")
