# mrv2psd_man_page(NAME.1): the page with the version on its .TH line, installed into man1
# compressed as Debian's policy asks (gzip -9n: no name or time in it, the same bytes on every
# build).
find_program(MRV2PSD_GZIP gzip REQUIRED)
function(mrv2psd_man_page page)
  include(GNUInstallDirs)
  configure_file(${page} ${page} @ONLY)
  add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${page}.gz
    COMMAND ${MRV2PSD_GZIP} -9nkf ${page}
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/${page}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  add_custom_target(man_${page} ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/${page}.gz)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
