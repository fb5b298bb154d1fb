#pragma once
// What every session of one server shares: settings, metrics, the connection set, the
// backend with its worker pool, and the WebSocket services by path.

#include <memory>

#include "server/net/Connection.h"
#include "server/net/ConnectionTracker.h"
#include "server/net/Metrics.h"
#include "server/net/ServerConfig.h"
#include "server/net/ServerTls.h"
#include "server/net/WebFiles.h"
#include "server/net/WorkerPool.h"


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
  const ServerTls* tls = nullptr;  // set: every connection is TLS, with its current settings
  const WebFiles* web = nullptr;   // set: the browser build is served at /play/
};

}  // namespace quorvana::server::net
