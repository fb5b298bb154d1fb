/*
 * Builds the menu's social windows once and wires them to the buttons that open them. Each build
 * function lays out an overlay, attaches or finds its controller, and hands it handles to the
 * nodes it works on; the controller's own code then does the work. Taps reach objects through
 * handles, refs or a lookup by name at tap time, so a target that is gone makes the tap do
 * nothing. The windows hang from a root node of their own, while the opening buttons sit on the
 * menu canvas or on objects the menu scene made earlier, so those must exist before this code
 * runs.
 */
#include "scenes/menu/SocialMenuScreens.h"

#include <string>

#include "menus/EditProfile.h"
#include "menus/FriendsMenu.h"
#include "menus/GameConfigrationController.h"
#include "menus/InitMenuScript.h"
#include "menus/InvitationDialog.h"
#include "menus/PrivateCodeDialog.h"
#include "menus/InviteRewardTextScript.h"
#include "menus/SettingsWindow.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "replay/ReplayViewer.h"
#include "scenes/login/SocialLoginScreens.h"
#include "scenes/replay/MatchHistoryWindow.h"
#include "scenes/shared/SceneLook.h"
#include "scenes/shared/SceneNodes.h"
#include "state/GameManager.h"

namespace quorvana {
namespace {

// A handle that no longer resolves, or an empty one, is ignored, so callers may pass the result of
// a failed lookup.
void show(const ObjectHandle& handle, bool active) {
  if (GameObject* object = handle.get()) object->SetActive(active);
}


// The button is a child of `window` but hides `what`, which is normally the whole overlay layer,
// so the backdrop goes with the window. It only hides: no controller is told, so a screen that
// must react to closing needs its own button, as the friends menu has.
GameObject& closeButton(World& world, GameObject* window, ObjectHandle what, Vec2 at, const char* text = "CLOSE") {
  return look::button(world, window, "CloseButton", text, at, {260, 80}, look::kMuted, [what] { show(what, false); });
}

// Objects marked for destruction can still be in the child list for a while. Leaving them out lets
// a list that is cleared and refilled at once start again at slot 0 instead of below the entries
// on their way out.
int liveChildren(const GameObject& parent) {
  int count = 0;
  for (const auto& child : parent.children())
    if (!child->pendingDestroy()) ++count;
  return count;
}

// One friend entry: picture, name, presence, invite and remove.
GameObject& friendEntry(World& world, GameObject& list) {
  // The slot must be counted before the entry is created, or the entry would count itself. Slot 0
  // lies at y 330, slot 1 at 225 and slot 2 at 120: entries are 96 high and 105 apart, which
  // leaves a gap of 9.
  const int slot = liveChildren(list);
  GameObject& entry = look::place(sceneNode(world, &list, "FriendEntry"), {0, 330.0f - 105.0f * static_cast<float>(slot)}, {600, 96});
  look::paint(entry, "panel", look::kField);
  GameObject& frame = look::place(sceneNode(world, &entry, "Avatar"), {-250, 0}, {76, 76});
  GameObject& avatar = look::place(sceneNode(world, &frame, "FriendAvatar", false), {0, 0}, {76, 76});
  avatar.AddComponent<Image>().sprite.name = "avatar-default";
  GameObject& name = look::label(world, &entry, "FriendName", {}, {-95, 14}, {210, 44}, 22, look::kInk, true);
  name.GetComponent<Text>()->align = TextAlign::Left;
  GameObject& dot = look::place(sceneNode(world, &entry, "StatusIndicator"), {-190, -24}, {18, 18});
  auto& script = entry.AddComponent<FriendEntryScript>();
  // The dot's colour and the text both start as offline and must agree, so whatever changes the
  // presence has to set both through these two references.
  script.statusIndicator = Ref<Image>(&look::paint(dot, "coin-dot", FacebookFriendsMenu::kOffline));
  GameObject& status = look::label(world, &entry, "StatusText", "Offline", {-110, -24}, {120, 30}, 20, look::kMuted);
  script.statusIndicatorText = Ref<Text>(status.GetComponent<Text>());
  // A friend's running match, watched a delay behind.
  World* home = &world;
  // The tap goes through the entry's handle because the list may drop the entry while the button's
  // callback still exists.
  const ObjectHandle self = entry.handle();
  GameObject& watch = look::button(world, &entry, "WatchFriendButton", "", {55, 0}, {110, 64}, look::kPrimary, [home, self] {
    GameObject* e = self.get();
    // The account id is read at the tap, not captured, since it is filled in after the entry has
    // been built. While it is empty the button does nothing.
    auto* friendOf = e ? e->GetComponent<FriendEntryScript>() : nullptr;
    if (friendOf && !friendOf->accountId.empty()) openWatch(*home, friendOf->accountId, "MenuScene");
  });
  look::caption(world, watch, "WATCH", 20);
  // Invite and remove are built without an action; the code that asks for the entry finds them by
  // name and has to add the listeners. Renaming these nodes breaks that, and also the lookups in
  // socialFriendEntry.
  GameObject& invite = look::button(world, &entry, "InviteFriendButton", "", {175, 0}, {116, 64}, look::kGo, {});
  look::caption(world, invite, "INVITE", 20);
  GameObject& remove = look::button(world, &entry, "DeleteFriend", "", {255, 0}, {64, 64}, look::kWarn, {});
  look::caption(world, remove, "X", 26);
  return entry;
}

// A social-network friend who does not play yet: picture, name and invite.
GameObject& socialFriendEntry(World& world, GameObject& list) {
  // Starts from a complete friend entry and strips it, so both kinds share one layout and take
  // their slot in the list the same way.
  GameObject& entry = friendEntry(world, list);
  if (GameObject* remove = entry.findChild("DeleteFriend")) world.destroy(*remove);
  if (GameObject* watch = entry.findChild("WatchFriendButton")) world.destroy(*watch);
  // The presence parts are hidden, not destroyed like the two buttons, so the script's references
  // to the dot and the text still lead to live objects.
  for (const char* name : {"StatusIndicator", "StatusText"})
    if (GameObject* part = entry.findChild(name)) part->SetActive(false);
  // With the id empty, the watch action has nobody to open, even if it should still run before its
  // button is gone.
  if (auto* script = entry.GetComponent<FriendEntryScript>()) script->accountId.clear();
  return entry;
}

// The controller sits on a node beside the overlay, not inside it, so hiding the window does not
// switch the controller off and findFriendsMenu has something to find while the menu is closed.
// The overlay call returns the full layer and gives back the inner window through its last
// argument; content goes on the window, showing and hiding acts on the layer.
void buildFriendsMenu(World& world, GameObject& root, const MenuSceneObjects& objects) {
  GameObject* window = nullptr;
  GameObject& layer = look::overlay(world, &root, "FriendsMenu", {660, 1000}, window);
  GameObject& holder = sceneNode(world, &root, "FriendsMenuController");
  auto& menu = holder.AddComponent<FacebookFriendsMenu>();
  menu.friendsMenu = layer.handle();
  menu.mainMenu = objects.menuCanvas;
  look::label(world, window, "Title", "Friends", {0, 450}, {600, 70}, 40, look::kInk, true);
  // What an invited friend brings.
  look::label(world, window, "InviteRewardText", {}, {200, 450}, {220, 50}, 22, {0.75f, 0.55f, 0.05f, 1.0f}, true)
      .AddComponent<InviteRewardTextScript>();
  GameObject& filter = sceneNode(world, window, "FilterInputField");
  look::field(filter, {0, 370}, {600, 70}, "Search by name");
  menu.filterInputField = filter.handle();
  menu.list = look::place(sceneNode(world, window, "FriendsList"), {0, -20}, {620, 700}).handle();
  // The menu creates its entries through these two function pointers, so the look of an entry
  // stays here and the controller only fills it.
  menu.makeEntry = &friendEntry;
  menu.makeSocialEntry = &socialFriendEntry;
  const Ref<FacebookFriendsMenu> ref(&menu);
  // Closing goes through hideFriends instead of hiding the layer directly, because the controller
  // also holds the main menu's handle and must keep its own state in step.
  look::button(world, window, "CloseFriendsButton", "CLOSE", {0, -440}, {260, 80}, look::kMuted, [ref] {
    if (FacebookFriendsMenu* m = ref.get()) m->hideFriends();
  });
  GameObject* confirmWindow = nullptr;
  GameObject& confirm = look::overlay(world, &root, "RemoveFriendDialog", {560, 340}, confirmWindow);
  menu.confirmDialog = confirm.handle();
  menu.confirmDialogText = look::label(world, confirmWindow, "Message", {}, {0, 60}, {520, 120}, 28, look::kInk, true).handle();
  // REMOVE has no action at build time, as the friend to be removed is not known yet. The
  // controller receives the button's handle and must attach the action for the friend in question;
  // KEEP just hides the dialog.
  menu.confirmDialogButton = look::button(world, confirmWindow, "RemoveButton", "REMOVE", {-130, -100}, {220, 80}, look::kWarn, {}).handle();
  closeButton(world, confirmWindow, confirm.handle(), {130, -100}, "KEEP");
}

// The listener lives on the holder and the window is a child of it, so hiding the window between
// invitations leaves the listener itself active.
void buildInvitationDialog(World& world, GameObject& root) {
  GameObject& holder = sceneNode(world, &root, "InvitationDialog");
  auto& dialog = holder.AddComponent<ChatPresenceListener>();
  GameObject* window = nullptr;
  GameObject& layer = look::overlay(world, &holder, "InvitationWindow", {600, 440}, window);
  dialog.dialogWindow = layer.handle();
  dialog.text = Ref<Text>(look::label(world, window, "Text", {}, {0, 120}, {560, 110}, 30, look::kInk, true).GetComponent<Text>());
  look::label(world, window, "StakeHeading", "Stake", {0, 30}, {300, 40}, 24, look::kMuted);
  dialog.payoutCoinsText = Ref<Text>(look::label(world, window, "PayoutCoinsText", {}, {0, -20}, {300, 60}, 40, look::kInk, true).GetComponent<Text>());
  const Ref<ChatPresenceListener> ref(&dialog);
  // Makes one callback per answer. The captured pointer must outlive the button, which holds
  // because the answers passed below are string literals; a pointer into a temporary string would
  // dangle. hideDialog receives the answer and closes the dialog, so these words must match what
  // it compares against.
  auto answer = [ref](const char* a) {
    return [ref, a] {
      if (ChatPresenceListener* d = ref.get()) d->hideDialog(a);
    };
  };
  dialog.acceptButton = look::button(world, window, "AcceptButton", "ACCEPT", {-140, -140}, {240, 90}, look::kGo, answer("accepted")).handle();
  dialog.rejectButton = look::button(world, window, "RejectButton", "REJECT", {140, -140}, {240, 90}, look::kWarn, answer("rejected")).handle();
  // OK lies between the other two and overlaps both: it spans x -120 to 120, ACCEPT -260 to -20
  // and REJECT 20 to 260. So it starts hidden, and the dialog should show either the pair or OK,
  // not all three.
  GameObject& ok = look::button(world, window, "OkButton", "OK", {0, -140}, {240, 90}, look::kPrimary, answer("ok"));
  ok.SetActive(false);
  dialog.okButton = ok.handle();
}

// Here the controller is a component of the layer itself, so it is switched on and off together
// with the window.
void buildCodeDialog(World& world, GameObject& root) {
  GameObject* window = nullptr;
  GameObject& layer = look::overlay(world, &root, "EnterPrivateCodeDialog", {600, 520}, window);
  auto& dialog = layer.AddComponent<EnterPrivateCodeDialogController>();
  look::label(world, window, "Title", "Join a private room", {0, 190}, {560, 60}, 34, look::kInk, true);
  GameObject& input = sceneNode(world, window, "CodeInputField");
  look::field(input, {0, 90}, {440, 80}, "8-digit code");
  // The field's limit comes from the controller's constant, but the placeholder and the
  // confirmation text spell out 8 in words. Changing the length means changing those two strings
  // as well.
  input.GetComponent<TextField>()->maxLength = EnterPrivateCodeDialogController::kCodeLength;
  dialog.inputField = input.handle();
  dialog.confirmationText = look::label(world, window, "ConfirmationText", "The code has 8 digits", {0, 20}, {500, 40}, 22, look::kWarn).handle();
  const Ref<EnterPrivateCodeDialogController> ref(&dialog);
  dialog.joinButton = look::button(world, window, "JoinByCodeButton", "JOIN", {0, -80}, {300, 90}, look::kGo, [ref] {
    if (EnterPrivateCodeDialogController* d = ref.get()) d->JoinByRoomID();
  }).handle();
  closeButton(world, window, layer.handle(), {0, -190});
  // The game configuration has to be in the world already when this runs. If it is not found, the
  // dialog's handle to it stays unset.
  if (auto* config = world.findComponent<GameConfigrationController>()) dialog.GameConfiguration = config->gameObject().handle();
  // The failure notice is an overlay of its own under the root, not part of the code window, so it
  // can be shown or dismissed independently of it.
  GameObject* failedWindow = nullptr;
  GameObject& failed = look::overlay(world, &root, "RoomNotFoundDialog", {560, 320}, failedWindow);
  look::label(world, failedWindow, "Message", "No room with this code", {0, 50}, {520, 80}, 30, look::kInk, true);
  closeButton(world, failedWindow, failed.handle(), {0, -90}, "OK");
  dialog.failedDialog = failed.handle();
}

// Builds a labelled row and returns the box, not the row, since the box carries the Toggle that
// the settings controller reads. The green ON mark has the size of the box and lies over its OFF
// caption, so hiding the mark is enough to make the switch read OFF.
GameObject& settingsSwitch(World& world, GameObject* window, const std::string& name, const std::string& text, float y) {
  GameObject& row = look::place(sceneNode(world, window, name + "Row"), {0, y}, {560, 90});
  GameObject& label = look::label(world, &row, "Label", text, {-80, 0}, {380, 60}, 28, look::kInk);
  label.GetComponent<Text>()->align = TextAlign::Left;
  GameObject& box = look::place(sceneNode(world, &row, name), {210, 0}, {110, 64});
  look::paint(box, "toggle", look::kField);
  look::caption(world, box, "OFF", 22, look::kMuted);
  GameObject& mark = look::place(sceneNode(world, &box, "Checkmark"), {0, 0}, {110, 64});
  look::paint(mark, "toggle", look::kGo);
  look::caption(world, mark, "ON", 22);
  auto& toggle = box.AddComponent<Toggle>();
  // The starting state is assigned directly, which agrees with the mark being visible at first.
  // Later changes go through setIsOn, so that the mark can follow the value.
  toggle.isOn = true;
  toggle.checkmark = mark.handle();
  const Ref<Toggle> ref(&toggle);
  box.AddComponent<Button>().addListener([ref] {
    if (Toggle* t = ref.get()) t->setIsOn(!t->isOn);
  });
  return box;
}

void buildSettings(World& world, GameObject& root) {
  GameObject* window = nullptr;
  GameObject& layer = look::overlay(world, &root, "SettingsWindow", {620, 880}, window);
  GameObject& holder = sceneNode(world, window, "SettingsWindowController");
  auto& settings = holder.AddComponent<SettingsWindowController>();
  look::label(world, window, "Title", "Settings", {0, 365}, {560, 70}, 40, look::kInk, true);
  // Each switch's node name and the controller's field go together; the last number is the row's
  // height on the window, 85 lower for each next row, from 265 down to -160.
  settings.Sounds = settingsSwitch(world, window, "Sounds", "Sound", 265).handle();
  settings.Vibrations = settingsSwitch(world, window, "Vibrations", "Vibration", 180).handle();
  settings.Notifications = settingsSwitch(world, window, "Notifications", "Notifications", 95).handle();
  settings.FriendsRequests = settingsSwitch(world, window, "FriendsRequests", "Friend requests", 10).handle();
  settings.PrivateRoomRequests = settingsSwitch(world, window, "PrivateRoomRequests", "Room invitations", -75).handle();
  settings.WatchingPrivate = settingsSwitch(world, window, "WatchingPrivate", "Friends watch my rooms", -160).handle();
  World* home = &world;
  look::button(world, window, "ScreenshotButton", "SCREENSHOT", {0, -260}, {300, 64}, look::kPrimary, [home] {
    if (InitMenuScript* m = findMenu(*home)) m->TakeScreenshot();
  });
  closeButton(world, window, layer.handle(), {0, -370});
}

// Fills a grid of four columns by slot number, left to right and then down. Slot 5 gives column 5
// % 4 = 1 and row 5 / 4 = 1, so x is -70 and y is -10. The button gets no listener here; the
// editor that calls this through makeAvatarButton has to add one.
GameObject& avatarButton(World& world, GameObject& grid, int slot) {
  const float x = -210.0f + 140.0f * static_cast<float>(slot % 4);
  const float y = 130.0f - 140.0f * static_cast<float>(slot / 4);
  GameObject& object = look::place(sceneNode(world, &grid, "AvatarButton"), {x, y}, {124, 124});
  auto& frame = look::paint(object, "panel", EditProfileController::kUnselected);
  GameObject& face = look::place(sceneNode(world, &object, "Picture"), {0, 0}, {100, 100});
  auto& picture = face.AddComponent<Image>();
  auto& controller = object.AddComponent<ProfilePictureController>();
  controller.picture = Ref<Image>(&picture);
  controller.frame = Ref<Image>(&frame);
  object.AddComponent<Button>();
  return object;
}

void buildProfile(World& world, GameObject& root, const MenuSceneObjects& objects) {
  GameObject* window = nullptr;
  GameObject& layer = look::overlay(world, &root, "EditProfileWindow", {640, 900}, window);
  auto& editor = layer.AddComponent<EditProfileController>();
  look::label(world, window, "Title", "Profile", {0, 390}, {560, 70}, 40, look::kInk, true);
  GameObject& name = sceneNode(world, window, "ChangeNameField");
  look::field(name, {0, 300}, {520, 80}, "Your name");
  name.GetComponent<TextField>()->maxLength = 24;
  editor.changeName = name.handle();
  editor.gridView = look::place(sceneNode(world, window, "AvatarGrid"), {0, 0}, {600, 420}).handle();
  editor.makeAvatarButton = &avatarButton;
  // The editor also gets the name and picture shown on the main menu, so that a change can appear
  // there too. Either is left unset when the menu scene did not supply the object.
  if (GameObject* label = objects.playerName.get()) editor.PlayerNameMain = Ref<Text>(label->GetComponent<Text>());
  if (GameObject* picture = objects.playerAvatar.get()) editor.PlayerAvatarMain = Ref<Image>(picture->GetComponent<Image>());
  const Ref<EditProfileController> ref(&editor);
  look::button(world, window, "SaveProfileButton", "SAVE", {-140, -370}, {240, 90}, look::kGo, [ref] {
    if (EditProfileController* e = ref.get()) e->Save();
  });
  // Closing does not call the editor, so what was typed or picked is not saved by this button.
  closeButton(world, window, layer.handle(), {140, -370});
  // The player's refereed matches, each with its replay.
  World* home = &world;
  look::button(world, window, "MatchHistoryButton", "MATCH HISTORY", {0, -265}, {340, 76}, look::kPrimary, [home] {
    // The history window is built after the profile, so it cannot be captured here and is looked
    // up at the tap. The lookup has to include inactive objects because the window is hidden until
    // this moment; if there is none, an empty handle makes the call do nothing.
    show(home->findEvenInactive(kMatchHistoryWindow) ? home->findEvenInactive(kMatchHistoryWindow)->handle() : ObjectHandle{}, true);
  });
}

}  // namespace

// Call once per scene: a second call would build a second set of windows and add the listeners
// again.
void buildSocialMenuScreens(World& world, GameObject& screenRoot, GameObject& menuCanvas, const MenuSceneObjects& objects) {
  // Over the menu and the matchmaking screen alike.
  GameObject& root = sceneNode(world, nullptr, "SocialScreens");
  look::place(root, {0, 0}, {720, 1280});
  buildFriendsMenu(world, root, objects);
  buildCodeDialog(world, root);
  buildSettings(world, root);
  buildProfile(world, root, objects);
  buildMatchHistoryWindow(world, root);
  buildInvitationDialog(world, root);
  buildSocialLinkButton(world, menuCanvas);
  buildSocialLoginDialog(world);
  (void)screenRoot;

  World* home = &world;
  // Returns a callback that finds a window by name when tapped, hidden ones included. The name is
  // kept as a bare pointer, so pass string literals, and it must match the name given to the
  // overlay when the window was built.
  auto open = [home](const char* name) {
    return [home, name] { show(home->findEvenInactive(name) ? home->findEvenInactive(name)->handle() : ObjectHandle{}, true); };
  };
  // Shared by the FRIENDS button and the invite buttons on empty seats, so both open the menu
  // through its controller rather than by showing the layer.
  auto friends = [home] {
    if (FacebookFriendsMenu* menu = findFriendsMenu(*home)) menu->showFriendsMenu();
  };
  look::button(world, &menuCanvas, "PrivateRoomButton", "PRIVATE", {-230, -215}, {210, 80}, {0.1f, 0.55f, 0.6f, 1.0f}, [home] {
    if (InitMenuScript* menu = findMenu(*home)) menu->ShowGameConfiguration(2);
  });
  look::button(world, &menuCanvas, "FriendsButton", "FRIENDS", {0, -215}, {210, 80}, look::kPrimary, friends);
  look::button(world, &menuCanvas, "SettingsButton", "SETTINGS", {230, -215}, {210, 80}, look::kMuted, open("SettingsWindow"));
  // The player's picture opens the profile.
  if (GameObject* avatar = objects.playerAvatar.get()) avatar->AddComponent<Button>().addListener(open("EditProfileWindow"));
  // An empty seat of one's own private room invites a friend.
  for (const ObjectHandle& invite : objects.seatInvites)
    if (GameObject* object = invite.get())
      if (auto* button = object->GetComponent<Button>()) button->addListener(friends);
  // The configuration screen supplies the join object without a working button; it gets its action
  // and its look here. Without that screen, nothing opens the code dialog.
  if (auto* config = world.findComponent<GameConfigrationController>())
    if (GameObject* join = config->privateRoomJoin.get()) {
      join->AddComponent<Button>().addListener(open("EnterPrivateCodeDialog"));
      look::paint(*join, "button", look::kPrimary);
    }
}

}  // namespace quorvana
