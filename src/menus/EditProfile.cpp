/*
 * Lets the player pick a picture and a name, and applies them only on saving. OnEnable() rebuilds
 * the grid of picture buttons each time the panel appears, ClickButton() merely moves the marked
 * frame and avatarIndex, and Save() writes the choice to the player data, the main screen and the
 * registry. A picture picked but not saved is forgotten, since the next OnEnable() reads
 * avatarIndex from the player data again.
 */
#include "menus/EditProfile.h"

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/ui/Button.h"
#include "state/GameManager.h"
#include "state/MyPlayerData.h"
#include "state/StaticGameVariablesController.h"

namespace quorvana {

void EditProfileController::OnEnable() {
  GameManager& gm = GameManager::Instance(world());
  avatarIndex = gm.myPlayerData.GetAvatarIndex();
  if (GameObject* input = changeName.get())
    if (auto* text = input->GetComponent<Text>()) text->text = gm.nameMy;
  for (const auto& handle : made_)
    if (GameObject* old = handle.get()) world().destroy(*old);
  // The position given to makeAvatarButton is made_.size(), so the list must be empty here for the
  // first new button to get 0.
  made_.clear();
  buttons.clear();
  GameObject* grid = gridView.get();
  if (!grid || !makeAvatarButton) return;
  Ref<EditProfileController> self(this);
  auto add = [&](const Picture& sprite, const std::string& index) {
    GameObject& object = makeAvatarButton(world(), *grid, static_cast<int>(made_.size()));
    made_.push_back(object.handle());
    auto* pictureButton = object.GetComponent<ProfilePictureController>();
    if (!pictureButton) return;
    if (Image* picture = pictureButton->picture.get()) picture->sprite = sprite;
    Ref<Image> frame = pictureButton->frame;
    if (Image* f = frame.get()) f->color = avatarIndex == index ? kSelected : kUnselected;
    buttons.push_back(frame);
    if (auto* button = object.GetComponent<Button>()) {
      button->removeAllListeners();
      // The listener holds its own copy of index, which is only a reference here, and reaches the
      // editor through a Ref, so a click after the editor is gone does nothing.
      button->addListener([self, index, frame] {
        if (EditProfileController* editor = self.get()) editor->ClickButton(index, frame);
      });
    }
  };
  if (!gm.facebookAvatar.empty()) add(gm.facebookAvatar, "fb");
  if (auto* variables = StaticGameVariablesController::find(world()))
    for (std::size_t i = 0; i < variables->avatars.size(); ++i) add(variables->avatars[i], std::to_string(i));
}

void EditProfileController::ClickButton(const std::string& index, Ref<Image> border) {
  avatarIndex = index;
  for (const auto& frame : buttons)
    if (Image* f = frame.get()) f->color = kUnselected;
  if (Image* f = border.get()) f->color = kSelected;
}

void EditProfileController::Save() {
  GameManager& gm = GameManager::Instance(world());
  GameObject* input = changeName.get();
  const Text* typed = input ? input->GetComponent<Text>() : nullptr;
  const std::string name = typed ? typed->text : std::string();
  gm.myPlayerData.UpdateUserData({{MyPlayerData::AvatarIndexKey, avatarIndex}, {MyPlayerData::PlayerName, name}});
  if (Text* main = PlayerNameMain.get()) main->text = name;
  gm.nameMy = name;
  Picture chosen;
  if (avatarIndex == "fb") {
    chosen = gm.facebookAvatar;
  } else {
    auto* variables = StaticGameVariablesController::find(world());
    char* end = nullptr;
    const long index = std::strtol(avatarIndex.c_str(), &end, 10);
    // strtol stops at the first character it cannot use, so "2x" is refused by the *end test,
    // while an empty string would read as 0 and needs its own test. With 5 avatars, 0 to 4 pass.
    if (!variables || avatarIndex.empty() || *end != '\0' || index < 0 || index >= static_cast<long>(variables->avatars.size())) {
      log().write("Unknown avatar " + avatarIndex);
      return;
    }
    chosen = variables->avatars[static_cast<std::size_t>(index)];
  }
  if (Image* main = PlayerAvatarMain.get()) main->sprite = chosen;
  gm.avatarMy = chosen;
  gameObject().SetActive(false);
}

}  // namespace quorvana
