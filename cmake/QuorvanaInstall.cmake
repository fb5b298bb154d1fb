# What `cmake --install` puts where, and the Debian package CPack makes of it: both programs,
# the service unit with an example of its settings file, and the documentation. The game draws its pictures
# itself; its one outside file, the DejaVu font, comes from the fonts-dejavu-core package.
include(GNUInstallDirs)

install(TARGETS quorvana quorvana-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/quorvana-server.service DESTINATION lib/systemd/system)
# An example of /etc/default/quorvana-server, which the unit reads when it exists.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/quorvana-server.default ${PROJECT_SOURCE_DIR}/docs/operations.md ${PROJECT_SOURCE_DIR}/docs/protocol.md
              ${PROJECT_SOURCE_DIR}/docs/bot.md ${PROJECT_SOURCE_DIR}/README.md
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/quorvana)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvana)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Quorvana board game and its server")
set(CPACK_PACKAGE_CONTACT "Quorvana developers <quorvana@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/packaging/postinst ${PROJECT_SOURCE_DIR}/packaging/prerm ${PROJECT_SOURCE_DIR}/packaging/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
