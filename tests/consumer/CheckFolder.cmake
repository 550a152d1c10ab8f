# Checks that a host's folder holds exactly the named files besides the settings files that the
# plug-in makes there when the host runs (SysSetting.xml, its lock file, userdata/).
# Usage: cmake -DFOLDER=<folder> -DEXPECTED=<name,name,...> -P CheckFolder.cmake
file(GLOB entries RELATIVE ${FOLDER} ${FOLDER}/*)
list(FILTER entries EXCLUDE REGEX "^(SysSetting\\.xml(\\.lock)?|userdata)$")
string(REPLACE "," ";" expected "${EXPECTED}")
list(SORT entries)
list(SORT expected)
if(NOT entries STREQUAL expected)
  message(FATAL_ERROR "${FOLDER} holds: ${entries}\nexpected: ${expected}")
endif()
message(STATUS "${FOLDER} holds ${entries}")
