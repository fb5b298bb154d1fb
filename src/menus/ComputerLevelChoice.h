#pragma once
// The row of computer levels (EASY, NORMAL, HARD) on the offline table screen: a tap chooses
// the level of the computer seats of the next match on this device, kept in the preferences.
// Hidden for online tables, whose computers play Normal.
#include <array>

#include "platform/core/Component.h"
#include "platform/ui/Text.h"
#include "rules/ComputerLevels.h"

namespace quorvana {

inline constexpr const char* kComputerLevelPref = "ComputerLevel";

class ComputerLevelChoice : public Component {
 public:
  ObjectHandle row;                      // shown only offline
  std::array<ObjectHandle, 3> buttons;   // Easy, Normal, Hard

  void OnEnable() override;
  // Chooses `level` for the next match and marks its button.
  void choose(rules::ComputerLevel level);

 private:
  void mark(rules::ComputerLevel level);
};

// The level the preferences hold (Normal when none or an unknown one is stored).
rules::ComputerLevel storedComputerLevel(World& world);

}  // namespace quorvana
