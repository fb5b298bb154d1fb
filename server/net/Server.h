#pragma once
// quorvana-server's network side in one object: one io_context run on N threads, the
// listener, the backend behind a bounded worker pool, the room and chat services, and a
// bounded shutdown. main() only reads settings and wires this; tests run it in-process on
// an ephemeral port.

#include <memory>
#include <string>

#include "server/net/Metrics.h"
#include "server/net/ServerConfig.h"

namespace quorvana::server {
class BackendApi;
class ServiceTokens;
}  // namespace quorvana::server

namespace quorvana::server::rooms {
class Lobby;
}
namespace quorvana::server::chat {
class Presence;
}

namespace quorvana::server::net {

// What several servers may share (through Redis): null parts are this process's own.
struct SharedDirectory {
  rooms::Lobby* lobby = nullptr;
  chat::Presence* presence = nullptr;
};

class Server {
 public:
  // `backend` may be null (backend paths answer 503); `tokens` may be null (no client can
  // authenticate to rooms or chat). Both, and what `shared` names, must outlive the server.
  Server(ServerConfig config, BackendApi* backend, const ServiceTokens* tokens, SharedDirectory shared = {});
  ~Server();  // stops if still running
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds the listening socket and starts the I/O threads. False and a one-line reason in
  // `error` when the address cannot be used.
  bool start(std::string& error);
  unsigned short port() const;

  // From now on SIGINT and SIGTERM ask the server to stop, and SIGHUP reads the TLS files again
  // (without TLS it is logged and ignored). Call before start(), so that a signal arriving
  // early is not lost.
  void handleSignals();

  // Blocks until a handled signal arrives (or stop() from another thread), then shuts down.
  void runUntilSignal();

  // Bounded clean stop: no new connections, every WebSocket closed with 1001, backend
  // requests in flight finished, all within the shutdown timeout; then the threads end. Past
  // the deadline, backend requests still queued are refused and those running are finished
  // (WorkerPool::drain), so nothing the server frees is used after. Returns false when the
  // deadline refused or cut something off. Idempotent.
  bool stop();

  Metrics& metrics();
  const ServerConfig& config() const;

 private:
  void waitForSignal();
  // SIGHUP: the TLS certificate and key again for new connections; a file that cannot be used
  // is logged and the settings in use stay.
  void reloadTls();

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quorvana::server::net
