// Writes the match screen's small menu for the docs, in a real window: a two-player match with
// the MENU button tapped, the friend request to the opponent and LEAVE offered; with `results`,
// the results window of a finished two-player match with the server's figures and REMATCH
// offered, the opponent having asked already.
// `match_shots OUTPUT.png [results]`, under a virtual display.
#include <cstdio>
#include <string>

#include "app/LocalMatch.h"
#include "match/GameFinishWindowController.h"
#include "match/GameGUIController.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/sdl/SdlDriver.h"
#include "platform/ui/Button.h"
#include "state/NetEventCode.h"
#include "state/PlayerObject.h"

int main(int argc, char** argv) {
  using namespace quorvana;
  if (argc < 2) {
    std::fprintf(stderr, "usage: match_shots OUTPUT.png\n");
    return 2;
  }
  const bool results = argc > 2 && std::string(argv[2]) == "results";
  LocalMatchOptions options;
  options.step = 1.0 / 60.0;
  if (results) options.mode = MyGameMode::Quick;
  LocalMatch match({{false}, {false}}, options);
  match.start();
  LocalMatch::Device& device = match.device(0);
  match.runUntil([&] { return match.controller(device) && match.controller(device)->setupDone(); }, 10);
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
  }
  if (!results) {
    WorldScope scope(*device.world);
    GameObject* menu = device.world->findEvenInactive("MatchMenuButton");
    if (!menu || !menu->GetComponent<Button>()->click()) {
      std::fprintf(stderr, "no menu button\n");
      return 1;
    }
  }
  WindowOptions window;
  window.width = 405;
  window.height = 720;
  window.sound = false;
  window.screenshot = argv[1];
  window.screenshotAfter = 1.0;
  window.quitAfter = 1.2;
  window.advance = [&](double) { match.step(); };
  if (runWindow(*device.world, window) != 0) return 1;
  std::printf("wrote %s\n", window.screenshot.c_str());
  return 0;
}
