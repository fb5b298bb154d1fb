#pragma once
// The profile editor: the player's name and avatar (one of the game's pictures, or "fb" for
// the social network's picture). Saving writes both to the player's data in one update and
// shows them in the menu at once.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace quorvana {

// On each avatar button.
class ProfilePictureController : public Component {
 public:
  Ref<Image> picture, frame;
};

class EditProfileController : public Component {
 public:
  static constexpr Color kSelected{0.12f, 0.62f, 0.32f, 1.0f};
  static constexpr Color kUnselected{1.0f, 1.0f, 1.0f, 1.0f};

  ObjectHandle changeName;  // the name input, carrying a Text
  ObjectHandle gridView;
  // Makes one avatar button (with a ProfilePictureController) under the grid, at `slot`.
  std::function<GameObject&(World& world, GameObject& grid, int slot)> makeAvatarButton;
  std::string avatarIndex;
  Ref<Text> PlayerNameMain;
  Ref<Image> PlayerAvatarMain;
  std::vector<Ref<Image>> buttons;  // the frames of every avatar button made

  void OnEnable() override;
  void ClickButton(const std::string& index, Ref<Image> border);
  void Save();

 private:
  std::vector<ObjectHandle> made_;
};

}  // namespace quorvana
