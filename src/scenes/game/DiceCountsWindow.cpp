/*
 * Builds the match's dice count panel with the button that toggles it, and the badge that counts
 * spectators. Panel and badge start hidden, while the components that manage them sit on a holder
 * that stays active and reach them through handles.
 */
#include "scenes/game/DiceCountsWindow.h"

#include "match/DiceCountsPanel.h"
#include "match/WatchersLabel.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "scenes/shared/SceneLook.h"

namespace quorvana {

void buildDiceCountsWindow(World& world, GameObject& root) {
  GameObject& holder = world.createObject("DiceCounts", &root);
  auto& panel = holder.AddComponent<DiceCountsPanel>();
  GameObject& window = look::place(world.createObject("DiceCountsWindow", &holder), {0, -330}, {700, 300});
  look::paint(window, "panel", {1.0f, 1.0f, 1.0f, 0.94f});
  look::label(world, &window, "Title", "Dice so far", {0, 115}, {660, 50}, 28, look::kInk, true);
  for (int s = 0; s < 4; ++s) {
    // Row s is centred at y = 60 - 52s, so the four rows stand at 60, 8, -44 and -96, all inside a
    // window reaching from -150 to 150.
    GameObject& row = look::label(world, &window, "DiceRow" + std::to_string(s), "", {0, 60.0f - 52.0f * static_cast<float>(s)},
                                  {680, 48}, 20, look::kInk);
    panel.rows[static_cast<std::size_t>(s)] = row.handle();
  }
  window.SetActive(false);
  panel.window = window.handle();
  World* home = &world;
  GameObject& button = look::button(world, &holder, "DiceCountsButton", "", {-280, -600}, {140, 60}, look::kPanel, [home] {
    // The panel is looked up at each tap, so a tap does nothing once it is gone.
    if (DiceCountsPanel* p = DiceCountsPanel::find(*home)) p->Toggle();
  });
  look::label(world, &button, "Label", "DICE", {}, {140, 60}, 28, look::kInk);

  GameObject& watchers = look::place(world.createObject("WatchersCount", &holder), {250, 600}, {190, 48});
  look::paint(watchers, "button", {0.16f, 0.18f, 0.26f, 0.85f}).raycastTarget = false;
  look::label(world, &watchers, "Label", "", {}, {190, 48}, 24, look::kWhite, true);
  watchers.SetActive(false);
  holder.AddComponent<WatchersLabel>().label = watchers.handle();
}

}  // namespace quorvana
