#pragma once
// An on/off switch. Toggles of one group (same `group` number under one parent) behave as a
// radio row: turning one on turns its siblings off. Listeners hear every change.
#include <functional>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

namespace quorvana {

class Toggle : public Cloneable<Toggle> {
 public:
  bool isOn = false;
  int group = 0;  // 0: alone
  ObjectHandle checkmark;  // shown while on
  std::vector<std::function<void(bool)>> onValueChanged;

  void setIsOn(bool on) {
    if (on == isOn) return;
    isOn = on;
    if (GameObject* mark = checkmark.get()) mark->SetActive(on);
    if (on && group != 0)
      if (GameObject* parent = gameObject().parent())
        for (const auto& sibling : parent->children())
          if (auto* other = sibling->GetComponent<Toggle>(); other && other != this && other->group == group) other->setIsOn(false);
    auto listeners = onValueChanged;
    for (auto& listener : listeners) listener(on);
  }
};

}  // namespace quorvana
