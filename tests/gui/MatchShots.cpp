// Writes the match screen's small menu for the docs, in a real window: a two-player match with
// the MENU button tapped, the friend request to the opponent and LEAVE offered; or, with
// `dice`, a four-player match a while in with its DICE panel open, or with `watching`, a match
// the server says two spectators watch.
// `match_shots [dice|watching] OUTPUT.png`, under a virtual display.
#include <cstdio>
#include <string>

#include "app/LocalMatch.h"
#include "match/GameGUIController.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/sdl/SdlDriver.h"
#include "platform/services/local/LocalRoomClient.h"
#include "platform/ui/Button.h"

int main(int argc, char** argv) {
  using namespace quorvana;
  if (argc < 2) {
    std::fprintf(stderr, "usage: match_shots [dice] OUTPUT.png\n");
    return 2;
  }
  const bool dice = argc > 2 && std::string(argv[1]) == "dice";
  const bool watching = argc > 2 && std::string(argv[1]) == "watching";
  const char* output = argv[argc - 1];
  LocalMatchOptions options;
  options.step = 1.0 / 60.0;
  LocalMatch match(dice ? std::vector<MatchSeat>{{false}, {true}, {true}, {true}} : std::vector<MatchSeat>{{false}, {false}}, options);
  match.start();
  LocalMatch::Device& device = match.device(0);
  match.runUntil([&] { return match.controller(device) && match.controller(device)->setupDone(); }, 10);
  const char* tapped = "MatchMenuButton";
  if (dice) {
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
