/*
 * Decides who gets a key: Backspace goes to the focused text field, focus keys to navigateFocus,
 * and the rest to the newest listener whose owner is shown, with the focus as the last resort.
 * postKey and postText queue the same work on the world, so the receiver is chosen at delivery,
 * not when the key was pressed.
 */
#include "platform/ui/Keys.h"

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/ui/Focus.h"
#include "platform/ui/TextField.h"

namespace quorvana {

void listenToKeys(World& world, const ObjectHandle& owner, std::function<void(Key)> handle) {
  auto& entries = world.single<KeyListeners>().entries;
  // Drops entries whose owner is gone, so the list does not grow as screens come and go.
  std::erase_if(entries, [](const KeyListeners::Entry& e) { return !e.owner.get(); });
  entries.push_back({owner, std::move(handle)});
}

bool pressKey(World& world, Key key) {
  if (key == Key::Backspace) {
    if (TextField* field = focusedField(world)) field->erase();
    return true;
  }
  const bool moves = key == Key::Tab || key == Key::BackTab || key == Key::Enter || key == Key::Left || key == Key::Right ||
                     key == Key::Up || key == Key::Down;
  // Without a live focus, the arrows and Enter fall through to the listeners.
  if (moves && (key == Key::Tab || key == Key::BackTab || focusedButton(world))) return navigateFocus(world, key);
  auto& entries = world.single<KeyListeners>().entries;
  std::erase_if(entries, [](const KeyListeners::Entry& e) { return !e.owner.get(); });
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    GameObject* owner = it->owner.get();
    if (!owner || !owner->activeInHierarchy()) continue;
    auto handle = it->handle;  // a handler may add listeners
    handle(key);
    return true;
  }
  return navigateFocus(world, key);
}

void postKey(World& world, Key key) {
  World* home = &world;
  world.post([home, key] { pressKey(*home, key); });
}

}  // namespace quorvana

namespace quorvana {

void postText(World& world, std::string utf8) {
  World* home = &world;
  world.post([home, text = std::move(utf8)] {
    if (TextField* field = focusedField(*home)) field->type(text);
  });
}

}  // namespace quorvana
