/*
 * Lays out the window that lists the player's past matches a page at a time. The rows are made
 * once and belong to positions on the page; MatchHistoryScreen, placed on the layer, gets handles
 * to them and to the status, dice and paging controls, and fills them in. Taps find that screen
 * through the world and pass on what was asked.
 */
#include "scenes/replay/MatchHistoryWindow.h"

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "replay/MatchHistoryScreen.h"
#include "scenes/shared/SceneLook.h"

namespace quorvana {

void buildMatchHistoryWindow(World& world, GameObject& root) {
  GameObject* window = nullptr;
  GameObject& layer = look::overlay(world, &root, kMatchHistoryWindow, {680, 1120}, window);
  auto& screen = layer.AddComponent<MatchHistoryScreen>();
  look::label(world, window, "Title", "Match history", {0, 500}, {600, 70}, 40, look::kInk, true);
  screen.status = look::label(world, window, "HistoryStatus", "", {0, 440}, {640, 44}, 24, look::kMuted).handle();
  screen.faces = look::label(world, window, "LifetimeDice", "", {0, 395}, {640, 44}, 22, look::kInk, true).handle();
  World* home = &world;
  for (int r = 0; r < kHistoryRowsPerPage; ++r) {
    // Rows are 106 high and 118 apart, leaving 12 between them: row 0 lies at y 300, row 2 at 64.
    GameObject& row = look::place(world.createObject("HistoryRow" + std::to_string(r), window),
                                  {0, 300.0f - 118.0f * static_cast<float>(r)}, {630, 106});
    look::paint(row, "button", look::kField);
    // `r` is the row's place on the page, not the number of a match; the screen has to combine it
    // with the current page.
    row.AddComponent<Button>().addListener([home, r] {
      if (MatchHistoryScreen* s = MatchHistoryScreen::find(*home)) s->OpenRow(r);
    });
    look::label(world, &row, "Label", "", {0, 0}, {610, 100}, 23, look::kInk);
    screen.rows[static_cast<std::size_t>(r)] = row.handle();
  }
  screen.previousPage = look::button(world, window, "HistoryPreviousButton", "<", {-250, -420}, {110, 80}, look::kPrimary, [home] {
    if (MatchHistoryScreen* s = MatchHistoryScreen::find(*home)) s->PreviousPage();
  }).handle();
  screen.nextPage = look::button(world, window, "HistoryNextButton", ">", {250, -420}, {110, 80}, look::kPrimary, [home] {
    if (MatchHistoryScreen* s = MatchHistoryScreen::find(*home)) s->NextPage();
  }).handle();
  const ObjectHandle self = layer.handle();
  look::button(world, window, "HistoryCloseButton", "CLOSE", {0, -500}, {240, 80}, look::kMuted, [self] {
    if (GameObject* l = self.get()) l->SetActive(false);
  });
}

}  // namespace quorvana
