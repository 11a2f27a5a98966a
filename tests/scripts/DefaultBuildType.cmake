# Configures the source tree into a throwaway folder without naming a build type, and fails
# unless the cache says Release. Run by CTest: cmake -DSOURCE=... -DBINARY=... -P this file.
file(REMOVE_RECURSE "${BINARY}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${BINARY}" -G Ninja -DMRV2PSD_BUILD_TESTS=OFF
          -DMRV2PSD_BUILD_QT=OFF
  RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "configuring failed: ${result}")
endif()
file(STRINGS "${BINARY}/CMakeCache.txt" type REGEX "^CMAKE_BUILD_TYPE:")
file(REMOVE_RECURSE "${BINARY}")
if(NOT type STREQUAL "CMAKE_BUILD_TYPE:STRING=Release")
  message(FATAL_ERROR "a build without a type is '${type}', not Release")
endif()
