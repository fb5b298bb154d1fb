#pragma once
// The room service on WebSocket: makes the session of each connection (RoomsSession.h) and
// sends the lobby's members their room list updates. Rooms live on the server's event loops
// (RoomHost.h); rules come from server/rooms.

#include <chrono>
#include <memory>

#include "server/net/ClientAuth.h"
#include "server/net/Connection.h"
#include "server/net/EventLoop.h"
#include "server/net/Metrics.h"
#include "server/net/ServerConfig.h"
#include "server/rooms/Lobby.h"

namespace quorvana::server::net {

struct RoomsService;

class RoomsGateway final : public WsEndpoint {
 public:
  // `tokens` checks the "rooms" tokens; nullptr refuses every client.
  RoomsGateway(EventLoops& loops, const ServerConfig& config, Metrics& metrics, TokenCheck tokens,
               rooms::Lobby& lobby, rooms::RoomLimits limits = {});
  ~RoomsGateway() override;

  std::unique_ptr<ConnectionHandler> open(std::shared_ptr<Connection> connection) override;

  // Starts and stops the periodic room list updates.
  void start();
  void stop();  // also: rooms closed from now on lost their matches
  // After the room loops stopped: books what the rooms left to book (the stakes of the
  // matches the stop cut off go back), until `deadline`, and lets the open rooms go.
  bool afterLoopsStopped(std::chrono::steady_clock::time_point deadline);

 private:
  struct LobbyTimer;
  std::shared_ptr<RoomsService> service_;
  std::shared_ptr<LobbyTimer> lobbyTimer_;
};

}  // namespace quorvana::server::net
