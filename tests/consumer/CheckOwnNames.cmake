# Checks that a static library defines, for the linker, no name outside the namespace cfp but
# those of the class CMarkupSTL. Besides those it holds only what the compiler makes of the
# standard library for it: instances of its templates and its type information, which the
# linker merges with a host's own copies (weak symbols on Linux, sections linked once on
# Windows), and the unwinder's references DW.ref.*.
# Usage: cmake -DNM=<nm> -DLIBRARY=<archive> -P CheckOwnNames.cmake
execute_process(COMMAND ${NM} -C --defined-only --extern-only ${LIBRARY}
  OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
# Lines of symbols read "<value> <type> <name>"; the other lines name the archive's members.
string(REGEX MATCHALL "[0-9a-f]+ [A-Za-z] [^\n]+" lines "${listing}")
set(strange "")
set(count 0)
foreach(line IN LISTS lines)
  string(REGEX MATCH "^[0-9a-f]+ ([A-Za-z]) (.*)$" _ "${line}")
  set(type ${CMAKE_MATCH_1})
  set(name "${CMAKE_MATCH_2}")
  math(EXPR count "${count} + 1")
  # "vtable for X", "typeinfo for X", "guard variable for X" and the like belong to X.
  string(REGEX REPLACE "^[a-z -]+ for " "" owner "${name}")
  if(owner MATCHES "^(cfp::|CMarkupSTL::|CMarkupSTL$)")
    continue()
  endif()
  # A function template's name begins with its result type.
  if(owner MATCHES "^([^ (]+ )?(std::|DW\\.ref\\.)")
    continue()
  endif()
  list(APPEND strange "${type} ${name}")
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "nm lists no symbol of ${LIBRARY}")
endif()
if(strange)
  list(REMOVE_DUPLICATES strange)
  string(REPLACE ";" "\n  " strange "${strange}")
  message(FATAL_ERROR "${LIBRARY} defines names outside cfp and CMarkupSTL:\n  ${strange}")
endif()
message(STATUS "${LIBRARY}: ${count} symbols, all of cfp, CMarkupSTL or the standard library")
