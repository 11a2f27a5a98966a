# The version is the one in project() at the top level, and nowhere else: the programs, the
# man pages, the page, the Windows resources and the packages take it from here.
# Files made at configure or build time go under MRV2PSD_GENERATED_DIR, which the floors
# include from, as "base/Version.h".
set(MRV2PSD_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
# What the programs show (--version, the man pages, the page's footer): MAJOR.MINOR.
set(MRV2PSD_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
configure_file(${CMAKE_CURRENT_LIST_DIR}/Version.h.in ${MRV2PSD_GENERATED_DIR}/base/Version.h
               @ONLY)
if(WIN32)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/VersionResource.h.in
                 ${MRV2PSD_GENERATED_DIR}/app/win/VersionResource.h @ONLY)
endif()
