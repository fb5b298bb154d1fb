/*
 * Plays matches by the rules over load-test connections, so that a server sees plausible traffic
 * with or without a referee. The members of a room share one RefereedGame, whose local
 * MatchMachine decides what to send next. prepareRoom() has to set it up before start() sends the
 * opening events. From then on advance() takes the steps, called from tick() one at a time or, in
 * flat mode, chained from onEvent(). Two steps wait for the server, and only onEvent() leaves
 * them: the roll's answer and the hand-over reaching the next player.
 */
#include "RefereedTraffic.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include "rules/MatchMachine.h"
#include "server/referee/RefereeCodes.h"
#include "rules/PositionText.h"

namespace quorvana::bench {

namespace codes = quorvana::server::referee;

// One room's match as its members see it.
struct RefereedGame {
  enum class Step { AskRoll, AwaitRoll, Move, EndTurn, AwaitTurn, Restart };
  rules::MatchMachine match{rules::MatchSetup{}};
  // The index is the seat number that match.turn() returns. The clients are not owned and must
  // outlive the game.
  std::vector<LoadClient*> seats;  // in turn order (names compared byte by byte)
  int first = 0;
  // Starting at Restart makes the first advance() open a match the same way as later ones.
  Step step = Step::Restart;
  int value = 0;
  int pawn = -1;
  std::int64_t rollAskedAt = 0;
  bool refereed = true;  // false: the roller draws and sends DiceRoll itself, as before the referee
  std::uint32_t random = 1;
};

namespace refereed {
namespace {

// The content goes into the message unchanged, so it must already be JSON: a bare number or the
// result of quoted(). The frame is only queued here and leaves with a later flush().
void send(LoadClient& client, LoopState& state, int code, const std::string& contentJson) {
  client.ws.queueText("{\"type\":\"raiseEvent\",\"code\":" + std::to_string(code) + ",\"content\":" + contentJson + "}");
  state.markDirty(client);
}

// Nothing is escaped, so the text must not contain quotes, backslashes or control characters; this
// includes the client names joined for the start event.
std::string quoted(const std::string& text) { return "\"" + text + "\""; }

LoadClient& onTurn(RefereedGame& game) { return *game.seats[static_cast<std::size_t>(game.match.turn())]; }

// The roll of the player on turn is known: his move, or the end of his turn, comes next.
void rolled(RefereedGame& game, int value) {
  // A roll the match does not take, or one that leaves no pawn to move, gives pawn -1 and leads
  // straight to the end of the turn.
  const bool taken = game.match.roll(game.match.turn(), value).ok();
  game.value = value;
  game.pawn = taken ? game.match.computerMove() : -1;
  game.step = game.pawn >= 0 ? RefereedGame::Step::Move : RefereedGame::Step::EndTurn;
}

// Takes the room's next step; in flat mode steps follow one another until a roll is awaited.
void advance(RefereedGame& game, LoopState& state, bool chain) {
  do {
    switch (game.step) {
      case RefereedGame::Step::AwaitRoll: return;
      case RefereedGame::Step::Restart: {
        LoadClient& creator = *game.seats[static_cast<std::size_t>(game.first)];
        std::string list;
        for (LoadClient* seat : game.seats) list += (list.empty() ? "" : ";") + seat->name;
        send(creator, state, codes::kStartGame, quoted(list));
        send(creator, state, codes::kReadyToPlay, quoted(std::string(32, 'a')));
        rules::MatchSetup setup;
        setup.seats = static_cast<int>(game.seats.size());
        setup.first = game.first;
        setup.corners = rules::gameCorners(setup.seats);
        // A finished match cannot go on, so a new one replaces it, with the same seats and the
        // same first player.
        game.match = rules::MatchMachine(setup);
        game.step = RefereedGame::Step::AskRoll;
        break;
      }
      case RefereedGame::Step::AskRoll:
        // Taken before the request is queued, so the roll latency includes the time the frame
        // waits for its flush.
        game.rollAskedAt = nowNs();
        if (!game.refereed) {
          // The device's own roll, sent to the others.
          game.random = game.random * 1664525u + 1013904223u;
          // Uses the upper 16 bits: 40000 there gives 40000 % 6 = 4 and so a roll of 5. The result
          // lies between 1 and 6.
          const int value = static_cast<int>(game.random >> 16) % 6 + 1;
          send(onTurn(game), state, codes::kDiceRoll,
               quoted(std::to_string(value) + ";" + std::to_string(game.match.turn()) + ";" + std::to_string(game.rollAskedAt)));
          rolled(game, value);
          break;
        }
        send(onTurn(game), state, codes::kRollRequest, std::to_string(game.match.turn()));
        game.step = RefereedGame::Step::AwaitRoll;
        return;
      case RefereedGame::Step::AwaitTurn: return;
      case RefereedGame::Step::Move: {
        const int seat = game.match.turn();
        send(onTurn(game), state, codes::kPawnMove,
             quoted(std::to_string(game.pawn) + ";" + std::to_string(seat) + ";" + std::to_string(game.value) + ";" +
                    std::to_string(nowNs())));
        // Must be fetched before move(), after which the turn may have passed and onTurn() would
        // name the next player.
        LoadClient& mover = onTurn(game);
        game.match.move(seat, game.pawn);
        if (game.match.over()) {
          game.step = RefereedGame::Step::Restart;
        } else if (game.match.turn() != seat) {
          // The move finished the seat and its turn passed: its device still hands it over.
          send(mover, state, codes::kNextPlayerTurn, std::to_string(seat));
          game.step = RefereedGame::Step::AwaitTurn;
          return;
        } else {
          // The same seat is still on turn: it rolls again if the match awaits a roll, otherwise
          // it hands over.
          game.step = game.match.awaiting() == rules::Awaiting::Roll ? RefereedGame::Step::AskRoll : RefereedGame::Step::EndTurn;
        }
        break;
      }
      case RefereedGame::Step::EndTurn: {
        const int seat = game.match.turn();
        if (game.refereed) {
          // The hash describes the position before the hand-over, so it has to be computed before
          // pass() changes the match.
          send(onTurn(game), state, codes::kNextPlayerTurn,
               quoted(std::to_string(seat) + ";" + rules::hashText(rules::positionHash(game.match.state()))));
        } else {
          send(onTurn(game), state, codes::kNextPlayerTurn, std::to_string(seat));
        }
        if (!game.match.pass(seat, rules::PassReason::TurnOver).ok()) game.match.pass(seat, rules::PassReason::RingRanOut);
        // The next player rolls once the hand-over reached him.
        game.step = game.match.over() ? RefereedGame::Step::Restart : RefereedGame::Step::AwaitTurn;
        if (game.match.over()) break;
        return;
      }
    }
  } while (chain);
}

// Stops at the first character that is no digit, so "4;1;77" gives 4; text without a leading
// number gives 0.
std::int64_t leadingInt(std::string_view text) {
  std::int64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

}  // namespace

void prepareRoom(LoadRoom& room, int first, bool refereed) {
  auto game = std::make_shared<RefereedGame>();
  game->refereed = refereed;
  game->random = static_cast<std::uint32_t>(first * 7919 + 17);
  // Empty places are skipped, so seat numbers run without gaps and can differ from the actor
  // index.
  for (LoadClient* client : room.byActor)
    if (client) game->seats.push_back(client);
  std::stable_sort(game->seats.begin(), game->seats.end(),
                   [](const LoadClient* a, const LoadClient* b) { return a->name.compare(b->name) < 0; });
  game->first = first;
  room.game = std::move(game);
}

void start(LoadClient& client, LoopState& state, const LoadSettings& settings) {
  RefereedGame& game = *client.room->game;
  // Of the room's members only the first player's client acts, so calling this for each of them
  // still starts one match.
  if (&client != game.seats[static_cast<std::size_t>(game.first)]) return;
  advance(game, state, /*chain=*/false);  // the start
  advance(game, state, settings.mode == LoadMode::Flat);
}

void tick(LoadClient& client, LoopState& state) {
  if (client.gone || !client.room || !client.room->game) return;
  // Whichever member's tick this is, it moves the whole room one step on; while the room waits for
  // a roll or a hand-over, nothing happens.
  advance(*client.room->game, state, /*chain=*/false);
}

void onEvent(LoadClient& receiver, std::string_view line, std::int64_t now, LoopState& state, bool measuring,
             const LoadSettings& settings) {
  LoadFigures& figures = state.figures;
  ++figures.delivered;
  RefereedGame& game = *receiver.room->game;
  // Returns the rest of the line after the key, not just its value, so the readers must stop by
  // themselves, as leadingInt() does.
  auto field = [line](std::string_view key) -> std::string_view {
    const std::size_t at = line.find(key);
    return at == std::string_view::npos ? std::string_view{} : line.substr(at + key.size());
  };
  const std::int64_t code = leadingInt(field("\"code\":"));
  std::string_view content = field("\"content\":");
  if (!content.empty() && content.front() == '"') content.remove_prefix(1);
  if (code == codes::kRefused) {
    ++figures.badEvents;
    if (figures.firstError.empty()) figures.firstError.assign(line.substr(0, 300));
    return;
  }
  if (measuring) ++figures.measuredDeliveries;
  if (code == codes::kNextPlayerTurn) {
    // The hand-over reaches several members, but only the copy for the player now on turn counts.
    // The local match has already passed the turn, so onTurn() is the next player.
    if (game.step == RefereedGame::Step::AwaitTurn && &receiver == &onTurn(game)) {
      game.step = RefereedGame::Step::AskRoll;
      if (settings.mode == LoadMode::Flat) advance(game, state, /*chain=*/true);
    }
    return;
  }
  if (code == codes::kDiceRoll && !game.refereed) {
    // value;seat;sent-at, relayed from the roller.
    const std::size_t at = content.find(';', content.find(';') + 1);
    // The time sent is in nanoseconds and the figure in microseconds, hence the division. With
    // fewer than two semicolons the position is npos and no sample is added.
    if (measuring && at != std::string_view::npos) figures.latency.add((now - leadingInt(content.substr(at + 1))) / 1000);
    return;
  }
  if (code == codes::kPawnMove) {
    // pawn;seat;value;sent-at
    std::size_t at = 0;
    // In "3;1;5;9000" the position goes to 1, 3 and 5, and the text after it is the time sent,
    // 9000.
    for (int i = 0; i < 3 && at != std::string_view::npos; ++i) at = content.find(';', at + 1);
    if (measuring && at != std::string_view::npos) figures.latency.add((now - leadingInt(content.substr(at + 1))) / 1000);
    return;
  }
  if (code != codes::kDiceRoll || game.step != RefereedGame::Step::AwaitRoll || &receiver != &onTurn(game)) return;
  // value;seat;n, to the roller: his roll is here (every member gets it; only the roller's own
  // copy of the roll now awaited counts, not a copy of the one before).
  const int value = static_cast<int>(leadingInt(content));
  const std::size_t seatAt = content.find(';');
  if (seatAt == std::string_view::npos || leadingInt(content.substr(seatAt + 1)) != game.match.turn()) return;
  if (measuring) figures.rollLatency.add((now - game.rollAskedAt) / 1000);
  rolled(game, value);
  if (settings.mode == LoadMode::Flat) advance(game, state, /*chain=*/true);
}

}  // namespace refereed
}  // namespace quorvana::bench
