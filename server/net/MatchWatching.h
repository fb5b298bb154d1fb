#pragma once
// Spectators of a refereed match: a player's friend asks to watch the match he plays in
// (watchPlayer); a public room's match may be watched, a private one only when its host made
// the room with "sw" = 1. A spectator is no member: he sees the match's set-up and names at
// once, then every step of the match a fixed delay (10 s by default) after it happened, and
// the chat the players wrote as long after, and the end; he cannot act. The players see how
// many watch in the room property "wc" (set by the server). Everything runs on the room's loop.
//   <- {"type":"watching","room":..,"delayMs":D,"match":{"variant","first","seats":[{"name","computer","corner"}]}}
//   <- {"type":"watchSteps","steps":[[kind,seat,value,ms],...]}   (as in a match record)
//   <- {"type":"watchChat","name":..,"code":..,"content":..}
//   <- {"type":"watchEnded","order":[seat,...]}
#include <chrono>
#include <memory>
#include <string>

#include "server/net/Connection.h"
#include "server/net/Metrics.h"
#include "server/net/RoomHost.h"

namespace quorvana::server::net {

inline constexpr const char* kWatchersKey = "wc";
inline constexpr const char* kWatchingAllowedKey = "sw";

enum class WatchRefusal { None, NoMatch, Private };

// On the host's loop: `watcher` watches the room's running match, delayed by `delay`.
WatchRefusal watchMatch(const std::shared_ptr<RoomHost>& host, const std::shared_ptr<Connection>& watcher,
                        std::chrono::milliseconds delay, Metrics& metrics);
// On the host's loop: `watcher` stops watching (he asked, or his connection closed).
void stopWatching(const std::shared_ptr<RoomHost>& host, const Connection* watcher, Metrics& metrics);
// The in-match chat's codes (a phrase, an emoji): what spectators see of the chat.
inline bool isChatCode(int code) { return code == 175 || code == 176; }
// On the host's loop: a chat event a member raised (its content as JSON text, or as read),
// shown to the spectators a delay later.
void watchersChat(RoomHost& host, rooms::PeerId sender, int code, std::string_view contentJson);
void watchersChat(RoomHost& host, rooms::PeerId sender, int code, const rooms::EventContent& content);

}  // namespace quorvana::server::net
