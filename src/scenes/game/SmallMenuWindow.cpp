/*
 * Builds the match's menu button and the overlay it toggles, and wires both to one AddFriendButton
 * component that sits on the button. Taps reach that component through weak references, and its
 * show and hide states live in the overlay's Animator. The returned handles let the caller
 * register the parts.
 */
#include "scenes/game/SmallMenuWindow.h"

#include "match/SmallMatchMenu.h"
#include "platform/core/Animator.h"
#include "scenes/shared/SceneLook.h"

namespace quorvana {
namespace {

// Measured from the screen's centre: the left edge is at -290 - 60 = -350, 10 inside a 720 wide
// frame.
constexpr Vec2 kMenuButtonAt{-290, 595};
constexpr Vec2 kWindowSize{460, 380};  // shrinks to AddFriendButton::kHeightWithoutFriend without the friend button

// Resolves the component at tap time, so a listener that outlives it does nothing.
std::function<void()> onMenu(Ref<AddFriendButton> menu, void (AddFriendButton::*fn)()) {
  return [menu, fn] {
    if (AddFriendButton* m = menu.get()) (m->*fn)();
  };
}

}  // namespace

SmallMenuObjects buildSmallMenu(World& world, GameObject& root) {
  SmallMenuObjects out;
  GameObject& menuButton = look::button(world, &root, "MatchMenuButton", {}, kMenuButtonAt, {120, 64}, look::kPrimary, nullptr);
  look::caption(world, menuButton, "MENU", 26);
  auto& buttons = menuButton.AddComponent<AddFriendButton>();
  const Ref<AddFriendButton> ref(&buttons);

  GameObject* window = nullptr;
  GameObject& layer = look::overlay(world, &root, "SmallMenu", kWindowSize, window);
  buttons.menuObject = layer.handle();
  // A tap beside the window closes the menu; the window itself takes its taps.
  layer.AddComponent<Button>().addListener(onMenu(ref, &AddFriendButton::hideMenu));
  window->AddComponent<Button>();
  auto& animator = layer.AddComponent<Animator>();
  animator.addState(AddFriendButton::kShowState, kSmallMenuAnimationSeconds);
  const ObjectHandle layerHandle = layer.handle();
  // The hide state's callback switches the layer off, and the MENU button's toggle reads that same
  // active flag to choose between showing and hiding.
  animator.addState(AddFriendButton::kHideState, kSmallMenuAnimationSeconds, [layerHandle] {
    if (GameObject* shown = layerHandle.get()) shown->SetActive(false);
  });
  menuButton.GetComponent<Button>()->addListener([ref, layerHandle] {
    AddFriendButton* menu = ref.get();
    GameObject* shown = layerHandle.get();
    if (!menu || !shown) return;
    if (shown->activeSelf()) menu->hideMenu();
    else menu->showMenu();
  });

  // Title at the top, LEAVE at the bottom: both stay inside when the window loses its friend
  // button and shrinks about its centre.
  GameObject& title = look::label(world, window, "Title", "MENU", {0, -50}, {400, 60}, 32, look::kInk, true);
  // The offset counts from the window's top edge: at height 380 the title sits at 190 - 50 = 140
  // above the centre, and it follows the edge when the height changes.
  title.anchor = {0.5f, 1.0f};
  GameObject& addFriend = look::button(world, window, "MenuAddFriendButton", "ADD FRIEND", {0, 15}, {360, 84}, look::kGo,
                                       onMenu(ref, &AddFriendButton::AddFriend));
  GameObject& leave = look::button(world, window, "MenuLeaveButton", "LEAVE", {0, 65}, {360, 84}, look::kWarn,
                                   onMenu(ref, &AddFriendButton::LeaveGame));
  leave.anchor = {0.5f, 0.0f};

  // Gets both the friend button and the window around it, because losing the button also changes
  // the window's height.
  auto& check = layer.AddComponent<CheckIfPlayerIsFriend>();
  check.AddFriendButton = addFriend.handle();
  check.mainObject = window->handle();

  out.menuButton = menuButton.handle();
  out.menu = layer.handle();
  out.window = window->handle();
  out.friendButton = addFriend.handle();
  out.leaveButton = leave.handle();
  return out;
}

}  // namespace quorvana
