#pragma once
// Shared by the multi-device match tests: a LocalMatch whose humans play by themselves (a tap
// as soon as the dice or a pawn waits for one), and a record of every device's board at every
// turn start, so devices can be compared turn by turn.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/LocalMatch.h"
#include "board/LudoPawnController.h"
#include "match/GameGUIController.h"
#include "match/PlayerAvatarController.h"
#include "platform/core/World.h"
#include "platform/services/RecordingBackend.h"
#include "platform/services/local/LocalRoomClient.h"
#include "platform/services/local/RecordingHttpClient.h"
#include "scenes/game/GameScene.h"
#include "state/GameManager.h"
#include "state/NetEventCode.h"
#include "state/PlayerObject.h"

namespace quorvana::test {

// What every device must agree on at a turn start.
struct TurnSnapshot {
  int turn = -1;
  std::vector<std::array<int, 4>> pawns;
  std::vector<bool> canEnterHome;
  std::vector<int> active;  // 1 while the player plays on
  bool operator==(const TurnSnapshot&) const = default;
};

inline std::string describe(const TurnSnapshot& s) {
  std::string out = "turn " + std::to_string(s.turn) + " pawns";
  for (const auto& player : s.pawns) {
    out += " [";
    for (int p : player) out += std::to_string(p) + " ";
    out += "]";
  }
  return out;
}

inline TurnSnapshot snapshotOf(LocalMatch::Device& device) {
  TurnSnapshot s;
  GameGUIController* gui = findMatchController(*device.world);
  if (!gui) return s;
  s.turn = gui->currentPlayerIndex;
  for (int p = 0; p < static_cast<int>(gui->playerObjects.size()); ++p) {
    std::array<int, 4> positions{};
    for (int k = 0; k < 4; ++k) {
      LudoPawnController* pawn = LocalMatch::pawnOf(device, p, k);
      positions[static_cast<std::size_t>(k)] = pawn ? pawn->currentPosition : -9;
    }
    s.pawns.push_back(positions);
    s.canEnterHome.push_back(gui->playerObjects[static_cast<std::size_t>(p)]->canEnterHome);
    const PlayerAvatarController* frame = gui->avatarOf(p);
    s.active.push_back(frame && frame->Active ? 1 : 0);
  }
  return s;
}

struct PlayedMatch {
  LocalMatch match;
  std::vector<std::vector<TurnSnapshot>> turns;  // per device
  bool autoPlay = true;
  std::set<std::size_t> manual;  // devices whose human acts only when the test says so
  // Per device: the events other devices sent it, by code.
  std::vector<std::map<int, int>> received;
  // Per device: the pawn to tap among the highlighted ones (default: the first).
  std::function<int(std::size_t device, const std::vector<int>& lit)> choosePawn;

  PlayedMatch(std::vector<MatchSeat> seats, LocalMatchOptions options) : match(std::move(seats), std::move(options)) {
    turns.resize(match.devices().size());
    received.resize(match.devices().size());
  }

  void start() {
    for (std::size_t d = 0; d < match.devices().size(); ++d)
      if (auto& room = match.device(d).room)
        room->subscribeEvents([this, d](int code, const EventContent&, int) { ++received[d][code]; });
    match.start();
    for (std::size_t d = 0; d < match.devices().size(); ++d) listen(d);
    match.step();  // every started device runs its match setup: positions may be placed now
  }

  // Starts recording a device's turns once its scene exists.
  void listen(std::size_t d) {
    LocalMatch::Device& device = match.device(d);
    GameGUIController* gui = match.controller(device);
    if (!gui || gui->turnStartedListener) return;
    gui->turnStartedListener = [this, d](int) { turns[d].push_back(snapshotOf(match.device(d))); };
  }

  void step() {
    for (std::size_t d = 0; d < match.devices().size(); ++d) {
      listen(d);
      LocalMatch::Device& device = match.device(d);
      if (!autoPlay || manual.count(d) || device.left || device.seat < 0 || !match.controller(device)) continue;
      if (LocalMatch::diceAwaitsTap(device)) {
        LocalMatch::tapDice(device);
      } else if (auto lit = LocalMatch::highlightedPawns(device); !lit.empty()) {
        LocalMatch::tapPawn(device, choosePawn ? choosePawn(d, lit) : lit.front());
      }
    }
    match.step();
  }

  bool runUntil(const std::function<bool()>& done, double maxSeconds) {
    const double end = match.time() + maxSeconds;
    while (!done()) {
      if (match.time() >= end) return false;
      step();
    }
    return true;
  }
  void run(double seconds) {
    runUntil([] { return false; }, seconds);
  }
  bool playToTheEnd(double maxSeconds = 3000.0) {
    return runUntil([this] { return match.allFinished(); }, maxSeconds);
  }

  GameGUIController& gui(std::size_t d) { return *match.controller(match.device(d)); }

  // Runs until device `d`'s human may roll (at most `seconds`), then rolls `value`.
  bool rollOn(std::size_t d, int value, double seconds = 60.0) {
    LocalMatch::Device& device = match.device(d);
    if (!runUntil([&] { return LocalMatch::diceAwaitsTap(device); }, seconds)) return false;
    LocalMatch::forceNextDraw(*device.world, 1, 6, value);
    return LocalMatch::tapDice(device);
  }
  // Runs until every device's match has started its first turn.
  bool startTurns(double seconds = 10.0) {
    return runUntil([this] {
      for (auto& device : match.devices())
        if (!device.left && (!match.controller(device) || !match.controller(device)->AllPlayersReady)) return false;
      return true;
    }, seconds);
  }
  int onTurn(std::size_t d) { return gui(d).currentPlayerIndex; }

  // Where each device stands, for the message of a failed expectation.
  std::string report() {
    std::string out;
    for (std::size_t d = 0; d < match.devices().size(); ++d) {
      LocalMatch::Device& device = match.device(d);
      GameGUIController* g = match.controller(device);
      out += "device " + std::to_string(d) + (device.left ? " (left)" : "");
      if (g) {
        out += ": on turn " + std::to_string(g->currentPlayerIndex) + ", active " + std::to_string(g->ActivePlayersInRoom) +
               ", held " + std::to_string(g->heldEventCount()) + ", finished";
        for (const auto& p : g->playersFinished) out += " " + p->id;
        out += ", " + describe(snapshotOf(device));
      }
      out += "\n";
      std::vector<std::string> lines;
      for (const auto& line : device.world->log().lines())
        if (line != "TIME 0") lines.push_back(line);
      for (std::size_t i = lines.size() > 40 ? lines.size() - 40 : 0; i < lines.size(); ++i) out += "    " + lines[i] + "\n";
    }
    return out;
  }

  // Every pair of devices saw the same boards at the same turn starts.
  void expectDevicesAgreeTurnByTurn() {
    for (std::size_t d = 1; d < turns.size(); ++d) {
      const std::size_t common = std::min(turns[0].size(), turns[d].size());
      for (std::size_t k = 0; k < common; ++k) {
        if (!(turns[0][k] == turns[d][k])) {
          std::string before;
          for (std::size_t j = k > 3 ? k - 3 : 0; j < k; ++j) before += "  " + describe(turns[0][j]) + "\n";
          ADD_FAILURE() << "device " << d << " differs at turn start " << k << ":\n  device 0: " << describe(turns[0][k])
                        << "\n  device " << d << ": " << describe(turns[d][k]) << "\nbefore:\n" << before;
          return;
        }
      }
    }
  }

  std::vector<std::string> finishingOrder(std::size_t d) {
    std::vector<std::string> ids;
    for (const auto& player : gui(d).playersFinished) ids.push_back(player->id);
    return ids;
  }

  // The coins the device's own player holds now.
  int coins(std::size_t d) { return GameManager::Instance(*match.device(d).world).myPlayerData.GetCoins(); }

  std::size_t logCount(std::size_t d, const std::string& prefix) {
    std::size_t n = 0;
    for (const auto& line : match.device(d).world->log().lines())
      if (line.rfind(prefix, 0) == 0) ++n;
    return n;
  }
};

inline LocalMatchOptions quickBots(MyGameMode mode, std::uint64_t seed) {
  LocalMatchOptions options;
  options.mode = mode;
  options.seed = seed;
  Random random(seed);
  for (int i = 0; i < 100; ++i) {
    options.botDiceValues.push_back(random.between(1, 6));
    options.botDelays.push_back(random.range(0.2f, 0.5f));
  }
  return options;
}

}  // namespace quorvana::test
