#pragma once
// Shows the sum of the last complete throw in its own text, every frame; nothing while a
// throw is still being read.
#include "platform/core/Component.h"

namespace quorvana {

class Text;

class DiceNumberTextScript : public Component {
 public:
  Text* text = nullptr;  // its own text, found when it wakes

  // The number shown, one per world (the screen's static field).
  struct Shown {
    int diceNumber = 0;
    bool visible = false;
  };
  static Shown& shown(World& world);

  void Awake() override;
  void Update() override;
};

}  // namespace quorvana
