# Configures the source tree into a throwaway folder as a user's plain `cmake -S . -B build`
# does, on a machine without GoogleTest: it must succeed, build Release and leave the tests
# out. Run by CTest: cmake -DSOURCE=... -DBINARY=... -P this file.
file(REMOVE_RECURSE "${BINARY}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${BINARY}" -G Ninja -DMRV2PSD_BUILD_QT=OFF
          -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
file(STRINGS "${BINARY}/CMakeCache.txt" type REGEX "^CMAKE_BUILD_TYPE:")
file(REMOVE_RECURSE "${BINARY}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "configuring without GoogleTest failed: ${result}\n${errors}")
endif()
if(NOT type STREQUAL "CMAKE_BUILD_TYPE:STRING=Release")
  message(FATAL_ERROR "a build without a type is '${type}', not Release")
endif()
if(NOT output MATCHES "Tests \\(MRV2PSD_BUILD_TESTS=AUTO\\): OFF")
  message(FATAL_ERROR "without GoogleTest the tests are not left out:\n${output}")
endif()
