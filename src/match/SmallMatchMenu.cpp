#include "match/SmallMatchMenu.h"

#include <vector>

#include "match/FriendRequest.h"
#include "match/GameGUIController.h"
#include "match/MatchRoom.h"
#include "platform/core/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/services/BackendService.h"
#include "platform/services/DeviceServices.h"
#include "state/GameManager.h"
#include "state/NetEventCode.h"

namespace quorvana {
namespace {

std::string codeOf(const BackendResult& result) { return result.code.empty() ? result.error : result.code; }

// The account a friend request from this device's menu goes to; empty when the menu acts as
// offline (offline play, no backend, nobody else in the room).
std::string requestedAccount(World& world) {
  if (GameManager::Instance(world).offlineMode || !services(world).backend) return {};
  return firstOtherRoomPlayer(world);
}

}  // namespace

std::string firstOtherRoomPlayer(World& world) {
  const auto& rooms = services(world).rooms;
  if (!rooms || !rooms->inRoom()) return {};
  const std::string me = rooms->localPlayerName();
  for (const RoomPlayer& player : rooms->players())
    if (!player.name.empty() && player.name != me) return player.name;
  return {};
}

void dropMenuFriendButton(World& world) {
  GameManager& gm = GameManager::Instance(world);
  if (GameObject* button = gm.friendButtonMenu.get()) button->SetActive(false);
  if (GameObject* menu = gm.smallMenu.get()) menu->size.y = AddFriendButton::kHeightWithoutFriend;
}

void AddFriendButton::showMenu() {
  GameObject* menu = menuObject.get();
  if (!menu) return;
  menu->SetActive(true);
  if (auto* animator = menu->GetComponent<Animator>()) animator->Play(kShowState);
}

void AddFriendButton::hideMenu() {
  GameObject* menu = menuObject.get();
  if (!menu) return;
  // The hide animation's end event takes the menu off the screen; without one it goes at once.
  auto* animator = menu->GetComponent<Animator>();
  if (animator && animator->stateLength(kHideState) > 0.0 && menu->activeInHierarchy())
    animator->Play(kHideState);
  else
    menu->SetActive(false);
}

void AddFriendButton::AddFriend() {
  hideMenu();
  const std::string requested = requestedAccount(world());
  if (requested.empty()) return;
  raiseMatchEvent(world(), kFriendButtonEventCode, std::int32_t{1});
  World* home = &world();
  services(world()).backend->addFriend(requested, [home](BackendResult result) {
    WorldScope scope(*home);
    if (!result.ok) {
      home->log().write("Error adding friend: " + codeOf(result));
      return;
    }
    home->log().write("Added friend successfully");
    dropMenuFriendButton(*home);
  });
}

void AddFriendButton::LeaveGame() {
  hideMenu();
  // The match's own leave: the wallet's leave report, then the menu scene, the long keep-alive,
  // out of the room and the registry's room data reset.
  if (auto* match = world().findComponent<GameGUIController>()) match->LeaveGame(false);
}

void CheckIfPlayerIsFriend::Start() {
  GameManager& gm = GameManager::Instance(world());
  gm.smallMenu = mainObject;
  gm.friendButtonMenu = AddFriendButton;
  const std::string other = requestedAccount(world());
  if (other.empty()) {
    dropMenuFriendButton(world());
    return;
  }
  whenAlreadyFriend(world(), *services(world()).backend, other, [](World& home) { dropMenuFriendButton(home); });
}

}  // namespace quorvana
