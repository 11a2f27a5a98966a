# The version is the one in project() at the top level, and nowhere else: the programs, the
# man pages, the page, the Windows resources and the packages take it from here.
# Files made at configure or build time go under MRV2PSD_GENERATED_DIR, which the floors
# include from, as "base/Version.h".
set(MRV2PSD_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
# The version has two forms: MAJOR.MINOR everywhere (--version, the man pages, the page's footer,
# the packages and their file names), and the dialog's caption below. Only what Windows reads as
# numbers has four.
set(MRV2PSD_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
# The desktop dialog's title writes the minor version in two digits: 1.0 is "v1.00".
if(PROJECT_VERSION_MINOR LESS 10)
  set(MRV2PSD_TITLE_VERSION v${PROJECT_VERSION_MAJOR}.0${PROJECT_VERSION_MINOR})
else()
  set(MRV2PSD_TITLE_VERSION v${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
endif()
# Windows wants four numbers (the version resource, the manifest's assembly identity).
set(MRV2PSD_VERSION_QUAD ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.0.0)
configure_file(${CMAKE_CURRENT_LIST_DIR}/Version.h.in ${MRV2PSD_GENERATED_DIR}/base/Version.h
               @ONLY)
# Made on every platform, so that the tests can compare the Windows resources' version too.
configure_file(${CMAKE_CURRENT_LIST_DIR}/VersionResource.h.in
               ${MRV2PSD_GENERATED_DIR}/app/win/VersionResource.h @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/MRV2PSD.manifest.in
               ${MRV2PSD_GENERATED_DIR}/app/win/MRV2PSD.manifest @ONLY)
