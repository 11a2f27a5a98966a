# Packages: `cpack -G DEB` in a Linux build (the programs, desktop entry, MIME type, icons,
# man page and shell completion, with Qt's platform plugins and a Japanese font as
# dependencies), `cpack -G ZIP` in the Windows cross build (the two .exe and a read-me).
set(CPACK_PACKAGE_NAME mrv2psd)
set(CPACK_PACKAGE_VENDOR "Quenlow")
set(CPACK_PACKAGE_CONTACT "Quenlow <mrv2psd@example.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Converts Morva pixel-art documents (.mrv) to layered PSD files")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "mrv2psd-${PROJECT_VERSION}-windows-x64")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  # Notepad before Windows 10 shows a file of LF line endings as one long line.
  configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/README.txt
                 ${CMAKE_BINARY_DIR}/packaging/README.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/README.txt DESTINATION .)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "Converts Morva pixel-art documents (.mrv) to layered PSD files\n Every page becomes a layer group, every layer an RGBA pixel layer with its name and\n visibility. Comes as a command line (mrv2psd) and a desktop dialog (mrv2psd-gui).")
  # The libraries the programs link, found by dpkg-shlibdeps; then what no link shows: the
  # platform plugin Qt needs to open a window, and a font with Japanese glyphs, without which
  # every text of the dialog is a row of boxes.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "qt6-qpa-plugins, fonts-noto-cjk | fonts-ipafont-gothic | fonts-vlgothic | fonts-takao-gothic")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info, desktop-file-utils")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
      ${CMAKE_SOURCE_DIR}/packaging/debian/postinst ${CMAKE_SOURCE_DIR}/packaging/debian/postrm)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()
include(CPack)
