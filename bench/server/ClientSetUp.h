#pragma once
// The blocking set-up of one qs_load client, one after the other before the load starts: a
// guest account through the backend, the room node of a room (following a redirect between
// nodes), and the client's connection: handshake, auth with a room token made from the
// server's key, and its create or join.

#include <string>

#include "LoadTraffic.h"
#include "server/common/ServiceTokens.h"

namespace quorvana::bench {

// A guest account made through the backend at host:port (room tokens are good only for
// accounts the store knows); its id, or empty with the reason in `error`.
std::string guestAccount(const std::string& host, unsigned short port, const std::string& customId, std::string& error);

// Asks the server at host:port for room `name` on a connection of its own; the port of the
// node its redirect names, or `port` itself when that one holds the room (0 on failure).
unsigned short roomNode(const std::string& host, unsigned short port, const server::ServiceTokens& tokens,
                        const std::string& user, const std::string& name, std::string& error);

// Connects `client`, authenticates it as `user` and, unless `roomRequest` is empty, sends that
// createRoom / joinRoom and takes the actor number of its "joined".
bool setUpClient(LoadClient& client, const std::string& host, unsigned short port, const server::ServiceTokens& tokens,
                 const std::string& user, const std::string& roomRequest, std::string& error);

}  // namespace quorvana::bench
