#pragma once
// A choice among a few options. The window has no pop-up lists, so a tap on it (a Button on the
// same object) moves to the next option and wraps; its label shows the chosen option's text.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Text.h"

namespace quorvana {

class Dropdown : public Cloneable<Dropdown> {
 public:
  std::vector<std::string> options;
  int value = 0;
  ObjectHandle label;  // a Text showing the chosen option
  std::vector<std::function<void(int)>> onValueChanged;

  std::string chosenText() const {
    return value >= 0 && value < static_cast<int>(options.size()) ? options[static_cast<std::size_t>(value)] : std::string();
  }
  void setValue(int index) {
    if (options.empty()) return;
    const int n = static_cast<int>(options.size());
    index = ((index % n) + n) % n;
    const bool changed = index != value;
    value = index;
    showChosen();
    if (!changed) return;
    auto listeners = onValueChanged;
    for (auto& listener : listeners) listener(value);
  }
  void next() { setValue(value + 1); }
  void showChosen() {
    if (GameObject* object = label.get())
      if (auto* text = object->GetComponent<Text>()) text->text = chosenText();
  }
};

}  // namespace quorvana
