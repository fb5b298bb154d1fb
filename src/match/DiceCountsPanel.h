#pragma once
// Dice in the open: during a match a panel (DICE) lists every player with the count of each
// face his dice showed so far and the sixes to expect from that many rolls, so anyone can see
// the dice run as dice do. It reads the seats' dice (GameDiceController::faceCounts): in a
// refereed match those are the server's rolls, which every device is shown alike.
#include <array>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace quorvana {

class DiceCountsPanel : public Cloneable<DiceCountsPanel> {
 public:
  static DiceCountsPanel* find(World& world);

  ObjectHandle window;                  // shown and hidden by Toggle
  std::array<ObjectHandle, 4> rows;     // a Text per seat, in turn order

  void Awake() override;
  void Update() override;
  // Closed, the panel has nothing to do: the event clock may pass its frames.
  std::int64_t idleUpdates(double step, std::int64_t limit) const override;
  // DICE: opens or closes the panel.
  void Toggle();

  // "Ann  1:3 2:1 3:4 4:1 5:5 6:9  sixes 9, expected 3.8"
  static std::string rowText(const std::string& name, const std::array<int, 6>& faces);

 private:
  void refresh();
  std::array<std::array<int, 6>, 4> shown_{};
  int seatsShown_ = -1;
};

}  // namespace quorvana
