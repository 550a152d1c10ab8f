# Makes the Windows zip with cpack and checks it: exactly the expected entries, no debug
# information in its DLLs and programs, the packaged DLL finds every DLL it needs beside it in
# the zip (CheckLibraryExports.cmake on the unpacked tree), and the packaged cfghost runs on the
# packaged plug-in.
# Usage: cmake -DCPACK=<cpack> -DBUILD_DIR=<build> -DOBJDUMP=<objdump> -DNAME=<package name>
#              -DRUNTIME_DLLS=<name,name,...> -DEMULATOR=<wine> -P CheckPackageZip.cmake
cmake_minimum_required(VERSION 3.20)
set(expected
  bin/ConfigFilePlugin.dll
  bin/cfghost.exe
  bin/libgcc_s_dw2-1.dll
  bin/libstdc++-6.dll
  bin/libwinpthread-1.dll
  include/ConfigFilePlugin/IBaseInterface.h
  include/ConfigFilePlugin/IBasePlugin.h
  include/ConfigFilePlugin/IConfigFileService.h
  include/ConfigFilePlugin/IDestroyEvent.h
  include/ConfigFilePlugin/ILogService.h
  include/ConfigFilePlugin/IPluginHost.h
  include/ConfigFilePlugin/MarkupSTL.h
  include/ConfigFilePlugin/WideChar.h
  lib/cmake/ConfigFilePlugin/ConfigFilePluginConfig.cmake
  lib/cmake/ConfigFilePlugin/ConfigFilePluginConfigVersion.cmake
  lib/cmake/ConfigFilePlugin/ConfigFilePluginRuntime.cmake
  lib/cmake/ConfigFilePlugin/ConfigFilePluginTargets-relwithdebinfo.cmake
  lib/cmake/ConfigFilePlugin/ConfigFilePluginTargets.cmake
  lib/cmake/ConfigFilePlugin/mingw-w64-i686.cmake
  lib/libConfigFilePlugin.dll.a
  lib/libConfigFilePluginMarkup.a
  lib/pkgconfig/ConfigFilePlugin.pc
  share/doc/ConfigFilePlugin/README.md
  share/doc/ConfigFilePlugin/docs/bench.png
  share/doc/ConfigFilePlugin/docs/hosting.md
  share/doc/ConfigFilePlugin/docs/settings-files.md)

set(out ${BUILD_DIR}/package)
file(REMOVE_RECURSE ${out})
execute_process(COMMAND ${CPACK} -G ZIP -B ${out} WORKING_DIRECTORY ${BUILD_DIR}
  RESULT_VARIABLE rc OUTPUT_QUIET)
set(zip ${out}/${NAME}.zip)
if(NOT rc EQUAL 0 OR NOT EXISTS ${zip})
  message(FATAL_ERROR "cpack made no ${zip}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${zip} OUTPUT_VARIABLE listing)
string(REGEX MATCHALL "[^\n]+" entries "${listing}")
list(FILTER entries EXCLUDE REGEX "/$")
list(TRANSFORM expected PREPEND ${NAME}/)
list(SORT entries)
list(SORT expected)
if(NOT entries STREQUAL expected)
  string(REPLACE ";" "\n  " entries "${entries}")
  message(FATAL_ERROR "the zip holds:\n  ${entries}")
endif()

set(unpacked ${out}/unpacked)
file(MAKE_DIRECTORY ${unpacked})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${zip} WORKING_DIRECTORY ${unpacked})
set(size 0)
foreach(entry IN LISTS entries)
  if(entry MATCHES "\\.(dll|exe)$")
    execute_process(COMMAND ${OBJDUMP} -h ${unpacked}/${entry} OUTPUT_VARIABLE sections)
    if(sections MATCHES "\\.debug_")
      message(FATAL_ERROR "${entry} in the zip keeps its debug information")
    endif()
    file(SIZE ${unpacked}/${entry} bytes)
    math(EXPR size "${size} + ${bytes}")
  endif()
endforeach()
message(STATUS "DLLs and programs in the zip: ${size} bytes, stripped")
execute_process(COMMAND ${CMAKE_COMMAND}
  -DLIBRARY=${unpacked}/${NAME}/bin/ConfigFilePlugin.dll -DOBJDUMP=${OBJDUMP} -DWINDOWS=1
  -DRUNTIME_DLLS=${RUNTIME_DLLS} -P ${CMAKE_CURRENT_LIST_DIR}/CheckLibraryExports.cmake
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the packaged DLL does not find what it needs beside it")
endif()
execute_process(COMMAND ${EMULATOR} ${unpacked}/${NAME}/bin/cfghost.exe path --system
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "SysSetting\\.xml\r?\n$")
  message(FATAL_ERROR "the packaged cfghost failed (exit ${rc}):\n${out}${err}")
endif()
message(STATUS "${zip}: ${NAME}/ with the expected entries")
