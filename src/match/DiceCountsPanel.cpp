/*
 * Keeps a table of dice face counts on screen while its window is open. Each Update calls refresh,
 * which collects the counts from the seats' dice controllers and compares them with the copy last
 * drawn, so texts are rebuilt only after a change. The panel registers itself per world in Awake,
 * and find returns nothing useful before that.
 */
#include "match/DiceCountsPanel.h"

#include "board/GameDiceController.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/ui/Text.h"
#include "state/GameManager.h"
#include "state/PlayerObject.h"

namespace quorvana {
namespace {

struct CurrentDicePanel {
  Ref<DiceCountsPanel> panel;
};

}  // namespace

DiceCountsPanel* DiceCountsPanel::find(World& world) { return world.single<CurrentDicePanel>().panel.get(); }

void DiceCountsPanel::Awake() { world().single<CurrentDicePanel>().panel = this; }

std::string DiceCountsPanel::rowText(const std::string& name, const std::array<int, 6>& faces) {
  int rolls = 0;
  std::string counts;
  for (std::size_t f = 0; f < faces.size(); ++f) {
    counts += (f ? " " : "") + std::to_string(f + 1) + ":" + std::to_string(faces[f]);
    rolls += faces[f];
  }
  // Expected sixes in tenths, in whole numbers; adding 3, half of 6, rounds to nearest. For 23
  // rolls: (230 + 3) / 6 = 38, shown as 3.8.
  const int tenths = (rolls * 10 + 3) / 6;
  return name.substr(0, 10) + "  " + counts + "  sixes " + std::to_string(faces[5]) + ", expected " + std::to_string(tenths / 10) +
         "." + std::to_string(tenths % 10);
}

void DiceCountsPanel::Toggle() {
  GameObject* w = window.get();
  if (!w) return;
  w->SetActive(!w->activeSelf());
  // No seat count equals -1, so the refresh below redraws even when the counts are unchanged.
  seatsShown_ = -1;
  refresh();
}

std::int64_t DiceCountsPanel::idleUpdates(double, std::int64_t limit) const {
  const GameObject* w = window.get();
  return w && w->activeSelf() ? 0 : limit;
}

void DiceCountsPanel::Update() {
  GameObject* w = window.get();
  if (w && w->activeSelf()) refresh();
}

void DiceCountsPanel::refresh() {
  const auto& seats = GameManager::Instance(world()).playerObjects;
  bool changed = seatsShown_ != static_cast<int>(seats.size());
  std::array<std::array<int, 6>, 4> now{};
  for (std::size_t s = 0; s < seats.size() && s < now.size(); ++s) {
    GameObject* dice = seats[s] ? seats[s]->dice.get() : nullptr;
    // A seat without dice or without a controller keeps its zeros.
    if (auto* controller = dice ? dice->GetComponent<GameDiceController>() : nullptr) now[s] = controller->faceCounts;
    changed = changed || now[s] != shown_[s];
  }
  if (!changed) return;  // nothing to draw again
  shown_ = now;
  seatsShown_ = static_cast<int>(seats.size());
  for (std::size_t s = 0; s < rows.size(); ++s) {
    GameObject* row = rows[s].get();
    if (!row) continue;
    const bool seated = s < seats.size() && seats[s];
    row->SetActive(seated);
    if (seated)
      if (auto* text = row->GetComponent<Text>()) {
        // A player without a name is listed by id.
        const std::string& name = seats[s]->name.empty() ? seats[s]->id : seats[s]->name;
        text->text = rowText(name, now[s]);
      }
  }
}

}  // namespace quorvana
