#pragma once
// The matchmaking screen's root (the registry's `matchPlayerObject`): shows the player's own
// picture and prepares the seat display each time the screen is shown.
#include "online/OnlineScreens.h"
#include "platform/core/Component.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace quorvana {

class SetMyData : public Component, public MatchmakingScreenView {
 public:
  Ref<Image> avatar;
  Ref<Text> name;
  ObjectHandle matchCanvas;
  ObjectHandle controlAvatars;  // the object with the ControlAvatars
  ObjectHandle backButton;

  void MatchPlayer() override;
  void setBackButton(bool show) override;
};

}  // namespace quorvana
