#pragma once
// A picture drawn in its object's rectangle. `fillAmount` (0..1) draws only part of it, as a
// radial fill for rings (the turn timer) and a horizontal one otherwise.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Picture.h"

namespace quorvana {

enum class FillMethod { None, Radial, Horizontal };

class Image : public Cloneable<Image> {
 public:
  Picture sprite;
  Color color;
  FillMethod fillMethod = FillMethod::None;
  float fillAmount = 1.0f;
  bool raycastTarget = true;  // takes taps (for buttons under it)
};

}  // namespace quorvana
