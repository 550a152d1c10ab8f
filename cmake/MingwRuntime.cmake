# The mingw runtime DLLs that every program and library of the Windows build links against:
# libgcc (the unwinder), libstdc++ and winpthread, shared so that the plug-in and a host built
# by the same toolchain have one runtime, and an exception crosses from one to the other. The
# compiler tells where they are; they are copied into the build's bin folder, beside the
# plug-in and the programs that run there. CFP_RUNTIME_DLLS lists their paths and
# CFP_RUNTIME_DLL_NAMES their file names (both empty on Linux).
set(CFP_RUNTIME_DLLS "")
set(CFP_RUNTIME_DLL_NAMES "")
if(WIN32)
  foreach(name libgcc_s_dw2-1.dll libstdc++-6.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${name}
      OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    get_filename_component(path "${path}" REALPATH)
    if(NOT EXISTS "${path}")
      message(FATAL_ERROR "the compiler knows no ${name}")
    endif()
    list(APPEND CFP_RUNTIME_DLLS ${path})
    list(APPEND CFP_RUNTIME_DLL_NAMES ${name})
  endforeach()
  file(COPY ${CFP_RUNTIME_DLLS} DESTINATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
endif()
