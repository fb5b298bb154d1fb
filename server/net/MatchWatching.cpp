/*
 * Shows a refereed match to spectators after a delay, using state hung on the room's host and
 * touched only on its loop. watchMatch registers a connection, sends it the set-up and runs the
 * first tick. Each tick sends the steps and chat that have come due, drops spectators who are
 * finished or disconnected, and arms a timer for the next tick while anyone remains. Chat is
 * queued with its arrival time as players write it, whereas steps are read from the referee's own
 * record.
 */
#include "server/net/MatchWatching.h"

#include <algorithm>
#include <deque>

#include <boost/asio/steady_timer.hpp>

#include <nlohmann/json.hpp>

#include "replay/MatchReplay.h"
#include "replay/ReplayCodec.h"
#include "server/net/RoomReferee.h"
#include "server/referee/MatchReferee.h"

namespace quorvana::server::net {

using nlohmann::json;
using SteadyClock = std::chrono::steady_clock;

struct MatchWatch {
  explicit MatchWatch(EventLoop& loop) : timer(loop.io()) {}
  struct Watcher {
    std::weak_ptr<Connection> connection;
    // Serves only as an identity to compare and is not dereferenced, so it still matches while the
    // connection is closing and the weak pointer can no longer be locked.
    const Connection* key = nullptr;
    // Index of the next step to send. It starts at 0, so a late spectator first receives the whole
    // part of the match that is already due.
    std::size_t stepsSent = 0;
    // Arrival time of the last chat line sent to this spectator; only later lines are still owed
    // to him.
    SteadyClock::time_point chatSince;
  };
  struct Chat {
    SteadyClock::time_point at;
    std::string frame;
  };
  std::vector<Watcher> watchers;
  std::chrono::milliseconds delay{10000};
  int match = 0;  // the referee's number of the match watched
  std::deque<Chat> chat;
  boost::asio::steady_timer timer;
  // True while a wait is pending, so that several calls to arm do not start parallel chains of
  // ticks.
  bool armed = false;
};

namespace {

constexpr std::size_t kChatKept = 200;
constexpr std::chrono::milliseconds kTick{200};
// Indexed by the numeric value of a step's kind, so the order here must follow that enum.
constexpr const char* kStepNames[] = {"roll", "bonus", "move", "pass"};

void send(const std::shared_ptr<Connection>& connection, const json& message) { connection->send(makeFrame(message.dump())); }

void countWatchers(RoomHost& host, Metrics& metrics) {
  rooms::Outbox out;
  host.room.setServiceProperties({{kWatchersKey, static_cast<std::int32_t>(host.watch ? host.watch->watchers.size() : 0)}}, out);
  host.deliver(out, metrics);
}

void tick(const std::shared_ptr<RoomHost>& host, Metrics& metrics);

void arm(const std::shared_ptr<RoomHost>& host, Metrics& metrics) {
  MatchWatch& watch = *host->watch;
  // With nobody watching the chain of ticks ends here; the next watchMatch starts it again through
  // tick.
  if (watch.armed || watch.watchers.empty()) return;
  watch.armed = true;
  watch.timer.expires_after(kTick);
  // The timer holds the room weakly, so a pending wait does not keep a closed room alive.
  watch.timer.async_wait([weak = std::weak_ptr<RoomHost>(host), &metrics](boost::system::error_code ec) {
    auto room = weak.lock();
    if (ec || !room || !room->watch) return;
    // Cleared before tick runs, because tick calls arm again and would otherwise find the wait
    // still marked as pending.
    room->watch->armed = false;
    if (room->gone) {
      room->watch->watchers.clear();
      return;
    }
    tick(room, metrics);
  });
}

// Sends every spectator what became `delay` old; ends the watch of a match that is over.
void tick(const std::shared_ptr<RoomHost>& host, Metrics& metrics) {
  MatchWatch& watch = *host->watch;
  const referee::MatchReferee* match = refereeOf(*host);
  const auto now = SteadyClock::now();
  // Once the referee has moved on to another match, its steps must not reach spectators of the old
  // one, so the watch counts as over.
  const bool sameMatch = match && match->matchNumber() == watch.match;
  // The conditional yields a vector of its own, which this reference keeps alive until tick
  // returns.
  const auto& steps = sameMatch ? match->progress().steps : std::vector<replay::Step>{};
  // How far into the match spectators may see. With a 10 s delay, 12.5 s after the start this is
  // 2500, so a step at 2400 is sent and one at 2500 waits for the next tenth. During the first 10
  // s it is negative, which is why the step time is cast to a signed type before comparing.
  const auto dueMs = sameMatch ? std::chrono::duration_cast<std::chrono::milliseconds>(now - match->startedAt() - watch.delay).count() : 0;
  const bool over = !sameMatch || !match->running();
  std::size_t before = watch.watchers.size();
  // The predicate does the sending as well as the choosing: returning true removes the spectator,
  // either because his connection is gone or because he has been told the end.
  std::erase_if(watch.watchers, [&](MatchWatch::Watcher& w) {
    auto connection = w.connection.lock();
    if (!connection) return true;
    json batch = json::array();
    // A step's time is kept to a tenth of a second, rounded down: it is shown once the whole
    // tenth is a delay old, never early.
    while (w.stepsSent < steps.size() && static_cast<std::int64_t>(steps[w.stepsSent].atMs + replay::kStepTimeUnitMs) <= dueMs) {
      const replay::Step& step = steps[w.stepsSent++];
      batch.push_back(json::array({kStepNames[static_cast<int>(step.kind)], step.seat, step.value, step.atMs}));
    }
    if (!batch.empty()) send(connection, {{"type", "watchSteps"}, {"steps", std::move(batch)}});
    for (const auto& line : watch.chat)
      if (line.at > w.chatSince && line.at + watch.delay <= now) {
        connection->send(makeFrame(line.frame));
        w.chatSince = line.at;
      }
    // The last words of a match (a leaver's goodbye) still reach the spectator, a delay late.
    const bool chatDue = std::any_of(watch.chat.begin(), watch.chat.end(), [&](const auto& line) { return line.at > w.chatSince; });
    // The end is held back until the remaining steps and chat have been sent, since announcing it
    // earlier would give away the result ahead of the delay. The order is empty when the referee
    // already runs another match.
    if (over && w.stepsSent >= steps.size() && !chatDue) {
      send(connection, {{"type", "watchEnded"}, {"order", sameMatch ? match->finishingOrder() : std::vector<int>{}}});
      return true;
    }
    return false;
  });
  while (!watch.chat.empty() && watch.chat.front().at + watch.delay + kTick < now) watch.chat.pop_front();
  if (watch.watchers.size() != before) countWatchers(*host, metrics);
  arm(host, metrics);
}

}  // namespace

// Defined below the struct, where the type is complete, so the delete runs its destructor and
// cancels a pending timer.
void MatchWatchDeleter::operator()(MatchWatch* watch) const { delete watch; }

WatchRefusal watchMatch(const std::shared_ptr<RoomHost>& host, const std::shared_ptr<Connection>& watcher,
                        std::chrono::milliseconds delay, Metrics& metrics) {
  const referee::MatchReferee* match = refereeOf(*host);
  if (!match || !match->running()) return WatchRefusal::NoMatch;
  const bool privateRoom = host->room.intProperty("pc", -1) >= 0 && host->room.property("m").empty();
  // A missing property reads as 0, so a private room refuses spectators unless it was opened to
  // them explicitly.
  if (privateRoom && host->room.intProperty(kWatchingAllowedKey, 0) != 1) return WatchRefusal::Private;
  if (!host->watch) host->watch.reset(new MatchWatch(host->loop));
  MatchWatch& watch = *host->watch;
  // Step counts and chat belong to one match, so a new match number starts with empty lists.
  if (watch.match != match->matchNumber()) {
    watch.watchers.clear();
    watch.chat.clear();
    watch.match = match->matchNumber();
  }
  // The delay is shared by the whole room: the latest request sets it for those already watching
  // too.
  watch.delay = delay;
  // A connection that asks again is replaced, not counted twice, and gets the match from its first
  // step.
  std::erase_if(watch.watchers, [&](const MatchWatch::Watcher& w) { return w.key == watcher.get(); });
  // Starting the chat mark one delay back skips lines that were already due before he came, while
  // those still waiting reach him on time.
  watch.watchers.push_back({watcher, watcher.get(), 0, SteadyClock::now() - delay});
  const replay::MatchReplay& progress = match->progress();
  json seats = json::array();
  for (const auto& seat : progress.seats) seats.push_back({{"name", seat.name}, {"computer", seat.computer}, {"corner", seat.corner}});
  send(watcher, {{"type", "watching"},
                 {"room", host->room.name()},
                 {"delayMs", delay.count()},
                 {"match", {{"variant", replay::variantName(progress.variant)}, {"first", progress.first}, {"seats", seats}}}});
  countWatchers(*host, metrics);
  // Runs after the set-up message, so the client knows the seats before the first steps arrive.
  tick(host, metrics);
  return WatchRefusal::None;
}

void stopWatching(const std::shared_ptr<RoomHost>& host, const Connection* watcher, Metrics& metrics) {
  if (!host->watch) return;
  const std::size_t before = host->watch->watchers.size();
  std::erase_if(host->watch->watchers, [&](const MatchWatch::Watcher& w) { return w.key == watcher; });
  // The room property is rewritten only when someone was really removed. The timer is left alone:
  // if the list is now empty, its next tick does not arm another.
  if (host->watch->watchers.size() != before && !host->gone) countWatchers(*host, metrics);
}

void watchersChat(RoomHost& host, rooms::PeerId sender, int code, const rooms::EventContent& content) {
  std::string text;
  // Dumping through json adds the quotes and escapes the parser in the other overload expects.
  // Content that is neither text nor a number is not shown to spectators.
  if (const auto* words = std::get_if<std::string>(&content)) text = json(*words).dump();
  else if (const auto* number = std::get_if<std::int32_t>(&content)) text = std::to_string(*number);
  else return;
  watchersChat(host, sender, code, std::string_view(text));
}

void watchersChat(RoomHost& host, rooms::PeerId sender, int code, std::string_view contentJson) {
  // Nothing is stored while nobody watches, so chat from before the first spectator is not shown
  // later.
  if (!host.watch || host.watch->watchers.empty()) return;
  json content = json::parse(contentJson, nullptr, false);
  if (content.is_discarded()) return;
  // The sender's name is looked up now, because he may have left the room by the time the line is
  // shown. The frame is also encoded once here for all spectators.
  host.watch->chat.push_back({SteadyClock::now(), json{{"type", "watchChat"}, {"name", host.room.nameOf(sender)}, {"code", code},
                                                       {"content", std::move(content)}}
                                                      .dump()});
  // Caps memory during a burst of chat: the 201st line pushes out the oldest, even if it was still
  // waiting to be shown.
  if (host.watch->chat.size() > kChatKept) host.watch->chat.pop_front();
}

}  // namespace quorvana::server::net
