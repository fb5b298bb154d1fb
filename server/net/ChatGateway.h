#pragma once
// The chat service on WebSocket: authenticates each connection and turns its requests into
// calls of the chat hub, whose notices it serialises once and sends to their recipients.

#include <memory>

#include "server/chat/Presence.h"
#include "server/net/ClientAuth.h"
#include "server/net/Connection.h"
#include "server/net/Metrics.h"
#include "server/net/ServerConfig.h"


namespace quorvana::server::net {

class ChatGateway final : public WsEndpoint {
 public:
  // `tokens` checks the "chat" tokens; nullptr refuses every client.
  ChatGateway(const ServerConfig& config, Metrics& metrics, TokenCheck tokens, chat::Presence& presence);
  ~ChatGateway() override;

  std::unique_ptr<ConnectionHandler> open(std::shared_ptr<Connection> connection) override;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace quorvana::server::net
