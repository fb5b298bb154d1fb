/*
 * Takes both handles once, in Awake, so a later change of parent does not reach ptr.
 */
#include "board/HighlightFollowPawn.h"

#include "platform/core/GameObject.h"

namespace quorvana {

void HighlightFollowPawn::Awake() {
  tr = gameObject().handle();
  ptr = ObjectHandle(gameObject().parent());
}

}  // namespace quorvana
