# Cross-compiles for 32-bit Windows with Debian's mingw-w64 (the -posix variant, which has
# std::thread and std::mutex) and runs the results under wine. Programs and DLLs link libgcc,
# libstdc++ and winpthread as the toolchain's runtime DLLs (its default), so that the plug-in
# and a host built by this toolchain share one unwinder and one C++ runtime.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)

# Libraries and headers come from the mingw tree only. Packages are looked up there first and
# then outside it, so that a prefix given in CMAKE_PREFIX_PATH, such as one this build
# installed into, is found.
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

set(CMAKE_CROSSCOMPILING_EMULATOR wine)
