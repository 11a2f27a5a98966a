# Packages: `cpack -G DEB` in a Linux build (the programs, desktop entry, MIME type, icons,
# man page and shell completion, with Qt's platform plugins and a Japanese font as
# dependencies), `cpack -G ZIP` in the Windows cross build (the two .exe and a read-me), and
# there the `installer` target (cmake/Installer.cmake).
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
  # The notice of the libdeflate linked into the programs, which its licence asks to go with
  # them (scripts/windows-libdeflate.sh puts it beside the library).
  set(MRV2PSD_LIBRARY_NOTICES "")
  if(LIBDEFLATE_INCLUDE_DIR AND EXISTS ${LIBDEFLATE_INCLUDE_DIR}/COPYING)
    file(READ ${LIBDEFLATE_INCLUDE_DIR}/COPYING notice)
    string(STRIP "${notice}" notice)
    set(MRV2PSD_LIBRARY_NOTICES
        "\nThe programs inflate with libdeflate, whose licence follows:\n\n${notice}\n")
    # configure_file ends the template's lines as asked, not those of what it puts in.
    string(REPLACE "\n" "\r\n" MRV2PSD_LIBRARY_NOTICES "${MRV2PSD_LIBRARY_NOTICES}")
  endif()
  # Notepad before Windows 10 shows a file of LF line endings as one long line.
  configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/README.txt
                 ${CMAKE_BINARY_DIR}/packaging/README.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/README.txt DESTINATION .)
  include(${CMAKE_SOURCE_DIR}/cmake/Installer.cmake)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
  # The long description only: cpack puts the summary on the first line itself, and indents
  # every line of this one.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "Every page becomes a layer group, every layer an RGBA pixel layer with its\nname and visibility. Comes as a command line (mrv2psd) and a desktop dialog\n(mrv2psd-gui).")
  # The libraries the programs link, found by dpkg-shlibdeps; then what no link shows: the
  # platform plugin Qt needs to open a window, and a font with Japanese glyphs, without which
  # every text of the dialog is a row of boxes.
  # Without the dialog (a build without Qt, asked for by `scripts/package.sh deb-cli`) the
  # package needs neither.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  if(TARGET mrv2psd-gui)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS
        "qt6-qpa-plugins, fonts-noto-cjk | fonts-ipafont-gothic | fonts-vlgothic | fonts-takao-gothic")
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info, desktop-file-utils")
    # Nautilus shows "PSDに変換" through its Python extensions.
    set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3-nautilus")
  else()
    set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
        "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}\n.\nThis build has the command line only.")
  endif()
  # cpack needs `file` to find the programs and dpkg-shlibdeps (dpkg-dev) for their libraries;
  # without them it builds a package with no library dependencies.
  find_program(MRV2PSD_FILE_PROGRAM file)
  find_program(MRV2PSD_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(NOT MRV2PSD_FILE_PROGRAM OR NOT MRV2PSD_DPKG_SHLIBDEPS)
    message(STATUS "The Debian package needs `file` and dpkg-dev: scripts/package.sh installs them")
  endif()
  # What Debian's policy asks of every package: the copyright and a compressed changelog.
  include(GNUInstallDirs)
  set(MRV2PSD_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})
  configure_file(${CMAKE_SOURCE_DIR}/packaging/debian/changelog.in
                 ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
  execute_process(COMMAND ${MRV2PSD_GZIP} -9nkf changelog
                  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/packaging COMMAND_ERROR_IS_FATAL ANY)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz DESTINATION ${MRV2PSD_DOC_DIR})
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/debian/copyright DESTINATION ${MRV2PSD_DOC_DIR})
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
      ${CMAKE_SOURCE_DIR}/packaging/debian/postinst ${CMAKE_SOURCE_DIR}/packaging/debian/postrm)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  # CMake's strip keeps the compiler's .comment and .note sections; Debian's packages drop them
  # as dh_strip does.
  set(MRV2PSD_PACKAGED_PROGRAMS "$<TARGET_FILE_NAME:mrv2psd>")
  if(TARGET mrv2psd-gui)
    string(APPEND MRV2PSD_PACKAGED_PROGRAMS ";$<TARGET_FILE_NAME:mrv2psd-gui>")
  endif()
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      foreach(program ${MRV2PSD_PACKAGED_PROGRAMS})
        execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\"
                        COMMAND_ERROR_IS_FATAL ANY)
      endforeach()
    endif()")
endif()
include(CPack)
