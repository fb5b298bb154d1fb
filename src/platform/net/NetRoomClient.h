#pragma once
// The room service of quorvana-server over its WebSocket protocol (docs/protocol.md, "Rooms"):
// one client is both the device's RoomService (inside a room) and its RoomConnection (master,
// lobby, matchmaking). The socket runs on the NetLoop; everything the server sends is parsed
// and handed to listeners and subscribers on the world's main thread at a frame. A message
// that does not parse, or carries fields of the wrong kind, is dropped with a log line; one
// the client cannot do without (its authentication, its room) ends the connection instead.
//
// The client does not reconnect: a lost connection is reported once with onDisconnected, and
// the owner decides (the game logs in again). Given several addresses (room servers sharing
// one lobby), the next connection after one that failed or was lost goes to the next address.
//
// A server that holds the asked-for room elsewhere answers "redirect": the client then opens
// a connection to the named server, authenticates there with the same token and asks for the
// room by name; the request stays the one the game made (its answer or refusal ends it).
#include <memory>
#include <string>
#include <vector>

#include "platform/services/RoomClientBase.h"

namespace quorvana {

class NetLoop;
class World;
class WebSocketClient;

class NetRoomClient final : public RoomClientBase {
 public:
  // `url`: the room service, "ws://host:port/rooms" (see webSocketUrl); `more`: other
  // servers of the same lobby, tried in turn after a connection to one fails.
  NetRoomClient(NetLoop& loop, World& world, std::string url, std::vector<std::string> more = {});
  ~NetRoomClient() override;
  NetRoomClient(const NetRoomClient&) = delete;
  NetRoomClient& operator=(const NetRoomClient&) = delete;

  bool raiseEvent(int code, const EventContent& content) override;
  bool leaveRoom() override;
  bool connect(const RoomConnectSettings& settings) override;
  void disconnect() override;
  bool joinLobby() override;
  bool leaveLobby() override;
  bool createRoom(const std::string& name, const RoomOptions& options) override;
  bool joinRoom(const std::string& name) override;
  bool joinRandomRoom(const RoomProperties& expected, int maxPlayers) override;
  bool joinRandomOrCreateRoom(const RoomProperties& expected, int maxPlayers, const RoomOptions& options) override;
  bool setRoomOpen(bool open) override;
  bool setRoomVisible(bool visible) override;
  bool findHeldMatch() override;
  bool rejoinMatch(const std::string& name) override;
  bool watchPlayer(const std::string& account) override;
  void stopWatching() override;
  // quorvana-server referees every match of its rooms.
  bool serverRollsDice() const override { return true; }

 private:
  struct Incoming;  // the readers of the server's messages, in the .cpp
  friend struct Incoming;

  void onText(const std::string& text);
  void onClosed(const std::string& reason);
  void handleLine(const std::string& line);
  // Ends the connection after a fault of the server's (a message the client cannot do without).
  void drop(const std::string& reason);
  void endConnection(RoomDisconnectCause cause, const std::string& reason);
  bool request(RoomRequest request, std::string message);
  // Opens a fresh socket to `url` with the connection's authentication, then sends `first`.
  void openSocket(const std::string& url, const std::string& first = {});
  // Goes to the server a redirect named and asks for the room there (`rejoin`: takes the
  // seat its match holds back there).
  void follow(const std::string& url, const std::string& room, bool seat, bool rejoin);
  void log(const std::string& line) const;

  NetLoop& loop_;
  World& world_;
  std::vector<std::string> urls_;  // the first, then the others of the lobby
  std::size_t next_ = 0;           // the address the next connection uses
  std::unique_ptr<WebSocketClient> socket_;
  int redirects_ = 0;       // followed for the request on its way
  bool following_ = false;  // the socket is one a redirect opened: its authenticated is expected
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // guards posted notifications
  bool authFailed_ = false;
};

}  // namespace quorvana
