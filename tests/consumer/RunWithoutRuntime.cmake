# Runs a copy of a host alone in a folder, without the runtime DLLs, and checks that it fails
# and that the loader's message names the first of them that it looked for.
# Usage: cmake -DHOST=<exe> -DFOLDER=<folder> -DEMULATOR=<wine> -DMISSING=<name,name,...>
#              -P RunWithoutRuntime.cmake
file(REMOVE_RECURSE ${FOLDER})
file(COPY ${HOST} DESTINATION ${FOLDER})
get_filename_component(name ${HOST} NAME)
execute_process(COMMAND ${EMULATOR} ${FOLDER}/${name}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0)
  message(FATAL_ERROR "the host ran without its runtime DLLs")
endif()
string(REPLACE "," ";" missing "${MISSING}")
set(named "")
foreach(dll IN LISTS missing)
  string(FIND "${err}" "${dll}" at)
  if(NOT at EQUAL -1)
    list(APPEND named ${dll})
  endif()
endforeach()
if(NOT named OR NOT err MATCHES "err:module")
  message(FATAL_ERROR "exit ${rc}, and no loader message names a runtime DLL:\n${err}")
endif()
message(STATUS "exit ${rc}; the loader names ${named}")
