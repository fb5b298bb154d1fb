#pragma once
// One client of the room service: its authentication, lobby membership, the room it is in
// and its message budget. Runs on its connection's loop; room work runs on the room's loop
// (at once when that is the same loop, which it is once the connection moved there) and its
// answers come back as notices. Work handed to other loops holds the session by a shared
// pointer, never by a raw pointer.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "server/net/Connection.h"
#include "server/net/FailedJoinThrottle.h"
#include "server/net/RoomsService.h"
#include "server/net/SenderBudget.h"

namespace quorvana::server::net {

class RoomsSession : public std::enable_shared_from_this<RoomsSession> {
 public:
  RoomsSession(std::shared_ptr<RoomsService> service, const std::shared_ptr<Connection>& connection);

  // `connection`: the session's own, alive for the call.
  void onMessage(std::string_view text, Connection& connection);
  void onClosed();

 private:
  struct QueuedEvent {
    int code;
    rooms::EventContent content;
  };
  // A joinRandomOrCreate request, kept for another try when a promised seat was lost.
  struct SeatSearch {
    rooms::Properties expected;
    int maxPlayers = 0;
    rooms::RoomOptions options;
    int attempt = 0;
  };

  std::shared_ptr<Connection> connection() const { return connection_.lock(); }
  void handle(std::string_view line, Connection& connection);
  bool plainEvent(std::string_view line, Connection& connection);
  void refereePlainEvent(int code, std::string_view contentJson);
  // `dropped`: the connection was lost, not left.
  void leaveAll(bool dropped = false);
  void reply(std::string text);
  void refuse(std::string_view op, rooms::RoomError error);
  std::chrono::milliseconds joinPause();
  void joinByNameFailed(std::string_view op, rooms::RoomError error);
  void badMessage(std::string_view op, std::string_view why);
  void authenticate(const std::string& op, const nlohmann::json& message, Connection& connection);
  void joinLobby();
  void queueEvent(const nlohmann::json& message);
  void flushEvents();
  void enter(const std::string& op, const nlohmann::json& message);
  bool readMaxPlayers(const nlohmann::json& message, int& maxPlayers) const;
  void joinRandomOrCreate(const nlohmann::json& message);
  void takeSeat(SeatSearch search);
  void seatLost(SeatSearch search);
  void beginJoin();
  void redirect(std::string_view op, const std::string& name, const std::string& url, bool seat);
  void create(const std::string& name, const rooms::RoomOptions& options);
  // `seated`: the join settles a seat the lobby promised (kept or given back).
  void tryJoin(std::string op, std::vector<std::shared_ptr<RoomHost>> candidates, std::size_t index,
               bool seated = false);
  void joinRefused(std::string op, std::vector<std::shared_ptr<RoomHost>> candidates, std::size_t index,
                   rooms::RoomError error);
  // The room's loop took `peer` in (`seated`: a promised seat); runs there.
  void joinedOnHost(const std::shared_ptr<RoomHost>& host, rooms::Outbox& out, const std::shared_ptr<Connection>& connection,
                    bool seated);
  void entered(const std::shared_ptr<RoomHost>& host);
  // `dropped`: the connection was lost (not a leave): a refereed match holds the seat.
  void leaveRoom(std::shared_ptr<RoomHost> host, std::shared_ptr<Connection> connection, bool dropped = false);
  // The room whose match holds a seat for this account, if any ("Back to your match").
  void findMatch();
  // Takes a held seat back: the room's referee says whether this account may.
  void rejoinMatch(const nlohmann::json& message);
  void setProperties(const nlohmann::json& message);
  // A spectator: the match a player plays in, a delay behind (MatchWatching.h).
  void watchPlayer(const nlohmann::json& message);
  void stopWatchingMatch();

  std::shared_ptr<RoomsService> service_;
  std::weak_ptr<Connection> connection_;
  rooms::PeerId peer_;
  FailedJoinThrottle failedJoins_{1};  // this connection's own
  ClientIdentity identity_;
  std::string address_;  // the network address of the connection, once authenticated
  bool authenticated_ = false;
  bool inLobby_ = false;
  bool pending_ = false;  // a create or join is on its way to a room's loop
  bool closed_ = false;
  std::shared_ptr<RoomHost> room_;
  std::weak_ptr<RoomHost> watched_;  // the room whose match this connection watches
  std::vector<QueuedEvent> events_;
  std::chrono::steady_clock::time_point arrived_;  // of the message being handled
  SenderBudget budget_;
};

}  // namespace quorvana::server::net
