#pragma once
// A decorative glow of the menu: hidden at first, it starts after a random 0-1 s and then plays
// "Menu_Effect" over and over at a random speed of 0.1-0.3 (a cycle lasts 1 / speed seconds),
// each cycle changing the glow's strength, so the menu shows a slow life without a redraw per
// frame.
#include "platform/core/Component.h"
#include "platform/ui/Image.h"

namespace quorvana {

class MenuEffect : public Cloneable<MenuEffect> {
 public:
  static constexpr const char* kState = "Menu_Effect";
  Ref<Image> picture;
  float speed = 0.0f;  // set when it starts

  void Start() override;
  void start();

 private:
  void cycle();
  bool bright_ = false;
};

}  // namespace quorvana
