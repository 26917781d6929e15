# cmake --install, and the Debian package (cpack in the build folder).
include(GNUInstallDirs)

# The helper programs must stand beside the main one, and have names too common for bin/.
set(programs lib/quenderlane)
install(TARGETS quenderlane admin dbupdate bin2db reporter scheduler DESTINATION ${programs})
file(CREATE_LINK ../${programs}/quenderlane ${PROJECT_BINARY_DIR}/generated/quenderlane SYMBOLIC)
install(FILES ${PROJECT_BINARY_DIR}/generated/quenderlane DESTINATION bin)

install(FILES packaging/quenderlane.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES resources/icons/quenderlane.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES packaging/quenderlane.service DESTINATION lib/systemd/system)
install(FILES packaging/sysusers.conf DESTINATION lib/sysusers.d RENAME quenderlane.conf)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quenderlane)
install(DIRECTORY docs DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quenderlane)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quenderlane)
set(CPACK_PACKAGE_CONTACT "The Quenderlane maintainers")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "adduser, qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core, libcap2-bin, libclamav12, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "alsa-utils, clamav-freshclam, hylafax-client, openssh-client, smbclient, sqlcipher")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/postinst ${PROJECT_SOURCE_DIR}/packaging/prerm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
