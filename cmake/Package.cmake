# What the project installs, as a CMake package, a pkg-config file and, on Windows, a zip:
#   bin/      the plug-in DLL with the runtime DLLs it needs (Windows), cfghost (on Linux a
#             link to libexec/cfghost/cfghost: the library prepares its settings files beside
#             its executable, and they belong in a folder of cfghost's own, not in bin/)
#   lib/      the plug-in module (Linux), the document class's library ConfigFilePluginMarkup,
#             cmake/ConfigFilePlugin/ (the package, with the toolchain file on Windows),
#             pkgconfig/ConfigFilePlugin.pc
#   include/ConfigFilePlugin/  the interfaces and MarkupSTL.h
#   share/doc/ConfigFilePlugin/  the README, with the host's documentation in docs/ as in the
#             source tree, so that the README's links work where it is installed
#   share/man/man1/cfghost.1, share/bash-completion/completions/cfghost  (Linux)
include(CMakePackageConfigHelpers)

set(CFP_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/ConfigFilePlugin)

install(TARGETS ConfigFilePluginInterfaces ConfigFilePluginMarkup ConfigFilePlugin
  EXPORT ConfigFilePluginTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES
  include/WideChar.h
  include/IBaseInterface.h
  include/IBasePlugin.h
  include/IDestroyEvent.h
  include/IConfigFileService.h
  include/IPluginHost.h
  include/ILogService.h
  src/ConfigFilePlugin/xml/MarkupSTL.h
  DESTINATION ${CFP_INSTALL_INCLUDEDIR})
if(WIN32)
  install(FILES ${CFP_RUNTIME_DLLS} DESTINATION ${CMAKE_INSTALL_BINDIR})
  # A stripping install (cmake --install --strip, and cpack for the zip) strips the runtime
  # DLLs as it strips the targets: most of their size is debug information.
  foreach(name IN LISTS CFP_RUNTIME_DLL_NAMES)
    install(CODE "
      if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_STRIP}\"
          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${name}\")
      endif()")
  endforeach()
endif()
if(TARGET cfghost AND CFP_BUILD_TOOLS)
  install(TARGETS cfghost DESTINATION ${CFGHOST_INSTALL_DIR})
  if(NOT WIN32)
    file(RELATIVE_PATH cfghost_link_target /${CMAKE_INSTALL_BINDIR} /${CFGHOST_INSTALL_DIR}/cfghost)
    install(CODE "
      set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
      file(MAKE_DIRECTORY \"\${bin}\")
      file(CREATE_LINK ${cfghost_link_target} \"\${bin}/cfghost\" SYMBOLIC)")
    install(FILES docs/cfghost.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES tools/cfghost/cfghost.bash
      DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME cfghost)
  endif()
endif()
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES docs/hosting.md docs/settings-files.md docs/bench.png
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)

install(EXPORT ConfigFilePluginTargets
  NAMESPACE ConfigFilePlugin::
  DESTINATION ${CFP_INSTALL_CMAKEDIR})
configure_package_config_file(cmake/ConfigFilePluginConfig.cmake.in
  ${PROJECT_BINARY_DIR}/ConfigFilePluginConfig.cmake
  INSTALL_DESTINATION ${CFP_INSTALL_CMAKEDIR}
  PATH_VARS CMAKE_INSTALL_BINDIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/ConfigFilePluginConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/ConfigFilePluginConfig.cmake
  ${PROJECT_BINARY_DIR}/ConfigFilePluginConfigVersion.cmake
  cmake/ConfigFilePluginRuntime.cmake
  DESTINATION ${CFP_INSTALL_CMAKEDIR})
if(WIN32)
  # Hosts build with the same toolchain as the plug-in (see docs/hosting.md).
  install(FILES cmake/mingw-w64-i686.cmake DESTINATION ${CFP_INSTALL_CMAKEDIR})
endif()

# pkg-config gives the document class's library and the include folder; the variable "plugin"
# is the file a host loads. Paths are relative to the .pc file, so the tree may be moved or
# installed with --prefix.
file(RELATIVE_PATH CFP_PC_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" CFP_PC_PREFIX "${CFP_PC_PREFIX}")
if(WIN32)
  set(CFP_PC_PLUGIN "\${prefix}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:ConfigFilePlugin>")
  set(CFP_PC_THREADS "")
else()
  set(CFP_PC_PLUGIN "\${libdir}/$<TARGET_FILE_NAME:ConfigFilePlugin>")
  set(CFP_PC_THREADS " -pthread")
endif()
configure_file(cmake/ConfigFilePlugin.pc.in ${PROJECT_BINARY_DIR}/ConfigFilePlugin.pc.in @ONLY)
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/ConfigFilePlugin.pc
  INPUT ${PROJECT_BINARY_DIR}/ConfigFilePlugin.pc.in)
install(FILES ${PROJECT_BINARY_DIR}/ConfigFilePlugin.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_NAME ConfigFilePlugin)
  set(CPACK_PACKAGE_VENDOR ConfigFilePlugin)
  set(CFP_PACKAGE_NAME ConfigFilePlugin-${PROJECT_VERSION}-win32)
  set(CPACK_PACKAGE_FILE_NAME ${CFP_PACKAGE_NAME})
  # The zip's DLLs and programs without their debug information.
  set(CPACK_STRIP_FILES TRUE)
  include(CPack)
endif()
