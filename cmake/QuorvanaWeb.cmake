# The browser build (configured with emcmake, Debian's emscripten; tools/web-build.sh): the
# client's own code, the same as the desktop's, with the browser driver and the browser's
# services (src/platform/web) in place of SDL, libcurl, Boost.Asio and libsodium. Nothing is
# downloaded: no emscripten ports are used. The physics dice screen (Bullet) and the embedded
# server are not part of it. The dice are checked with the portable SHA-256 (no OpenSSL), and
# match records come from the server as JSON (its compact, deflated form needs zlib: not here).
#
# The folders of the client are taken whole, so a file added to one of them is built here too.

# Gaps of this toolchain's libc++ (<coroutine>, std::bit_cast, floating-point charconv) are
# filled by the headers of src/platform/web/compat, searched before the system's.
set(_web_compat ${PROJECT_SOURCE_DIR}/src/platform/web/compat)

# The JSON headers from a folder that holds only them (the whole /usr/include would bring
# the host's C library headers in).
find_path(QUORVANA_JSON_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(_web_json ${CMAKE_BINARY_DIR}/json-include)
file(COPY ${QUORVANA_JSON_INCLUDE}/nlohmann DESTINATION ${_web_json})

set(_web_folders
  rules state board match online menus wallet store fairdice replay
  scenes/board scenes/game scenes/login scenes/menu scenes/shared scenes/store scenes/replay
  platform/core platform/ui platform/paint platform/tones platform/services platform/services/local
  platform/web platform/web/net app/web)
set(_web_sources)
foreach(folder IN LISTS _web_folders)
  file(GLOB _found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp)
  list(APPEND _web_sources ${_found})
endforeach()
# libsodium's store: the browser keeps secrets in its own vault (platform/web).
list(FILTER _web_sources EXCLUDE REGEX "/SodiumCredentialStore\\.cpp$")
# libcrypto's hash for the dice: the portable one (DiceHashPortable.cpp) instead.
list(FILTER _web_sources EXCLUDE REGEX "/fairdice/DiceHashOpenSsl\\.cpp$")
# The compact form of match records (zlib) is the server's; the game reads their JSON form.
list(FILTER _web_sources EXCLUDE REGEX "/replay/ReplayCodec\\.cpp$")
list(APPEND _web_sources
  ${PROJECT_SOURCE_DIR}/src/app/device/DeviceScenes.cpp
  ${PROJECT_SOURCE_DIR}/src/app/device/OfflineTable.cpp
  ${PROJECT_SOURCE_DIR}/src/app/device/BotDraws.cpp
  ${PROJECT_SOURCE_DIR}/src/platform/net/NetAddress.cpp
  ${PROJECT_SOURCE_DIR}/src/platform/net/NetBackend.cpp
  ${PROJECT_SOURCE_DIR}/src/platform/net/NetRoomClient.cpp
  ${PROJECT_SOURCE_DIR}/src/platform/net/NetChatClient.cpp
  ${PROJECT_SOURCE_DIR}/src/platform/net/NetSocialNetwork.cpp
  ${PROJECT_SOURCE_DIR}/server/rooms/InMemoryLobby.cpp
  ${PROJECT_SOURCE_DIR}/server/rooms/Room.cpp
  ${PROJECT_SOURCE_DIR}/server/rooms/RoomDirectory.cpp
  ${PROJECT_SOURCE_DIR}/server/rooms/RoomRegistry.cpp)

add_executable(quorvana_web ${_web_sources})
set_target_properties(quorvana_web PROPERTIES OUTPUT_NAME quorvana SUFFIX .js)
# Warnings as in the rest of the tree, but never errors: this is another compiler (clang 14)
# than the one the project's code is held to.
# The game catches exceptions (a reply that is not JSON): WebAssembly's own exception handling.
target_compile_options(quorvana_web PRIVATE -fwasm-exceptions -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
target_include_directories(quorvana_web BEFORE PRIVATE ${_web_compat})
target_include_directories(quorvana_web PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR} ${_web_json})
set(_web_library ${PROJECT_SOURCE_DIR}/src/platform/web/quorvana_web.js)
target_link_options(quorvana_web PRIVATE
  -fwasm-exceptions
  --js-library ${_web_library}
  -lidbfs.js
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=33554432
  -sENVIRONMENT=web
  -sMODULARIZE=0
  -sEXIT_RUNTIME=0
  -sEXPORTED_RUNTIME_METHODS=[FS,IDBFS,callMain]
  -sEXPORTED_FUNCTIONS=[_main,_malloc,_free]
  -sINVOKE_RUN=0
  -sFILESYSTEM=1)
set_property(TARGET quorvana_web APPEND PROPERTY LINK_DEPENDS ${_web_library})
