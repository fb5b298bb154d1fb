/*
 * Keeps the chosen computer level in three places that must agree: the preferences,
 * GameManager::offlineLevel and the colours of the buttons. OnEnable() loads the stored level into
 * the other two, and choose() writes all three.
 */
#include "menus/ComputerLevelChoice.h"

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/Prefs.h"
#include "platform/ui/Image.h"
#include "state/GameManager.h"

namespace quorvana {
namespace {

constexpr Color kChosen{0.13f, 0.45f, 0.87f, 1.0f};
constexpr Color kOther{0.95f, 0.96f, 0.98f, 1.0f};
constexpr Color kChosenInk{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Color kOtherInk{0.11f, 0.13f, 0.18f, 1.0f};

}  // namespace

rules::ComputerLevel storedComputerLevel(World& world) {
  const int stored = prefs(world).GetInt(kComputerLevelPref, static_cast<int>(rules::ComputerLevel::Normal));
  // Checked before the cast, so a stored number outside 0 to Hard never becomes a level; it is
  // logged and read as Normal, and the preference itself stays unchanged.
  if (stored < 0 || stored > static_cast<int>(rules::ComputerLevel::Hard)) {
    world.log().write("Unknown computer level in the preferences: " + std::to_string(stored));
    return rules::ComputerLevel::Normal;
  }
  return static_cast<rules::ComputerLevel>(stored);
}

void ComputerLevelChoice::OnEnable() {
  GameManager& gm = GameManager::Instance(world());
  if (GameObject* shown = row.get()) shown->SetActive(gm.offlineMode);
  // Runs for online tables too, where only the row is hidden.
  gm.offlineLevel = storedComputerLevel(world());
  mark(gm.offlineLevel);
}

void ComputerLevelChoice::choose(rules::ComputerLevel level) {
  GameManager::Instance(world()).offlineLevel = level;
  prefs(world()).SetInt(kComputerLevelPref, static_cast<int>(level));
  mark(level);
  log().write("Computer level " + std::string(rules::levelName(level)));
}

void ComputerLevelChoice::mark(rules::ComputerLevel level) {
  for (std::size_t k = 0; k < buttons.size(); ++k) {
    GameObject* button = buttons[k].get();
    if (!button) continue;
    // The level's number is the button's index, so the buttons array has to follow the enum's
    // order.
    const bool chosen = k == static_cast<std::size_t>(level);
    if (auto* image = button->GetComponent<Image>()) image->color = chosen ? kChosen : kOther;
    for (const auto& child : button->children())
      if (auto* text = child->GetComponent<Text>()) text->color = chosen ? kChosenInk : kOtherInk;
  }
}

}  // namespace quorvana
