#pragma once
// The realtime room service as the game sees it: the room this device is in, its players,
// the master client, and events. An event goes reliably, in order per sender, to the other
// members only; it is not kept for players who join later. Notifications arrive on the
// world's main thread, in the order they were sent: events and player notices of one room
// share one stream, so a player's last events arrive before the notice that he left.
#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace quorvana {

// The three shapes an event can carry.
using EventContent = std::variant<std::monostate, std::int32_t, std::string>;

struct RoomPlayer {
  std::string name;  // the player's account id
  int actorNumber = 0;
};

class RoomService {
 public:
  using EventHandler = std::function<void(int code, const EventContent& content, int senderActor)>;
  using PlayerHandler = std::function<void(const RoomPlayer& player)>;

  virtual ~RoomService() = default;

  // Raises an event to the other members; false (nothing sent) when not in a room or the code
  // is outside 0-199.
  virtual bool raiseEvent(int code, const EventContent& content) = 0;

  virtual bool inRoom() const = 0;
  // The name of the current room; empty when in none.
  virtual std::string roomName() const = 0;
  // Every member of the current room, this device included, in order of arrival.
  virtual std::vector<RoomPlayer> players() const = 0;
  // This device's name in rooms (its account id).
  virtual std::string localPlayerName() const = 0;
  virtual int localActorNumber() const = 0;
  virtual int masterActorNumber() const = 0;
  bool isMasterClient() const { return inRoom() && localActorNumber() == masterActorNumber(); }
  // How long the connection survives while the app is in the background.
  virtual void setKeepAliveInBackground(float seconds) = 0;
  virtual float keepAliveInBackground() const = 0;

  // The server's rooms referee their matches: it draws every roll, which a device asks for
  // (docs/protocol.md, "Refereed matches"). False for the in-process rooms of offline play,
  // whose devices draw their own dice.
  virtual bool serverRollsDice() const { return false; }

  // Leaves the current room; the others get a player-left notice. False when in none.
  virtual bool leaveRoom() = 0;

  // Subscriptions; each returns an id for unsubscribe().
  virtual int subscribeEvents(EventHandler handler) = 0;
  virtual int subscribePlayerEntered(PlayerHandler handler) = 0;
  virtual int subscribePlayerLeft(PlayerHandler handler) = 0;
  virtual void unsubscribe(int id) = 0;
};

}  // namespace quorvana
