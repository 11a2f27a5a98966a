# mrv2psd_add_test_paths(TARGET [CLI PATH] [EXE PATH])
# Gives the test executable TARGET tests/TestPaths.cpp, compiled on its own with the checkout's
# folder and the programs' paths. Those paths differ from checkout to checkout (a fresh clone,
# another worktree): as definitions of the whole target they would make every test source miss
# the shared compiler cache there; here only this one small source does.
function(mrv2psd_add_test_paths target)
  cmake_parse_arguments(PARSE_ARGV 1 PATHS "" "CLI;EXE" "")
  add_library(${target}_paths OBJECT ${CMAKE_SOURCE_DIR}/tests/TestPaths.cpp)
  target_include_directories(${target}_paths PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${target}_paths PRIVATE
    MRV2PSD_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    MRV2PSD_CLI_PATH="${PATHS_CLI}"
    MRV2PSD_EXE_PATH="${PATHS_EXE}")
  target_sources(${target} PRIVATE $<TARGET_OBJECTS:${target}_paths>)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
endfunction()
