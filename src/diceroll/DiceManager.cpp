/*
 * Drives a throw from spawning to settled dice. Each copied scene object is paired with a die in
 * the thrower; the frame update then turns elapsed time into fixed physics steps and passes each
 * result to the reading zone. The thrower is made in Start, so no dice can spawn or roll before
 * it.
 */
#include "diceroll/DiceManager.h"

#include "diceroll/DiceCheckZoneScript.h"
#include "diceroll/DiceScript.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/World.h"

namespace quorvana {
namespace {
struct CurrentDiceManager {
  Ref<DiceManager> manager;
};
}  // namespace

DiceManager* DiceManager::find(World& world) { return world.single<CurrentDiceManager>().manager.get(); }

void DiceManager::Awake() { world().single<CurrentDiceManager>().manager = this; }

void DiceManager::Start() {
  // The table's own random source, drawn from the device's: one seed, one throw.
  thrower_ = std::make_unique<diceroll::DiceThrower>(random().next());
  // Spawned while diceYposition is still 0, so in the first throw each die draws its own height;
  // the value drawn next gives later throws one shared height.
  SpawnDice(numberOfDice);
  diceYposition = random().between(7, 15);
}

void DiceManager::SpawnDice(int count) {
  GameObject* original = diceTemplate.get();
  if (!original || !thrower_) {
    log().write("DiceManager: no dice template to copy");
    return;
  }
  GameObject* parent = diceParent ? diceParent.get() : original->parent();
  for (int n = 0; n < count; ++n) {
    const int height = diceYposition > 0 ? diceYposition : random().between(6, 15);
    GameObject& copy = world().instantiate(*original, parent);
    copy.setName("Dice " + std::to_string(diceObjects.size()));
    copy.SetActive(true);
    if (auto* script = copy.GetComponent<DiceScript>()) {
      script->die = thrower_->addDie(static_cast<float>(height));
      script->manager = this;
    }
    diceObjects.push_back(copy.handle());
  }
  if (auto* zone = checkZone.get()) zone->ClearReadings();
}

void DiceManager::ThrowDice() {
  if (!thrower_) return;
  for (const ObjectHandle& die : diceObjects)
    if (GameObject* object = die.get()) world().destroy(*object);
  // Emptied before the spawn so that names start again at "Dice 0".
  diceObjects.clear();
  thrower_->clear();
  pending_ = 0.0;
  SpawnDice(numberOfDice);
  diceYposition = random().between(7, 15);
}

void DiceManager::CanceltoMainMenu() { world().loadScene("MenuScene"); }

void DiceManager::Update() {
  if (!thrower_ || thrower_->dice().empty() || thrower_->settled()) {
    pending_ = 0.0;
    return;
  }
  pending_ += world().deltaTime();
  int steps = 0;
  // A frame of 0.02 s runs two steps of 1/120 s and leaves about 0.003 s in pending_ for the next
  // frame.
  while (pending_ >= diceroll::DicePhysics::kStep && steps < kMaxStepsPerFrame && !thrower_->settled()) {
    thrower_->step();
    if (auto* zone = checkZone.get()) zone->OnPhysicsStep(*thrower_);
    pending_ -= diceroll::DicePhysics::kStep;
    ++steps;
  }
  // Twelve steps cover 0.1 s; a frame of 0.25 s drops the other 0.15 s instead of carrying it
  // over.
  if (steps == kMaxStepsPerFrame) pending_ = 0.0;
}

}  // namespace quorvana
