# Installs the build into a prefix emptied first, and removes the consumer's old build, so that
# the consumer test sees only what this build installs.
# Usage: cmake -DBUILD_DIR=<build> -DPREFIX=<prefix> -DCONSUMER_BUILD=<folder> -P InstallFresh.cmake
file(REMOVE_RECURSE ${PREFIX} ${CONSUMER_BUILD})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install ${BUILD_DIR} failed")
endif()
