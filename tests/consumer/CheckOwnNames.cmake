# Checks that a static library defines, for the linker, no name outside the namespace cfp but
# those of the class CMarkupSTL. Besides those it holds only what the compiler makes of the
# standard library for it: instances of its templates and its type information, which the
# linker merges with a host's own copies (weak symbols on Linux, sections linked once on
# Windows), the unwinder's references DW.ref.*, and in sanitizer builds AddressSanitizer's marks
# of the library's globals (__odr_asan.<name>). The names are read as the compiler mangles them,
# where a name begins with its namespaces and classes: _ZN3cfp... is in cfp, _ZSt... and
# _ZNSt... in std, whatever the result type of a function template.
# Usage: cmake -DNM=<nm> -DLIBRARY=<archive> -P CheckOwnNames.cmake
execute_process(COMMAND ${NM} --defined-only --extern-only ${LIBRARY}
  OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
# Lines of symbols read "<value> <type> <name>"; the other lines name the archive's members.
string(REGEX MATCHALL "[0-9a-f]+ [A-Za-z] [^\n]+" lines "${listing}")
# After _Z: vtable, typeinfo and its name, guard variable, thread-local wrappers, local entities;
# then a nested name with its qualifiers; then cfp, CMarkupSTL, std (St, or Sa for
# std::allocator and the like) or libstdc++'s __gnu_cxx. Besides, the standard library's inline
# placement new, which unoptimised builds keep.
set(kAllowed "^_Z(T[VISHW]|GV|Z)*(N[KVrRO]*)?(3cfp|10CMarkupSTL|S[tabsiod]|9__gnu_cxx)|^_Zn[wa][jm]Pv$")
set(strange "")
set(count 0)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^[0-9a-f]+ [A-Za-z] " "" name "${line}")
  math(EXPR count "${count} + 1")
  string(REGEX REPLACE "^__odr_asan\\." "" owner "${name}")
  # 32-bit Windows puts an underscore before every C++ name.
  string(REGEX REPLACE "^__Z" "_Z" owner "${owner}")
  if(owner MATCHES "${kAllowed}" OR owner MATCHES "^DW\\.ref\\.")
    continue()
  endif()
  list(APPEND strange "${owner}")
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "nm lists no symbol of ${LIBRARY}")
endif()
if(strange)
  list(REMOVE_DUPLICATES strange)
  # Readable names where c++filt is at hand.
  find_program(CXXFILT c++filt)
  if(CXXFILT)
    execute_process(COMMAND ${CXXFILT} ${strange} OUTPUT_VARIABLE strange)
  else()
    string(REPLACE ";" "\n" strange "${strange}")
  endif()
  message(FATAL_ERROR "${LIBRARY} defines names outside cfp and CMarkupSTL:\n${strange}")
endif()
message(STATUS "${LIBRARY}: ${count} symbols, all of cfp, CMarkupSTL or the standard library")
