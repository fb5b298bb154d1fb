#pragma once
// Every setting of the network layer, with the defaults the server runs with. The limits are
// explicit here rather than left to library defaults.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace quorvana::server::net {

struct ServerConfig {
  std::string host = "127.0.0.1";
  unsigned short port = 8470;  // 0: any free port (tests)
  int ioThreads = 0;           // 0: one per core
  // PEM files of the certificate chain and its key: when both are set every connection of
  // the port is TLS (the handshake within handshakeTimeout); neither: plain TCP.
  std::string tlsCertFile;
  std::string tlsKeyFile;
  // The folder of the browser build served at /play/ (WebFiles); empty: no /play.
  std::string webRoot;

  std::size_t maxConnections = 20000;
  std::size_t wsMessageMax = 16 * 1024;   // bigger incoming WebSocket messages close with 1009
  std::size_t httpBodyMax = 256 * 1024;   // bigger HTTP bodies get 413
  std::size_t httpHeaderMax = 8 * 1024;   // bigger HTTP headers get 431
  std::size_t sendQueueMax = 512 * 1024;  // queued outgoing bytes per connection before 1008
  std::size_t writeBatchMax = 64 * 1024;   // queued messages coalesced into one frame up to this

  std::chrono::milliseconds requestTimeout{10000};    // whole HTTP request, and the upgrade
  std::chrono::milliseconds handshakeTimeout{10000};  // WebSocket opening and closing handshakes
  std::chrono::milliseconds authTimeout{10000};       // from WebSocket open to a valid "auth"
  std::chrono::milliseconds idleTimeout{30000};       // no data at all; pings at half of it
  std::chrono::milliseconds closeTimeout{5000};       // a close that cannot finish is cut off
  // A connection that is sent data is pinged (with the first data it is sent a quarter of this
  // after its last pong, so the ping costs no write of its own) and closed
  // with 1008 when a ping stays unanswered this long: a peer that stopped reading is found
  // whatever the size of what it gets, before kernel buffers would fill.
  std::chrono::milliseconds pongTimeout{5000};
  // The close frame of a slow reader (no pong, or its send queue full) has this long to get
  // out before the connection is cut off (at most closeTimeout).
  std::chrono::milliseconds slowReaderCloseTimeout{1500};
  std::chrono::milliseconds lobbyInterval{200};       // room list updates are sent this often
  std::chrono::milliseconds shutdownTimeout{2000};    // SIGINT/SIGTERM to exit, at most

  // Failed joins of a room by name (a private room's code guessed wrong) one network address
  // may make a minute, whatever accounts and connections it uses; past them its joins by name
  // pause, 1 minute at first and twice as long each time up to 5 (FailedJoinThrottle).
  int codeMissesPerAddressPerMinute = 10;

  // Room events and chat messages one connection may send: tokens a second and the most it
  // may save up (MessageBudget). Far above a match's few events a second.
  double messageRate = 200.0;
  double messageBurst = 400.0;

  // The server referees every match of its rooms (server/referee): dice drawn here, moves and
  // turn ends checked. quorvana-server and the game's embedded server turn it on (the game's
  // clients ask the server to roll); off, the relay alone, for tests of the relay and the
  // benchmark's unrefereed side, whose model devices roll.
  bool refereeMatches = false;
  // A refereed turn step's ring (the devices show 20 s; tests shorten it) and how long a
  // dropped player's seat is held for him (a room's property "sh", in seconds, may set its own).
  std::chrono::milliseconds turnRing{20000};
  std::chrono::milliseconds seatHold{60000};
  std::chrono::milliseconds autoStep{1500};  // the pace of the steps the server plays for a seat
  // How far behind a refereed match its spectators are (MatchWatching.h).
  std::chrono::milliseconds watchDelay{10000};
  // A test's dishonest server: changes a drawn value (draw n, faces, value) before it is sent.
  // Empty in every server that plays for real; no setting or flag reaches it.
  std::function<int(std::uint64_t n, int faces, int value)> refereeDrawHook;

  int workerThreads = 4;            // backend requests run here, never on I/O threads
  std::size_t workerQueueMax = 1024;  // queued backend requests before 503
  // Requests that hash a password (logins, registration, password changes) run on a pool of
  // their own, so a burst of them never holds up data, token and room requests. More threads
  // than the backend's hashing places: a thread mostly waits there, and the backend refuses a
  // login of an account that already has a few in line at once (429) instead of after a wait
  // in this pool's queue.
  int hashWorkerThreads = 16;
  std::size_t hashQueueMax = 512;
};

}  // namespace quorvana::server::net
