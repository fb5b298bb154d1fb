#pragma once
// Plain data shared by the room logic, the lobby and the services built on them. Standard
// library only: the game's in-process room hub uses the same types as the network server.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quorvana::server::rooms {

// Identifies one connected client (a network session or an in-process device). Chosen by the
// caller; the room logic only compares and returns it.
using PeerId = std::uint64_t;

// A room property value or an event's content: none, a 32-bit signed integer or a text.
using Value = std::variant<std::monostate, std::int32_t, std::string>;
using EventContent = Value;

// Custom room properties by key. In an update, a none value removes the key.
using Properties = std::map<std::string, Value, std::less<>>;

// Event codes a client may raise.
inline constexpr int kMinEventCode = 0;
inline constexpr int kMaxEventCode = 199;

// Bounds on what a client may put into a room, checked before anything changes.
struct RoomLimits {
  int maxPlayersCap = 16;              // highest maxPlayers a room may ask for
  std::size_t maxNameBytes = 64;       // room and player names
  std::size_t maxKeyBytes = 32;        // property keys
  std::size_t maxTextBytes = 8192;     // one text value (property or event content)
  std::size_t maxProperties = 32;      // custom properties of one room
  std::size_t maxPropertyBytes = 12288;  // all keys and text values of one room together
  std::size_t maxLobbyKeys = 16;
};

// Definition of a new room; the defaults make an open, visible room for up to the cap.
struct RoomOptions {
  int maxPlayers = 0;  // 0: up to RoomLimits::maxPlayersCap
  bool isOpen = true;
  bool isVisible = true;
  Properties customProperties;
  std::vector<std::string> lobbyKeys;  // keys whose values the lobby lists and filters on
};

// A change made by a member; every field left empty stays as it is.
struct RoomUpdate {
  Properties properties;  // none values remove their key
  std::optional<bool> isOpen;
  std::optional<bool> isVisible;
  std::optional<int> maxPlayers;  // may not drop below the current player count
};

struct PlayerInfo {
  int actorNumber = 0;  // 1, 2, 3... in order of arrival, never reused within a room
  std::string name;
};

// What the lobby shows of a room.
struct RoomListing {
  std::string name;
  int playerCount = 0;
  int maxPlayers = 0;
  bool isOpen = true;
  bool isVisible = true;
  Properties lobbyProperties;  // only the lobby-listed keys that hold a value

  bool operator==(const RoomListing&) const = default;
};

// Everything a member reads of its room.
struct RoomSnapshot {
  std::string name;
  int myActorNumber = 0;
  int masterActorNumber = 0;
  int maxPlayers = 0;
  bool isOpen = true;
  bool isVisible = true;
  Properties customProperties;
  std::vector<std::string> lobbyKeys;
  std::vector<PlayerInfo> players;  // in actor number order
};

// Why a request was refused. Each has a stable wire code and a human reason.
enum class RoomError {
  None,
  NameTaken,
  NotFound,
  Full,
  Closed,
  NoMatch,
  NotInRoom,
  AlreadyInRoom,
  NameInUse,     // the same player name is already a member of that room
  BadEventCode,
  BadContent,
  BadOptions,
  BadProperties,
  BadName,
  FixedProperty,  // a member's change of a key the room's terms or the server own
};

std::string_view errorCode(RoomError error);    // e.g. "Full"
std::string_view errorReason(RoomError error);  // e.g. "the room is full"

}  // namespace quorvana::server::rooms
