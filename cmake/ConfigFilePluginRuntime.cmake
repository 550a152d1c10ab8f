# configfileplugin_copy_runtime_dlls(<target>): after each build of <target>, copies the files
# listed in ConfigFilePlugin_RUNTIME_DLLS beside its file, as a copy of $<TARGET_RUNTIME_DLLS>
# does for the DLLs a target links. On Windows these are the toolchain's runtime DLLs, which
# the plug-in needs and which a host built by the same toolchain links as well; on Linux the
# list is empty and the function does nothing. The list is read where the function is called:
# the package sets it, and so does this project for the project that adds it as a subproject.
function(configfileplugin_copy_runtime_dlls target)
  if(ConfigFilePlugin_RUNTIME_DLLS)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${ConfigFilePlugin_RUNTIME_DLLS}
              $<TARGET_FILE_DIR:${target}>)
  endif()
endfunction()
