#pragma once
// What every session of the room service shares: settings, metrics, the token check, the
// per-account join throttle, the room hosts and the lobby's members (who get room list
// updates). Thread-safe where sessions of several loops meet (hosts, lobby members).

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "server/net/ClientAuth.h"
#include "server/net/Connection.h"
#include "server/net/FailedJoinThrottle.h"
#include "server/net/MatchBooking.h"
#include "server/net/MatchRecording.h"
#include "server/net/Metrics.h"
#include "server/net/RoomHost.h"
#include "server/net/ServerConfig.h"

namespace quorvana::server::net {

struct RoomsService {
  RoomsService(const ServerConfig& c, Metrics& m, TokenCheck t, rooms::Lobby& lobby, rooms::RoomLimits lim)
      : config(c),
        metrics(m),
        tokens(t),
        failedJoinsPerAddress(200000, {c.codeMissesPerAddressPerMinute, std::chrono::minutes(1), std::chrono::minutes(1)}),
        limits(lim),
        hosts(lobby, m, lim) {}

  const ServerConfig& config;
  Metrics& metrics;
  TokenCheck tokens;
  FailedJoinThrottle failedJoinsPerAccount;
  FailedJoinThrottle failedJoinsPerAddress;
  rooms::RoomLimits limits;
  RoomHosts hosts;
  // Refereed matches book their stakes and prizes here (when the server has books).
  std::unique_ptr<MatchBookingDesk> books;
  // Refereed matches' records are kept here (when the backend keeps records).
  std::unique_ptr<MatchRecordDesk> records;

  rooms::Lobby& lobby() { return hosts.lobby(); }

  // Lobby members get the room list now and the updates from then on (flushLobby).
  void joinLobby(const std::string& version, rooms::PeerId peer, const std::shared_ptr<Connection>& connection);
  void leaveLobby(const std::string& version, rooms::PeerId peer);
  void flushLobby();

 private:
  // Held while a list or an update is sent, so each member sees its list first and then only
  // newer updates.
  std::mutex lobbyMutex_;
  std::map<std::string, std::map<rooms::PeerId, std::weak_ptr<Connection>>> lobbyMembers_;
};

}  // namespace quorvana::server::net
