#pragma once
// The message budget of one WebSocket connection as its service applies it: room events and
// chat messages past the budget are refused (one "RateLimited" error per incoming message,
// so refusals cannot flood the sender's own queue), and a sender that keeps on is closed with
// 1008 once the incoming message it was in has been handled, with one log line and a counter.

#include <string_view>

#include "server/net/Connection.h"
#include "server/net/MessageBudget.h"
#include "server/net/Metrics.h"
#include "server/net/ServerConfig.h"

namespace quorvana::server::net {

class SenderBudget {
 public:
  explicit SenderBudget(const ServerConfig& config) : budget_(config.messageRate, config.messageBurst) {}

  // Whether a budgeted request `op` of `bytes`, arrived at `now`, may be handled.
  bool admit(Connection* connection, Metrics& metrics, std::string_view op, std::size_t bytes,
             MessageBudget::Clock::time_point now = MessageBudget::Clock::now());
  // After each incoming message; closes a sender found flooding.
  void endOfMessage(Connection* connection, Metrics& metrics);
  bool flooding() const { return flooding_; }

 private:
  MessageBudget budget_;
  bool refusedInMessage_ = false;
  bool flooding_ = false;
  bool closed_ = false;
};

}  // namespace quorvana::server::net
