#pragma once
// Small building blocks the scene builders share: a named node, a node with a text, and a
// button that acts on a controller looked up when it is tapped (so a tap after the
// controller is gone does nothing).
#include <functional>
#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

namespace quorvana {

inline GameObject& sceneNode(World& world, GameObject* parent, const std::string& name, bool active = true) {
  GameObject& object = world.createObject(name, parent);
  object.SetActive(active);
  return object;
}

inline GameObject& sceneText(World& world, GameObject* parent, const std::string& name, const std::string& text = {},
                             bool active = true) {
  GameObject& object = sceneNode(world, parent, name, active);
  object.AddComponent<Text>().text = text;
  return object;
}

// A button that calls `fn` on what `find` returns for the world at the moment of the tap.
template <class Target>
GameObject& controllerButton(World& world, GameObject* parent, const std::string& name, Target* (*find)(World&),
                             std::function<void(Target&)> fn) {
  GameObject& object = sceneNode(world, parent, name);
  World* home = &world;
  object.AddComponent<Button>().addListener([home, find, fn] {
    if (Target* target = find(*home)) fn(*target);
  });
  return object;
}

}  // namespace quorvana
