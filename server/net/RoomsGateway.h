#pragma once
// The room service on WebSocket: authenticates each connection, keeps the lobby's members
// and sends them room list updates, and runs every room on a strand of its own, so rooms
// never wait for each other while the calls of one room stay in order. Rules come from
// server/rooms; this file only moves requests and notices between sockets and rooms.

#include <memory>

#include "server/net/ClientAuth.h"
#include "server/net/Connection.h"
#include "server/net/Metrics.h"
#include "server/net/ServerConfig.h"
#include "server/rooms/Lobby.h"

namespace boost::asio {
class io_context;
}

namespace quorvana::server::net {

class RoomsGateway final : public WsEndpoint {
 public:
  // `tokens` checks the "rooms" tokens; nullptr refuses every client.
  RoomsGateway(boost::asio::io_context& io, const ServerConfig& config, Metrics& metrics,
               TokenCheck tokens, rooms::Lobby& lobby, rooms::RoomLimits limits = {});
  ~RoomsGateway() override;

  std::unique_ptr<ConnectionHandler> open(std::shared_ptr<Connection> connection) override;

  // Starts and stops the periodic room list updates.
  void start();
  void stop();

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace quorvana::server::net
