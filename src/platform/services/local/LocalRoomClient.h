#pragma once
// One device's client of the in-process room hub: its RoomService. Requests go to the room
// logic at once; everything the room logic sends back (the room joined, players entering and
// leaving, the master client, events) waits in this client's inbox and reaches the world at
// its next frame, in the order it was sent, through World::post. Until then players(), the
// master client and the room's properties read as the device last learned them.
//
// Network timing for tests: holdIncoming() keeps the inbox closed until releaseIncoming(),
// which hands over everything held in one frame; delayNextEvent() makes one event (and what
// was sent to this device after it, so the order stays) arrive some seconds late.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/services/RoomService.h"
#include "platform/services/local/LocalRoomHub.h"
#include "server/rooms/RoomNotice.h"

namespace quorvana {

class World;

class LocalRoomClient : public RoomService, public std::enable_shared_from_this<LocalRoomClient> {
 public:
  using Properties = server::rooms::Properties;
  using RoomOptions = server::rooms::RoomOptions;
  using RoomError = server::rooms::RoomError;

  LocalRoomClient(std::shared_ptr<LocalRoomHub::State> hub, World& world, server::rooms::PeerId peer, std::string name);
  ~LocalRoomClient() override;

  // ---- RoomService
  bool raiseEvent(int code, const EventContent& content) override;
  bool inRoom() const override { return !room_.name.empty(); }
  std::string roomName() const override { return room_.name; }
  std::vector<RoomPlayer> players() const override;
  std::string localPlayerName() const override { return name_; }
  int localActorNumber() const override { return room_.myActorNumber; }
  int masterActorNumber() const override { return room_.masterActorNumber; }
  void setKeepAliveInBackground(float seconds) override { keepAlive_ = seconds; }
  float keepAliveInBackground() const override { return keepAlive_; }
  bool leaveRoom() override;
  int subscribeEvents(EventHandler handler) override;
  int subscribePlayerEntered(PlayerHandler handler) override;
  int subscribePlayerLeft(PlayerHandler handler) override;
  void unsubscribe(int id) override;

  // ---- rooms (the matchmaking side; the answer arrives as the room-joined notice)
  RoomError createRoom(const std::string& name, const RoomOptions& options = {});
  RoomError joinRoom(const std::string& name);
  RoomError joinRandom(const Properties& expected, int maxPlayers = 0);
  const Properties& roomProperties() const { return room_.customProperties; }
  // Disconnects from the hub: the others see this device leave. Later requests fail.
  void disconnect();

  // ---- network timing
  void holdIncoming();
  // Opens the inbox: everything held arrives together at the world's next frame.
  void releaseIncoming();
  bool holding() const { return held_; }
  // The next event with `code` sent to this device arrives `seconds` later than it would.
  void delayNextEvent(int code, double seconds);
  std::size_t pendingIncoming() const { return inbox_.size(); }

  // ---- used by the hub
  void enqueue(server::rooms::RoomNotice notice);
  server::rooms::PeerId peer() const { return peer_; }

 private:
  struct Pending {
    server::rooms::RoomNotice notice;
    double due;
  };
  struct Subscription {
    int id;
    int kind;  // 0 events, 1 entered, 2 left
    EventHandler onEvent;
    PlayerHandler onPlayer;
  };

  // Delivers what is due, in order; schedules itself again while something waits.
  void pump();
  void schedulePump();
  void apply(const server::rooms::RoomNotice& notice);
  void forEachSubscriber(int kind, const std::function<void(const Subscription&)>& call);
  void notifyPlayer(int kind, const RoomPlayer& player);
  RoomError finish(RoomError error, const server::rooms::Outbox& out);

  std::shared_ptr<LocalRoomHub::State> hub_;
  World& world_;
  server::rooms::PeerId peer_;
  std::string name_;
  bool connected_ = true;
  server::rooms::RoomSnapshot room_;
  float keepAlive_ = 300.0f;

  std::deque<Pending> inbox_;
  bool held_ = false;
  bool pumpScheduled_ = false;
  std::map<int, double> delayNext_;  // event code -> extra seconds for its next arrival

  std::vector<Subscription> subscriptions_;
  int nextSubscription_ = 1;
};

}  // namespace quorvana
