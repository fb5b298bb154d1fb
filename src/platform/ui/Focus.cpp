/*
 * Remembers one button per world as the keyboard focus and moves it in answer to keys. The stored
 * button is checked anew on each read through focusedButton, so one that is hidden, disabled or
 * covered counts as no focus without having to be cleared. navigateFocus reads that state first,
 * lets Enter and Space press it, and for the other keys builds a fresh list of reachable buttons
 * to choose from.
 */
#include "platform/ui/Focus.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"

namespace quorvana {
namespace {

struct ButtonFocus {
  Ref<Button> button;
};

struct Candidate {
  Button* button;
  UiRect rect;
};

// The buttons a tap at their centre would press now, in reading order (rows of 24 units).
std::vector<Candidate> reachable(World& world) {
  std::vector<Candidate> out;
  forEachPlaced(world, [&](const GameObject& object, const UiRect& rect, float) {
    auto* button = const_cast<Button*>(object.GetComponent<Button>());
    if (!button || !button->interactable || !button->isActiveAndEnabled() || rect.w < 4 || rect.h < 4) return;
    if (buttonAt(world, rect.center()) != button) return;  // covered by something drawn over it
    out.push_back({button, rect});
  });
  // Centres at y 100 and 105 both round to row 4, so x orders them; y 110 rounds to row 5 and
  // comes later.
  std::stable_sort(out.begin(), out.end(), [](const Candidate& a, const Candidate& b) {
    const float ay = std::round(a.rect.center().y / 24.0f), by = std::round(b.rect.center().y / 24.0f);
    return ay != by ? ay < by : a.rect.center().x < b.rect.center().x;
  });
  return out;
}

void focus(World& world, Button* button) {
  world.single<ButtonFocus>().button = Ref<Button>(button);
  // A text field takes the typing as soon as it has the focus.
  if (button)
    if (auto* field = button->gameObject().GetComponent<TextField>()) field->focus();
}

bool isWayBack(const std::string& name) {
  for (const char* word : {"Close", "Back", "Cancel", "No", "Stay", "Refuse", "Ok"})
    if (name.find(word) != std::string::npos) return true;
  return false;
}

}  // namespace

Button* focusedButton(World& world) {
  Button* button = world.single<ButtonFocus>().button.get();
  if (!button || !button->interactable || !button->isActiveAndEnabled()) return nullptr;
  const UiRect rect = rectOf(button->gameObject());
  return buttonAt(world, rect.center()) == button ? button : nullptr;
}

std::optional<UiRect> focusOutline(World& world) {
  Button* button = focusedButton(world);
  if (!button) return std::nullopt;
  return rectOf(button->gameObject());
}

bool navigateFocus(World& world, Key key) {
  Button* current = focusedButton(world);
  const bool arrow = key == Key::Left || key == Key::Right || key == Key::Up || key == Key::Down;
  // Past this line current is not null for Enter, Space and the arrows, which the click below
  // relies on.
  if ((arrow || key == Key::Enter || key == Key::Space) && !current) return false;
  if (key == Key::Enter || key == Key::Space) {
    current->click();
    return true;
  }
  const std::vector<Candidate> all = reachable(world);
  if (key == Key::Escape) {
    // The topmost way back: the last one drawn.
    for (auto it = all.rbegin(); it != all.rend(); ++it)
      if (isWayBack(it->button->gameObject().name())) {
        it->button->click();
        return true;
      }
    return false;
  }
  // With no button to go to, Tab still counts as handled. This also keeps the index sums below
  // from dividing by zero.
  if (all.empty()) return key == Key::Tab || key == Key::BackTab;
  auto at = std::find_if(all.begin(), all.end(), [&](const Candidate& c) { return c.button == current; });
  if (key == Key::Tab || key == Key::BackTab) {
    std::size_t i = 0;
    // Without a focus, Tab starts at the first button and BackTab at the last. Adding the size
    // before taking one away keeps the unsigned index from going below zero: of 3 buttons, BackTab
    // from 0 gives (0 + 3 - 1) % 3 = 2.
    if (at == all.end()) i = key == Key::Tab ? 0 : all.size() - 1;
    else if (key == Key::Tab) i = (static_cast<std::size_t>(at - all.begin()) + 1) % all.size();
    else i = (static_cast<std::size_t>(at - all.begin()) + all.size() - 1) % all.size();
    focus(world, all[i].button);
    return true;
  }
  if (!arrow || at == all.end()) return false;
  // The nearest button that way, a sideways step counting twice.
  const Vec2 from = at->rect.center();
  const Vec2 way = key == Key::Left ? Vec2{-1, 0} : key == Key::Right ? Vec2{1, 0} : key == Key::Up ? Vec2{0, -1} : Vec2{0, 1};
  const Candidate* best = nullptr;
  float bestScore = 0;
  for (const Candidate& c : all) {
    if (c.button == current) continue;
    const Vec2 d{c.rect.center().x - from.x, c.rect.center().y - from.y};
    // Distance in the arrow's direction; a button behind or level with the current one is skipped.
    // Going right, an offset of (100, 0) scores 100 and beats (60, 30), which scores 60 + 2 * 30 =
    // 120.
    const float along = d.x * way.x + d.y * way.y;
    if (along <= 1.0f) continue;
    const float side = std::fabs(d.x * way.y - d.y * way.x);
    const float score = along + 2.0f * side;
    if (!best || score < bestScore) {
      best = &c;
      bestScore = score;
    }
  }
  if (best) focus(world, best->button);
  // The arrow is used up even when no button lies that way.
  return true;
}

}  // namespace quorvana
