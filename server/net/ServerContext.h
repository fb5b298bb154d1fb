#pragma once
// What every session of one server shares: settings, metrics, the connection set, the
// backend with its worker pool, and the WebSocket services by path.

#include <memory>

#include "server/net/Connection.h"
#include "server/net/ConnectionTracker.h"
#include "server/net/Metrics.h"
#include "server/net/ServerConfig.h"
#include "server/net/WorkerPool.h"

namespace boost::asio::ssl {
class context;
}  // namespace boost::asio::ssl

namespace quorvana::server {
class BackendApi;
}

namespace quorvana::server::net {

struct ServerContext {
  const ServerConfig& config;
  Metrics& metrics;
  ConnectionTracker& tracker;
  WorkerPool& workers;
  WorkerPool& hashWorkers;  // backend requests that hash a password
  BackendApi* backend;  // nullptr: /backend and /social answer 503
  WsEndpoint* rooms;
  WsEndpoint* chat;
  boost::asio::ssl::context* tls = nullptr;  // set: every connection is TLS
};

}  // namespace quorvana::server::net
