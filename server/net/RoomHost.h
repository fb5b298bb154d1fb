#pragma once
// The room host of the network server: one room on one event loop with the connections of its
// members, and the set of all hosts with the lobby steps around them. Every call on a host
// runs on its loop (runOn), so a relay is a plain function call and a write, with no lock.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "server/net/Connection.h"
#include "server/net/EventLoop.h"
#include "server/net/Metrics.h"
#include "server/rooms/Lobby.h"
#include "server/rooms/Room.h"

namespace quorvana::server::net {

struct RoomReferee;  // RoomReferee.h
class MatchBookingDesk;  // MatchBooking.h
class RoomHosts;       // below
class MatchRecordDesk;   // MatchRecording.h
struct RoomRefereeDeleter {
  void operator()(RoomReferee* referee) const;
};
struct MatchWatch;  // MatchWatching.cpp
struct MatchWatchDeleter {
  void operator()(MatchWatch* watch) const;
};

struct RoomHost {
  RoomHost(EventLoop& home, std::string name, const rooms::RoomOptions& options, const rooms::RoomLimits& limits,
           std::string version)
      : loop(home), room(std::move(name), options, limits), appVersion(std::move(version)) {}

  EventLoop& loop;
  rooms::Room room;  // loop only, like everything below
  std::string appVersion;
  std::vector<std::pair<rooms::PeerId, std::shared_ptr<Connection>>> members;  // in join order
  bool gone = false;  // emptied and removed: late joins find nothing
  std::optional<std::chrono::steady_clock::time_point> matchStarted;
  bool refereed = false;  // the server referees this room's matches
  std::unique_ptr<RoomReferee, RoomRefereeDeleter> referee;  // made at the first game event
  MatchBookingDesk* books = nullptr;  // refereed matches book stakes and prizes here
  RoomHosts* hosts = nullptr;         // the set it belongs to (held seats are listed there)
  std::chrono::milliseconds turnRing{20000};  // a refereed turn step's ring
  std::chrono::milliseconds seatHold{60000};  // a dropped player's seat is held this long
  std::chrono::milliseconds autoStep{1500};   // the pace of a turn the server plays
  MatchRecordDesk* records = nullptr;  // refereed matches' records are kept here
  std::unique_ptr<MatchWatch, MatchWatchDeleter> watch;  // the spectators of its match, once one came
  std::function<int(std::uint64_t, int, int)> drawHook;  // a test's dishonest referee (ServerConfig)

  std::shared_ptr<Connection> member(rooms::PeerId peer) const;

  // Sends each delivery of `out` once serialised to its recipients. `extra` is a connection
  // that just left the room and still gets its own notices.
  void deliver(rooms::Outbox& out, Metrics& metrics, rooms::PeerId extraPeer = 0,
               const std::shared_ptr<Connection>& extra = {});

  // The hot path of an event whose content is already checked: written once into a frame of
  // the loop's pool and queued to every other member. `content` is its JSON text (null, a
  // number or a text without escapes). Nothing happens when `sender` is not a member.
  void relay(rooms::PeerId sender, int code, std::string_view content, Metrics& metrics);

  // The game's start events are noted for the log.
  void noteEvent(int code);
};

// Runs `work` on the host's loop: at once when already there, else posted.
void runOn(const std::shared_ptr<RoomHost>& host, std::function<void()> work);

// Every room of the server by app version and name, and the lobby steps of their lives.
class RoomHosts {
 public:
  RoomHosts(rooms::Lobby& lobby, Metrics& metrics, const rooms::RoomLimits& limits)
      : lobby_(lobby), metrics_(metrics), limits_(limits) {}

  // New rooms go to the loop of these with the fewest rooms (the creator's own when it is one
  // of those), so rooms spread over the loops whatever order their creators connected in.
  // Without it a room is built on the loop it is asked for.
  void spreadOver(EventLoops& loops);
  // Rooms built from now on are refereed (RoomReferee.h).
  void refereeMatches(bool on) { refereed_ = on; }
  // Refereed rooms built from now on book their matches' stakes and prizes there.
  void bookMatches(MatchBookingDesk* books) { books_ = books; }
  // The turn ring, the seat hold and the pace of the server's own steps of refereed rooms
  // built from now on.
  void refereeTimes(std::chrono::milliseconds ring, std::chrono::milliseconds seatHold, std::chrono::milliseconds autoStep) {
    turnRing_ = ring;
    seatHold_ = seatHold;
    autoStep_ = autoStep;
  }

  // The accounts whose seats the match of `room` holds for them (a dropped connection), so
  // that a device of theirs finds its way back; replaces what the room listed before.
  void listHeldSeats(const std::string& version, const std::string& room, const std::vector<std::string>& accounts);
  // The room that holds a seat for `account`, on this server or another one sharing the
  // lobby; empty when none.
  std::string heldSeatOf(const std::string& version, const std::string& account);


  // Refereed rooms built from now on keep their matches' records there.
  void recordMatches(MatchRecordDesk* records) { records_ = records; }
  // A test's dishonest referee for rooms built from now on (ServerConfig::refereeDrawHook).
  void alterDraws(std::function<int(std::uint64_t, int, int)> hook) { drawHook_ = std::move(hook); }

  // Claims the name (generated when empty) and builds the room on `loop` (or a loop with fewer
  // rooms, see spreadOver); null when taken.
  std::shared_ptr<RoomHost> create(EventLoop& loop, const std::string& version, const std::string& name,
                                   const rooms::RoomOptions& options);
  std::shared_ptr<RoomHost> find(const std::string& version, const std::string& name);
  // Every room of an app version (a spectator's search for a player's match).
  std::vector<std::shared_ptr<RoomHost>> all(const std::string& version);

  // Promises a seat (Lobby::promiseSeat) and finds its room, building it as create does when the
  // lobby claimed a new one. The lock is held around both, so a room the lobby lists as
  // promised is always found here. Null when the room is being removed, when the lobby could
  // not be asked, or when the room is on another server (then `elsewhere` holds the seat, with
  // that server's address).
  std::shared_ptr<RoomHost> promiseSeat(EventLoop& loop, const std::string& version, const rooms::Properties& expected,
                                        int maxPlayers, const rooms::RoomOptions& options, bool& created,
                                        rooms::Lobby::Seat& elsewhere);

  // After a join, leave or change on the host's loop: publishes the room's state or removes
  // it once empty. `seated`: a join that settles a promised seat.
  void afterChange(RoomHost& host, bool seated = false);

  rooms::Lobby& lobby() { return lobby_; }
  // After the loops stopped: the rooms still open let their members go (a member's session
  // holds its room, which holds the member: a leave the stopped loop never ran would keep both).
  void releaseAll();

 private:
  using RoomKey = std::pair<std::string, std::string>;  // app version, room name

  std::shared_ptr<RoomHost> build(EventLoop& loop, const std::string& version, const std::string& name,
                                  const rooms::RoomOptions& options);
  // Caller holds the lock.
  EventLoop& homeFor(EventLoop& creators);

  rooms::Lobby& lobby_;
  Metrics& metrics_;
  rooms::RoomLimits limits_;
  std::mutex mutex_;
  std::map<RoomKey, std::shared_ptr<RoomHost>> rooms_;
  std::vector<EventLoop*> loops_;     // set once, before the first session
  bool refereed_ = false;             // set once, before the first session
  MatchBookingDesk* books_ = nullptr;  // set once, before the first session
  MatchRecordDesk* records_ = nullptr;  // set once, before the first session
  std::function<int(std::uint64_t, int, int)> drawHook_;  // set once, before the first session
  std::map<const EventLoop*, std::size_t> roomsOn_;  // under the lock
  std::chrono::milliseconds turnRing_{20000}, seatHold_{60000}, autoStep_{1500};  // set once, before the first session
  std::map<RoomKey, std::string> heldSeats_;  // (app version, account) -> room; under the lock
};

}  // namespace quorvana::server::net
