// Writes the replay viewer's pictures for the docs, in a real window: a recorded match of two
// players and two computers part-way through, the seats by their display names
// (`replay_shots viewer OUTPUT.png`), or a spectator's live view with a player's chat bubble
// (`replay_shots spectator OUTPUT.png`), under a virtual display.
#include <cstdio>
#include <optional>
#include <string>

#include "RefereeTable.h"
#include "StillShot.h"
#include "platform/core/World.h"
#include "replay/ReplayViewer.h"
#include "scenes/replay/ReplayScene.h"

int main(int argc, char** argv) {
  using namespace quorvana;
  const std::string what = argc == 3 ? argv[1] : "";
  if (what != "viewer" && what != "spectator") {
    std::fprintf(stderr, "usage: replay_shots viewer|spectator OUTPUT.png\n");
    return 2;
  }
  server::referee::test::RefereeTable table(2, 2, "Classic", 5);
  std::optional<replay::MatchReplay> record;
  table.referee().setRecorder([&](replay::MatchReplay r) { record = std::move(r); });
  table.start();
  table.run();
  if (!record) return 1;
  std::size_t named = 0;
  for (auto& seat : record->seats)
    if (!seat.computer) seat.displayName = named++ == 0 ? "Mira" : "Tomasz";

  World world;
  registerReplayScene(world);
  if (what == "viewer") {
    openReplay(world, *record, "MenuScene");
    world.frame(0.0);
    if (ReplayViewer* viewer = ReplayViewer::find(world)) viewer->ScrubTo(0.6);
  } else {
    // What the match watcher hands the viewer from the room service: the set-up, half the
    // steps, a player's chat (no service runs here).
    openReplay(world, *record, "MenuScene");
    world.frame(0.0);
    ReplayViewer* viewer = ReplayViewer::find(world);
    if (!viewer) return 1;
    replay::MatchReplay setup = *record;
    for (auto& seat : setup.seats) {
      seat.displayName.clear();  // the live view is told account ids, and no places yet
      seat.place = 0;
    }
    viewer->startLive(setup, "Watching live, 10 s behind");
    viewer->appendLive({record->steps.begin(), record->steps.begin() + static_cast<std::ptrdiff_t>(record->steps.size() / 2)});
    const std::string words = "Nice move!";
    for (const auto& seat : record->seats)
      if (!seat.computer) {
        viewer->showBubble(seat.name, &words, -1);
        break;
      }
  }
  for (int i = 0; i < 3; ++i) world.frame(0.05);
  return showStill(world, argv[2]);
}
