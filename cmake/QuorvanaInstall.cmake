# What `cmake --install` puts where, and the two Debian packages CPack makes of it:
#   quorvana         the game (with `quorvana bot`) in PREFIX/games, its manual page and documents;
#   quorvana-server  the server in PREFIX/bin, its service unit and system user, its manual page
#                    and the operator's documents. It needs no window, sound or X11 library.
# The game draws its pictures itself; its one outside file, the DejaVu font, comes from the
# fonts-dejavu-core package.
include(GNUInstallDirs)

install(TARGETS quorvana RUNTIME DESTINATION games COMPONENT game)
install(TARGETS quorvana-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT server)

# The unit names the server's path under the prefix given at install time (--prefix /usr/local
# installs a unit that starts /usr/local/bin/quorvana-server), so it is written then, not at
# configure time.
install(CODE "
  set(BINDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  set(DOCDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATAROOTDIR}/doc/quorvana-server\")
  configure_file(${PROJECT_SOURCE_DIR}/packaging/quorvana-server.service.in
                 ${PROJECT_BINARY_DIR}/packaging/quorvana-server.service @ONLY)
  file(INSTALL ${PROJECT_BINARY_DIR}/packaging/quorvana-server.service
       DESTINATION \"\${CMAKE_INSTALL_PREFIX}/lib/systemd/system\")
" COMPONENT server)
# The service's user, for systemd-sysusers (the package makes it in its postinst).
install(FILES ${PROJECT_SOURCE_DIR}/packaging/quorvana-server.sysusers DESTINATION lib/sysusers.d
        RENAME quorvana-server.conf COMPONENT server)

# Documents, each package's copyright and changelog under /usr/share/doc/PACKAGE. The changelog
# holds one entry: this build's version, made from the commit's date.
set(_docs ${CMAKE_INSTALL_DATAROOTDIR}/doc)
set(QUORVANA_MAINTAINER "Quorvana developers <developers@quorvana.invalid>" CACHE STRING
    "Maintainer of the Debian packages, NAME <MAIL>")
find_program(GZIP_PROGRAM gzip REQUIRED)
foreach(_package quorvana quorvana-server)
  set(QUORVANA_PACKAGE ${_package})
  configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${PROJECT_BINARY_DIR}/packaging/${_package}/changelog @ONLY)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/packaging/${_package}/changelog.gz
                     COMMAND ${GZIP_PROGRAM} -9nkf ${PROJECT_BINARY_DIR}/packaging/${_package}/changelog
                     DEPENDS ${PROJECT_BINARY_DIR}/packaging/${_package}/changelog VERBATIM)
  list(APPEND _package_files ${PROJECT_BINARY_DIR}/packaging/${_package}/changelog.gz)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${PROJECT_BINARY_DIR}/packaging/quorvana/changelog.gz
              ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/window.md ${PROJECT_SOURCE_DIR}/docs/bot.md
              ${PROJECT_SOURCE_DIR}/docs/sim.md
        DESTINATION ${_docs}/quorvana COMPONENT game)
# The game's browser build, which the server serves at /play/ (BIN/../share/quorvana-server/play
# is its default --web-root): the folder tools/web-build.sh lays out, when it is there.
set(QUORVANA_WEB_PLAY ${PROJECT_BINARY_DIR}/web/play CACHE PATH
    "the browser build's folder (tools/web-build.sh BUILD makes BUILD/play) to install with the server")
install(DIRECTORY ${QUORVANA_WEB_PLAY}/ DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/quorvana-server/play COMPONENT server
        OPTIONAL FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${PROJECT_BINARY_DIR}/packaging/quorvana-server/changelog.gz
              ${PROJECT_SOURCE_DIR}/docs/operations.md ${PROJECT_SOURCE_DIR}/docs/protocol.md
              # An example of /etc/default/quorvana-server, which the unit reads when it exists.
              ${PROJECT_SOURCE_DIR}/packaging/quorvana-server.default
        DESTINATION ${_docs}/quorvana-server COMPONENT server)

# Manual pages from each program's --help (help2man), when help2man is installed.
find_program(HELP2MAN_PROGRAM help2man)
if(HELP2MAN_PROGRAM)
  set(_man ${PROJECT_BINARY_DIR}/packaging/man)
  # The pages show defaults as a user reads them (the data folder under ~, not the builder's
  # home) and carry the commit's date, so every build of one commit makes the same page.
  set(_help2man ${CMAKE_COMMAND} -E env HOME=~ --unset=XDG_DATA_HOME SOURCE_DATE_EPOCH=${QUORVANA_COMMIT_EPOCH}
      ${HELP2MAN_PROGRAM} --no-info)
  add_custom_command(OUTPUT ${_man}/quorvana.6.gz
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${_man}
                     COMMAND ${_help2man} --section=6 --output=${_man}/quorvana.6
                             "--name=a Ludo game for two or four players" $<TARGET_FILE:quorvana>
                     COMMAND ${GZIP_PROGRAM} -9nf ${_man}/quorvana.6
                     DEPENDS quorvana VERBATIM)
  add_custom_command(OUTPUT ${_man}/quorvana-server.1.gz
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${_man}
                     COMMAND ${_help2man} --section=1 --output=${_man}/quorvana-server.1
                             "--name=backend, realtime rooms and chat of the Quorvana game" $<TARGET_FILE:quorvana-server>
                     COMMAND ${GZIP_PROGRAM} -9nf ${_man}/quorvana-server.1
                     DEPENDS quorvana-server VERBATIM)
  list(APPEND _package_files ${_man}/quorvana.6.gz ${_man}/quorvana-server.1.gz)
  install(FILES ${_man}/quorvana.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT game)
  install(FILES ${_man}/quorvana-server.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT server)
else()
  message(STATUS "help2man not found: no manual pages (tools/setup.sh installs it)")
endif()
add_custom_target(quorvana_package_files ALL DEPENDS ${_package_files})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvana)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${QUORVANA_MAINTAINER}")
# Installed into the staging folder through DESTDIR with the prefix /usr, so the unit written
# at install time names /usr/bin, not the staging folder.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL game server)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_GAME_PACKAGE_NAME quorvana)
set(CPACK_DEBIAN_GAME_PACKAGE_SECTION games)
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_COMPONENT_GAME_DESCRIPTION "Ludo board game for two or four players, online or on one device
Quorvana is a Ludo game with four rule variants (Classic, Master, Quick,
Arrow) and stakes of coins. Players log in as guests, by e-mail or through a
social network, meet friends or strangers in rooms, chat during the match,
or play offline against computer players.
.
The window runs the game's services inside its own process, so a new player
plays at once; --server joins a running quorvana-server instead. The package
also holds the headless client `quorvana bot` and the rules simulator
`quorvana sim`.")

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME quorvana-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
# adduser makes the user; procps has the /bin/kill of the unit's ExecReload.
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "adduser, procps")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/packaging/postinst ${PROJECT_SOURCE_DIR}/packaging/prerm ${PROJECT_SOURCE_DIR}/packaging/postrm)
set(CPACK_COMPONENT_SERVER_DESCRIPTION "Backend, realtime rooms and chat of the Quorvana game
One process serves the game's accounts, player data, friends and tokens, the
realtime rooms a match is played in, the chat with presence and a reference
wallet service, on one port over HTTP and WebSocket (TLS optional). It keeps
its data in SQLite, or in PostgreSQL for several nodes sharing one lobby in
Redis.
.
The package installs a locked-down systemd unit that runs the server as its
own system user; it is not enabled until the operator does so.")
include(CPack)
