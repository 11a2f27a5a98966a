# mrv2psd_add_floor(NAME FOLDER [EXCLUDE REGEX] [LINKS TARGET...])
# A static library of every .cpp in FOLDER (less those matching EXCLUDE), so that a source
# moved between folders lands in its new floor without an edit here. Sources include from the
# project root ("base/Error.h"); LINKS are the floors below it that FOLDER may include.
function(mrv2psd_add_floor name folder)
  cmake_parse_arguments(PARSE_ARGV 2 FLOOR "" "EXCLUDE" "LINKS")
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  if(FLOOR_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${FLOOR_EXCLUDE}")
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${FLOOR_LINKS})
endfunction()
