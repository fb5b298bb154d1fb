#pragma once
// One device's client of the in-process room hub: its RoomService and RoomConnection, telling
// the same story as the network client (RoomClientBase). Requests go to the room logic at
// once; everything the room logic sends back (the lobby's list, the room joined or the
// refusal, players entering and leaving, the master client, events) waits in this client's
// inbox and reaches the world at its next frame, in the order it was sent, through
// World::post. Until then players(), the master client and the room's properties read as the
// device last learned them.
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

#include "platform/services/RoomClientBase.h"
#include "platform/services/local/LocalRoomHub.h"
#include "server/rooms/RoomNotice.h"

namespace quorvana {

class World;

class LocalRoomClient : public RoomClientBase, public std::enable_shared_from_this<LocalRoomClient> {
 public:
  using Properties = RoomProperties;
  using RoomOptions = quorvana::RoomOptions;
  using RoomError = server::rooms::RoomError;

  // Made by the hub (LocalRoomHub::client or connect).
  LocalRoomClient(std::shared_ptr<LocalRoomHub::State> hub, World& world, server::rooms::PeerId peer);
  ~LocalRoomClient() override;
  LocalRoomClient(const LocalRoomClient&) = delete;
  LocalRoomClient& operator=(const LocalRoomClient&) = delete;

  // ---- RoomService
  bool raiseEvent(int code, const EventContent& content) override;
  bool leaveRoom() override;

  // ---- RoomConnection. The token is not checked in process; the master is reached at once
  // (requests may follow in the same frame) and announced at the next frame.
  bool connect(const RoomConnectSettings& settings) override;
  // The others see this device leave; what was still in the inbox is dropped.
  void disconnect() override;
  bool joinLobby() override;
  bool leaveLobby() override;
  bool createRoom(const std::string& name, const RoomOptions& options) override;
  bool createRoom(const std::string& name) { return createRoom(name, RoomOptions{}); }
  bool joinRoom(const std::string& name) override;
  bool joinRandomRoom(const RoomProperties& expected, int maxPlayers) override;
  bool joinRandomOrCreateRoom(const RoomProperties& expected, int maxPlayers, const RoomOptions& options) override;
  bool setRoomOpen(bool open) override;
  bool setRoomVisible(bool visible) override;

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
  // What this client tells itself, in order with what the room logic sent.
  struct MasterReached {};
  struct LobbyLeft {};
  struct Refused {
    RoomRequest request;
    RoomFailure failure;
  };
  struct Ended {
    RoomDisconnect cause;
  };
  using Notice = std::variant<server::rooms::RoomNotice, MasterReached, LobbyLeft, Refused, Ended>;
  struct Pending {
    Notice notice;
    double due;
  };

  void push(Notice notice);
  // Delivers what is due, in order; schedules itself again while something waits.
  void pump();
  void schedulePump();
  void apply(const Notice& notice);
  void apply(const server::rooms::RoomNotice& notice);
  // Hands the room logic's answer to its recipients, with what the lobby's members must learn.
  void send(server::rooms::Outbox& out);
  // Changes the current room's options.
  bool update(const server::rooms::RoomUpdate& change);
  // Sends a room request; a refusal comes back as a notice of its own.
  bool request(RoomRequest kind, const std::function<RoomError(server::rooms::Outbox&)>& call);

  std::shared_ptr<LocalRoomHub::State> hub_;
  World& world_;
  server::rooms::PeerId peer_;
  bool registered_ = false;  // known to the room logic

  std::deque<Pending> inbox_;
  bool held_ = false;
  bool pumpScheduled_ = false;
  std::map<int, double> delayNext_;  // event code -> extra seconds for its next arrival
};

}  // namespace quorvana
