#pragma once
// On every pop-up screen: when the screen becomes active it plays "ShowScreen" on the screen's
// animator (the window grows into place); HideScreen() plays "HideScreen" (it shrinks), and the
// end of that state deactivates the screen (HideFinished()).
#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace quorvana {

class WindowTransitionController : public Cloneable<WindowTransitionController> {
 public:
  static constexpr const char* kShow = "ShowScreen";
  static constexpr const char* kHide = "HideScreen";
  static constexpr double kSeconds = 0.15;
  ObjectHandle window;  // what grows and shrinks (the screen's box)

  void Awake() override;
  void OnEnable() override;
  void HideScreen();
  void HideFinished();

 private:
  void scaleWindow(float from, float to);
};

}  // namespace quorvana
