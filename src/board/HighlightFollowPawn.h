#pragma once
// On a pawn's tap ring: remembers its own placement and its parent's when created.
#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace quorvana {

class HighlightFollowPawn : public Cloneable<HighlightFollowPawn> {
 public:
  ObjectHandle tr;   // own placement
  ObjectHandle ptr;  // the parent's
  void Awake() override;
};

}  // namespace quorvana
