/*
 * Builds the dice table screen and wires its parts together. The DiceManager on the table object
 * is the hub: it is given the dice template, the parent for the dice and the reading zone, and the
 * zone in turn is given the script on the number text. The throw and back buttons are handed a way
 * to find the manager plus the method to call. The scene is registered under its name and built
 * when loaded; the menu button registers it if needed and loads it.
 */
#include "scenes/diceroll/DiceRollScene.h"

#include <string>

#include "diceroll/DiceCheckZoneScript.h"
#include "diceroll/DiceManager.h"
#include "diceroll/DiceNumberTextScript.h"
#include "diceroll/DiceReading.h"
#include "diceroll/DiceScript.h"
#include "diceroll/DiceTableView.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "scenes/shared/SceneNodes.h"

namespace quorvana {
namespace {

GameObject& placed(World& world, GameObject* parent, const std::string& name, Vec2 at, Vec2 size) {
  GameObject& object = sceneNode(world, parent, name);
  object.anchoredPosition = at;
  object.size = size;
  return object;
}

// Copies the parent's size for the label, so the parent must have its final size first;
// managerButton and addDiceRollButton set it before buttonFace.
Text& caption(World& world, GameObject& parent, const std::string& text, int fontSize, Color color) {
  GameObject& object = sceneText(world, &parent, "Label", text);
  object.size = parent.size;
  Text& t = *object.GetComponent<Text>();
  t.fontSize = fontSize;
  t.color = color;
  t.bold = true;
  return t;
}

// The look of the screen's buttons: an amber plate with a dark label.
void buttonFace(World& world, GameObject& object, const std::string& label) {
  auto& face = object.AddComponent<Image>();
  face.sprite.name = "button";
  face.color = Color{0.86f, 0.62f, 0.20f, 1.0f};
  caption(world, object, label, 30, Color{0.12f, 0.08f, 0.04f, 1.0f});
}

// A labelled button that calls `fn` on the screen's manager when tapped.
GameObject& managerButton(World& world, GameObject& parent, const std::string& name, const std::string& label, Vec2 at,
                          Vec2 size, void (DiceManager::*fn)()) {
  GameObject& object =
      controllerButton<DiceManager>(world, &parent, name, &DiceManager::find, [fn](DiceManager& m) { (m.*fn)(); });
  object.anchoredPosition = at;
  object.size = size;
  buttonFace(world, object, label);
  return object;
}

}  // namespace

DiceRollSceneObjects buildDiceRollScene(World& world, const DiceRollSceneOptions& options) {
  // Keeps components from waking before the fields set further down are in place.
  World::BuildScope scope(world);
  DiceRollSceneObjects out;
  GameObject& canvas = placed(world, nullptr, "DiceRollCanvas", {}, {720, 1280});
  out.canvas = canvas.handle();
  canvas.AddComponent<Image>().color = Color{0.06f, 0.06f, 0.09f, 1.0f};
  // The title spans x -160 to 240 and the back button, centred on -270, ends at -195, so the two
  // do not touch.
  GameObject& title = placed(world, &canvas, "Title", {40, 580}, {400, 80});
  caption(world, title, "Dice", 44, Color{0.95f, 0.90f, 0.78f, 1.0f});

  // The table: the manager, the reading zone and the dice live here; the view paints them.
  GameObject& table = placed(world, &canvas, "DiceTable", {0, 40}, {720, 960});
  out.table = table.handle();
  auto& manager = table.AddComponent<DiceManager>();
  // With paint off, out.view stays an empty handle; with it on, out.view and out.table name the
  // same object, as the view is a component of the table.
  if (options.paint) {
    auto& view = table.AddComponent<DiceTableView>();
    view.width = options.viewWidth;
    view.height = options.viewHeight;
    view.supersample = options.supersample;
    view.manager = &manager;
    out.view = table.handle();
  }

  GameObject& die = sceneNode(world, &table, "DiceTemplate", false);
  die.AddComponent<DiceScript>();
  // The side markers are told apart by name, from sideName(1) to sideName(6).
  for (int face = 1; face <= 6; ++face) sceneNode(world, &die, std::string(diceroll::sideName(face)));
  out.diceTemplate = die.handle();
  manager.diceTemplate = die.handle();
  manager.diceParent = table.handle();

  GameObject& zone = sceneNode(world, &table, "DiceCheckZone");
  out.zone = zone.handle();
  auto& reader = zone.AddComponent<DiceCheckZoneScript>();
  manager.checkZone = &reader;

  GameObject& number = placed(world, &canvas, "DiceNumberText", {0, -470}, {300, 120});
  out.number = number.handle();
  auto& numberText = number.AddComponent<Text>();
  numberText.fontSize = 96;
  numberText.bold = true;
  numberText.color = Color{1.0f, 0.93f, 0.70f, 1.0f};
  reader.numberText = &number.AddComponent<DiceNumberTextScript>();

  out.throwButton = managerButton(world, canvas, "ThrowButton", "Throw", {0, -580}, {260, 80}, &DiceManager::ThrowDice).handle();
  out.backButton =
      managerButton(world, canvas, "BackButton", "Back", {-270, 580}, {150, 70}, &DiceManager::CanceltoMainMenu).handle();
  return out;
}

void registerDiceRollScene(World& world, const DiceRollSceneOptions& options) {
  // The options are copied into the builder, so the caller's may be gone by load time; the handles
  // the builder returns are dropped here.
  world.addScene(kDiceRollSceneName, [options](World& w) { buildDiceRollScene(w, options); });
}

GameObject& addDiceRollButton(World& world, GameObject* parent) {
  // An earlier registration is kept, so options given there are not replaced by the defaults.
  if (!world.canLoadScene(kDiceRollSceneName)) registerDiceRollScene(world);
  GameObject& object = sceneNode(world, parent, "DiceRollButton");
  object.size = {200, 70};
  buttonFace(world, object, "Dice");
  // The listener keeps a plain pointer, so the world has to outlive the button.
  World* home = &world;
  object.AddComponent<Button>().addListener([home] { home->loadScene(kDiceRollSceneName); });
  return object;
}

}  // namespace quorvana
