# Configures the source tree into a throwaway folder as a user's plain `cmake -S . -B build`
# does, on a machine without GoogleTest: it must succeed, build Release and leave the tests
# out, building only what a package ships.
# Run by CTest: cmake -DSOURCE=... -DBINARY=... -P this file.
file(REMOVE_RECURSE "${BINARY}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${BINARY}" -G Ninja -DMRV2PSD_BUILD_QT=OFF
          -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
file(STRINGS "${BINARY}/CMakeCache.txt" type REGEX "^CMAKE_BUILD_TYPE:")
# What such a build (a packager's, without the dialog) makes: the shipped files only, and a man
# page that names no page the package lacks.
file(STRINGS "${BINARY}/build.ninja" all REGEX "^build all: phony")
file(READ "${BINARY}/app/cli/mrv2psd.1" page)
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
foreach(tools tools/mrvwriter bench fuzz)
  if(all MATCHES " ${tools}/all( |$)")
    message(FATAL_ERROR "a build without tests builds ${tools}/, which no package ships")
  endif()
endforeach()
if(NOT all MATCHES " app/cli/all( |$)")
  message(FATAL_ERROR "a build without tests does not build the command line:\n${all}")
endif()
if(page MATCHES "mrv2psd-gui")
  message(FATAL_ERROR "the man page of a build without the dialog refers to mrv2psd-gui")
endif()
