# Checks the DLL's version resource: file and product version major.minor.0.0 of the plug-in's
# version (major in the high byte, minor in the low one), product name ConfigFilePlugin.
# Usage: cmake -DLIBRARY=<dll> -DWINDRES=<windres> -DPLUGIN_VERSION=<number>
#              -P CheckVersionResource.cmake
execute_process(COMMAND ${WINDRES} -i ${LIBRARY} -O rc OUTPUT_VARIABLE rc_text RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "windres cannot read the resources of ${LIBRARY}")
endif()
math(EXPR major "${PLUGIN_VERSION} >> 8")
math(EXPR minor "${PLUGIN_VERSION} & 255")
set(expected
  " FILEVERSION ${major}, ${minor}, 0, 0\n"
  " PRODUCTVERSION ${major}, ${minor}, 0, 0\n"
  "VALUE \"FileVersion\", \"${major}.${minor}.0.0\"\n"
  "VALUE \"ProductName\", \"ConfigFilePlugin\"\n"
  "VALUE \"ProductVersion\", \"${major}.${minor}.0.0\"\n")
foreach(line IN LISTS expected)
  string(FIND "${rc_text}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the version resource lacks: ${line}\n${rc_text}")
  endif()
endforeach()
message(STATUS "${LIBRARY}: version ${major}.${minor}.0.0, product ConfigFilePlugin")
