# The Windows installer (`cmake --build build-win --target installer`): the zip's files, staged
# stripped by `cmake --install`, packed by wixl (msitools) into
# mrv2psd-VERSION-windows-x64.msi beside the zip. scripts/package.sh installs wixl.
find_program(MRV2PSD_WIXL wixl)
find_program(MRV2PSD_MSIBUILD msibuild)
set(MRV2PSD_MSI ${CMAKE_BINARY_DIR}/${CPACK_PACKAGE_FILE_NAME}.msi)
set(MRV2PSD_MSI_STAGE installer-root)
# The context-menu verb's caption. wixl 0.101 crashes on any text beyond ASCII, so the .wxs
# holds ASCII stand-ins and the caption is set afterwards with msibuild, once the database's
# code page is Japanese (932, which also decodes on systems of other languages).
set(MRV2PSD_VERB_CAPTION "PSDに変換")
file(WRITE ${CMAKE_BINARY_DIR}/packaging/_ForceCodepage.idt "\r\n\r\n932\t_ForceCodepage\r\n")

if(MRV2PSD_WIXL AND MRV2PSD_MSIBUILD)
  add_custom_command(
    OUTPUT ${MRV2PSD_MSI}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${MRV2PSD_MSI_STAGE} ${MRV2PSD_MSI}
    COMMAND ${CMAKE_COMMAND} --install . --prefix ${MRV2PSD_MSI_STAGE} --strip
    # wixl finds its sources only by paths relative to the current folder.
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/app/win/MRV2PSD.ico packaging/
    COMMAND ${MRV2PSD_WIXL} -a x64 -D Version=${PROJECT_VERSION} -D SourceDir=${MRV2PSD_MSI_STAGE}
            -D IconFile=packaging/MRV2PSD.ico -o ${MRV2PSD_MSI}
            ${CMAKE_SOURCE_DIR}/packaging/windows/MRV2PSD.wxs
    COMMAND ${MRV2PSD_MSIBUILD} ${MRV2PSD_MSI} -i packaging/_ForceCodepage.idt
    COMMAND ${MRV2PSD_MSIBUILD} ${MRV2PSD_MSI} -q
            "UPDATE `Registry` SET `Value`='${MRV2PSD_VERB_CAPTION}' WHERE `Value`='VerbCaption'"
    # What wixl cannot write: the searches of .mrv's default program, the machine's and the
    # user's (wixl says "assertion 'Name != NULL' failed" and leaves the rows out), and the
    # conditions on it.
    COMMAND ${MRV2PSD_MSIBUILD} ${MRV2PSD_MSI} -q
            "INSERT INTO `RegLocator` (`Signature_`, `Root`, `Key`, `Type`) VALUES ('MrvOwner', 0, '.mrv', 2)"
    COMMAND ${MRV2PSD_MSIBUILD} ${MRV2PSD_MSI} -q
            "INSERT INTO `RegLocator` (`Signature_`, `Root`, `Key`, `Type`) VALUES ('MrvOwnerUser', 1, 'Software\\Classes\\.mrv', 2)"
    COMMAND ${MRV2PSD_MSIBUILD} ${MRV2PSD_MSI} -q
            "UPDATE `Component` SET `Condition`='NOT MRVOWNER OR MRVOWNER=\"MRV2PSD.mrv\"' WHERE `Component`='DefaultAssociation'"
    COMMAND ${MRV2PSD_MSIBUILD} ${MRV2PSD_MSI} -q
            "UPDATE `Component` SET `Condition`='MRVOWNER AND MRVOWNER<>\"MRV2PSD.mrv\"' WHERE `Component`='ConvertVerb'"
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    DEPENDS MRV2PSD mrv2psd ${CMAKE_SOURCE_DIR}/packaging/windows/MRV2PSD.wxs
            ${CMAKE_SOURCE_DIR}/packaging/windows/README.txt ${CMAKE_SOURCE_DIR}/app/win/MRV2PSD.ico
    VERBATIM)
  add_custom_target(installer DEPENDS ${MRV2PSD_MSI})
else()
  add_custom_target(installer
    COMMAND ${CMAKE_COMMAND} -E echo "The installer needs wixl and msibuild (msitools):"
            "scripts/package.sh installer installs them"
    COMMAND ${CMAKE_COMMAND} -E false)
endif()
