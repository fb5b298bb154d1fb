/*
 * Puts the configured friend-invite reward into the label on its own object at start; without a
 * Text it does nothing.
 */
#include "menus/InviteRewardTextScript.h"

#include <string>

#include "platform/core/GameObject.h"
#include "state/StaticStrings.h"

namespace quorvana {

void InviteRewardTextScript::Start() {
  if (auto* label = gameObject().GetComponent<Text>())
    label->text = "Earn " + std::to_string(StaticStrings::rewardCoinsForFriendInvite) + " coins";
}

}  // namespace quorvana
