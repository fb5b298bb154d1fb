#pragma once
// The shared pictures of the game (built-in avatars, emoji in packs), on the scene object
// "StaticGameVariablesContainer", kept across scene loads.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Picture.h"

namespace quorvana {

class StaticGameVariablesController : public Cloneable<StaticGameVariablesController> {
 public:
  static constexpr const char* kObjectName = "StaticGameVariablesContainer";

  std::vector<Picture> avatars;
  std::vector<Picture> emoji;
  int emojiPerPack = 12;
  int packsCount = 6;

  void Awake() override;
  // Destroys its scene object at once if it still exists.
  void destroy();
  // The controller on the world's "StaticGameVariablesContainer", or nullptr.
  static StaticGameVariablesController* find(World& world);
};

}  // namespace quorvana
