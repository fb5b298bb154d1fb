/*
 * Copies the world's one shared number record into this object's text on every frame, so code that
 * changes the record needs no reference to the text.
 */
#include "diceroll/DiceNumberTextScript.h"

#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/ui/Text.h"

namespace quorvana {

DiceNumberTextScript::Shown& DiceNumberTextScript::shown(World& world) { return world.single<Shown>(); }

void DiceNumberTextScript::Awake() { text = gameObject().GetComponent<Text>(); }

void DiceNumberTextScript::Update() {
  if (!text) return;
  const Shown& s = shown(world());
  text->text = s.visible ? std::to_string(s.diceNumber) : std::string();
}

}  // namespace quorvana
