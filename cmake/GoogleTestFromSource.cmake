# GoogleTest for a cross build: Debian's libgtest-dev ships only host libraries, but also the
# sources in /usr/src/googletest, which are built here with the cross compiler. Provides the
# targets GTest::gtest and GTest::gtest_main that a find_package(GTest) would give.
set(MRV2PSD_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources")
if(NOT EXISTS ${MRV2PSD_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest sources not found in ${MRV2PSD_GOOGLETEST_SOURCE_DIR} "
                      "(Debian: libgtest-dev)")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
# Our warning flags are for our code: a third-party library's warnings must not stop the build.
get_directory_property(_mrv2psd_compile_options COMPILE_OPTIONS)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "")
add_subdirectory(${MRV2PSD_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "${_mrv2psd_compile_options}")
foreach(_mrv2psd_gtest_target gtest gtest_main)
  if(NOT TARGET GTest::${_mrv2psd_gtest_target})
    add_library(GTest::${_mrv2psd_gtest_target} ALIAS ${_mrv2psd_gtest_target})
  endif()
endforeach()
