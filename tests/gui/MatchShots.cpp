// Writes the match screen's small menu for the docs, in a real window: a two-player match with
// the MENU button tapped, the friend request to the opponent and LEAVE offered; with `results`,
// the results window of a finished two-player match with the server's figures and REMATCH
// offered, the opponent having asked already; with `dice`, a four-player match a while in with
// its DICE panel open; with `watching`, a match the server says two spectators watch.
// `match_shots [results|dice|watching] OUTPUT.png` (the word may also follow the file), under a
// virtual display.
#include <cstdio>
#include <string>

#include "app/LocalMatch.h"
#include "match/GameFinishWindowController.h"
#include "match/GameGUIController.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/sdl/SdlDriver.h"
#include "platform/services/local/LocalRoomClient.h"
#include "platform/ui/Button.h"
#include "state/NetEventCode.h"
#include "state/PlayerObject.h"

int main(int argc, char** argv) {
  using namespace quorvana;
  std::string mode;
  const char* output = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "results" || arg == "dice" || arg == "watching") mode = arg;
    else output = argv[i];
  }
  if (!output) {
    std::fprintf(stderr, "usage: match_shots [results|dice|watching] OUTPUT.png\n");
    return 2;
  }
  const bool results = mode == "results", dice = mode == "dice", watching = mode == "watching";
  LocalMatchOptions options;
  options.step = 1.0 / 60.0;
  if (results) options.mode = MyGameMode::Quick;
  LocalMatch match(dice ? std::vector<MatchSeat>{{false}, {true}, {true}, {true}} : std::vector<MatchSeat>{{false}, {false}}, options);
  match.start();
  LocalMatch::Device& device = match.device(0);
  match.runUntil([&] { return match.controller(device) && match.controller(device)->setupDone(); }, 10);
  const char* tapped = "MatchMenuButton";
  if (results) {
    // Both race a pawn home; each device taps its dice and its first highlighted pawn.
    match.placePawns(0, {50, -1, -1, -1});
    match.placePawns(1, {49, -1, -1, -1});
    match.setCanEnterHome(0, true);
    match.setCanEnterHome(1, true);
    GameGUIController* gui = match.controller(device);
    {
      // The stake and prizes a refereed server books and tells at the start.
      WorldScope scope(*device.world);
      gui->OnEvent(kStakeBookedEventCode, std::string("100;4900;200;0"), kServerActor);
    }
    const bool ended = match.runUntil([&] {
      for (auto& d : match.devices()) {
        if (LocalMatch::diceAwaitsTap(d)) LocalMatch::tapDice(d);
        const auto pawns = LocalMatch::highlightedPawns(d);
        if (!pawns.empty()) LocalMatch::tapPawn(d, pawns.front());
      }
      return gui->FinishWindowActive;
    }, 120);
    if (!ended) {
      std::fprintf(stderr, "the match did not end\n");
      return 1;
    }
    WorldScope scope(*device.world);
    // The prize the server booked, and the opponent's answer it tells.
    const bool won = gui->playersFinished.front()->id == LocalMatch::accountId(0, false);
    gui->OnEvent(kPrizeBookedEventCode, std::string(won ? "200;5100;main/1" : "0;4900;main/1"), kServerActor);
    auto* window = gui->GameFinishWindow.get()->GetComponent<GameFinishWindowController>();
    window->offerRematch(true);
    for (const auto& player : gui->playerObjects)
      if (player->id != LocalMatch::accountId(0, false)) window->rematchAnswer(player->name, true);
    tapped = nullptr;
  } else if (dice) {
    // The human rolls and moves as he is asked, until the match is well on.
    match.runUntil([&] {
      if (LocalMatch::diceAwaitsTap(device)) LocalMatch::tapDice(device);
      else if (auto lit = LocalMatch::highlightedPawns(device); !lit.empty()) LocalMatch::tapPawn(device, lit.front());
      return match.time() > 150.0;
    }, 200);
    tapped = "DiceCountsButton";
  } else if (watching) {
    server::rooms::PropertiesChanged counted;
    counted.properties["wc"] = std::int32_t{2};
    device.room->enqueue(counted);
    match.run(0.5);
    tapped = nullptr;
  } else {
    match.placePawns(0, {3, 12, -1, -1});
    match.placePawns(1, {20, 33, -1, -1});
  }
  if (tapped) {
    WorldScope scope(*device.world);
    GameObject* button = device.world->findEvenInactive(tapped);
    if (!button || !button->GetComponent<Button>()->click()) {
      std::fprintf(stderr, "no %s\n", tapped);
      return 1;
    }
  }
  WindowOptions window;
  window.width = 405;
  window.height = 720;
  window.sound = false;
  window.screenshot = output;
  window.screenshotAfter = 1.0;
  window.quitAfter = 1.2;
  window.advance = [&](double) { match.step(); };
  if (runWindow(*device.world, window) != 0) return 1;
  std::printf("wrote %s\n", window.screenshot.c_str());
  return 0;
}
