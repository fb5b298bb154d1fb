/*
 * Turns key presses into clicks on the match's own buttons and keeps the pawns' number and pick
 * marks in step with the pawns that can be moved. Start() subscribes press() to the keys; an arrow
 * key changes nothing but picked_, and the next Update() redraws the marks from it. Both paths go
 * through mySeat() and then ask highlighted() afresh, so no stored list of movable pawns can go
 * stale between a frame and a key.
 */
#include "scenes/game/KeyboardPlay.h"

#include <algorithm>
#include <vector>

#include "board/LudoPawnController.h"
#include "match/GameGUIController.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/ui/Button.h"
#include "rules/BoardState.h"
#include "rules/FixedList.h"
#include "scenes/game/GameScene.h"
#include "state/PlayerObject.h"

namespace quorvana {
namespace {

Button* tappable(GameObject* object) {
  if (!object || !object->activeInHierarchy()) return nullptr;
  auto* button = object->GetComponent<Button>();
  return button && button->interactable ? button : nullptr;
}

// The player's pawns that wait for a tap now (asked every frame: a list of fixed places).
rules::FixedList<int, rules::kPawns> highlighted(const PlayerObject& me) {
  rules::FixedList<int, rules::kPawns> out;
  for (std::size_t k = 0; k < me.pawns.size(); ++k) {
    GameObject* object = me.pawns[k].get();
    auto* pawn = object ? object->GetComponent<LudoPawnController>() : nullptr;
    GameObject* ring = pawn ? pawn->highlight.get() : nullptr;
    // The pawn's ring decides whether it is movable, and its button must accept a tap too. Pawns
    // are visited in index order, so rings on pawns 3 and 1 give {1, 3}; the arrow keys and Enter
    // rely on that order.
    if (ring && ring->activeSelf() && tappable(object)) out.push_back(static_cast<int>(k));
  }
  return out;
}

}  // namespace

// The local person's seat while the match awaits him, or null. A seat the computer plays has no
// keys to show. The match controller is found once by name and then kept: the marks are checked
// every frame.
const PlayerObject* KeyboardPlay::mySeat() const {
  if (!match_.get()) match_ = Ref<GameGUIController>(findMatchController(world()));
  GameGUIController* match = match_.get();
  if (!match || !match->setupDone() || match->FinishWindowActive) return nullptr;
  // Checked before the cast: a negative index would turn into a huge std::size_t.
  if (match->myIndex < 0 || match->myIndex >= static_cast<int>(match->playerObjects.size())) return nullptr;
  const PlayerObject* me = match->playerObjects[static_cast<std::size_t>(match->myIndex)].get();
  return me && !me->isBot ? me : nullptr;
}

void KeyboardPlay::Start() {
  // The listener holds a Ref instead of `this`, so a key that arrives after the component is gone
  // finds null and does nothing.
  Ref<KeyboardPlay> self(this);
  listenToKeys(world(), gameObject().handle(), [self](Key key) {
    if (KeyboardPlay* keys = self.get()) keys->press(key);
  });
}

bool KeyboardPlay::showMarks(bool apply) const {
  const PlayerObject* me = mySeat();
  const auto movable = me ? highlighted(*me) : rules::FixedList<int, rules::kPawns>{};
  // picked_ is kept between turns, so it may name a pawn that cannot move now; its mark then stays
  // hidden.
  const bool pickedMovable = std::find(movable.begin(), movable.end(), picked_) != movable.end();
  bool asShown = true;
  for (std::size_t k = 0; k < numbers.size() || k < picks.size(); ++k) {
    const bool offered = std::find(movable.begin(), movable.end(), static_cast<int>(k)) != movable.end();
    for (const auto* list : {&numbers, &picks}) {
      GameObject* mark = k < list->size() ? (*list)[k].get() : nullptr;
      // With movable {0, 2} and picked_ 2, numbers 0 and 2 show but pick 2 alone.
      const bool shown = list == &numbers ? offered : offered && pickedMovable && picked_ == static_cast<int>(k);
      if (!mark || mark->activeSelf() == shown) continue;
      asShown = false;
      if (apply) mark->SetActive(shown);
    }
  }
  return asShown;
}

std::int64_t KeyboardPlay::idleUpdates(double, std::int64_t limit) const { return showMarks(false) ? limit : 0; }

void KeyboardPlay::Update() { showMarks(true); }

void KeyboardPlay::press(Key key) {
  if (key == Key::Escape) {
    // Handled before mySeat() is asked, so the dialog also opens when the seat is a bot's or the
    // finish window is up.
    if (GameObject* dialog = leaveDialog.get()) dialog->SetActive(!dialog->activeSelf());
    return;
  }
  const PlayerObject* me = mySeat();
  if (!me) return;
  if (key == Key::Space) {
    if (Button* dice = tappable(me->dice.get())) dice->click();
    return;
  }
  const auto movable = highlighted(*me);
  if (movable.empty()) return;
  auto tapPawn = [&](int k) {
    if (Button* pawn = tappable(me->pawns[static_cast<std::size_t>(k)].get())) pawn->click();
  };
  switch (key) {
    case Key::Digit1:
    case Key::Digit2:
    case Key::Digit3:
    case Key::Digit4: {
      // Relies on the four digit keys being consecutive in Key: Digit3 gives pawn 2.
      const int k = static_cast<int>(key) - static_cast<int>(Key::Digit1);
      for (int m : movable)
        if (m == k) tapPawn(k);
      return;
    }
    case Key::Left:
    case Key::Right:
    case Key::Up:
    case Key::Down: {
      std::size_t at = 0;
      for (std::size_t i = 0; i < movable.size(); ++i)
        if (movable[i] == picked_) at = i;
      const bool forward = key == Key::Right || key == Key::Down;
      // With movable {0, 2, 3} and no pick, a forward key starts at 2 and wraps to pawn 0, a
      // backward key starts at 0 and wraps to pawn 3. Adding the size before subtracting 1 keeps
      // the unsigned position from going below zero.
      if (picked_ < 0) at = forward ? movable.size() - 1 : 0;
      at = forward ? (at + 1) % movable.size() : (at + movable.size() - 1) % movable.size();
      picked_ = movable[at];
      return;
    }
    case Key::Enter: {
      const int k = picked_ >= 0 ? picked_ : movable.front();
      for (int m : movable)
        if (m == k) tapPawn(k);
      return;
    }
    default: return;
  }
}

}  // namespace quorvana
