/*
 * Builds two windows and hands them to the match controller: a confirmation that its OK button
 * hides, and a dialog run by a ChatPresenceListener2 on its own holder object. The dialog also
 * gets the confirmation's handle, so the confirmation has to be built first.
 */
#include "scenes/game/FriendRequestWindows.h"

#include "match/FriendRequest.h"
#include "match/GameGUIController.h"
#include "scenes/shared/SceneLook.h"
#include "scenes/shared/SceneNodes.h"

namespace quorvana {
void buildFriendRequestWindows(World& world, GameObject& root, GameGUIController& gui) {
  GameObject* addedWindow = nullptr;
  GameObject& added = look::overlay(world, &root, "AddedFriendWindow", {520, 280}, addedWindow);
  look::label(world, addedWindow, "Message", "Friend request sent", {0, 50}, {480, 70}, 30, look::kInk, true);
  const ObjectHandle addedHandle = added.handle();
  // Hides the layer returned by overlay, not the inner box in addedWindow.
  look::button(world, addedWindow, "OkButton", "OK", {0, -70}, {220, 80}, look::kPrimary, [addedHandle] {
    if (GameObject* w = addedHandle.get()) w->SetActive(false);
  });
  gui.addedFriendWindow = addedHandle;

  GameObject& holder = sceneNode(world, &root, "FriendRequestDialog");
  auto& dialog = holder.AddComponent<ChatPresenceListener2>();
  GameObject* window = nullptr;
  GameObject& layer = look::overlay(world, &holder, "InvitationDialog", {580, 340}, window);
  dialog.dialogWindow = layer.handle();
  dialog.addedFriendWindow = addedHandle;
  dialog.text = Ref<Text>(look::label(world, window, "Text", {}, {0, 70}, {540, 110}, 30, look::kInk, true).GetComponent<Text>());
  const Ref<ChatPresenceListener2> ref(&dialog);
  // Both buttons reach the dialog through a Ref and do nothing once it is gone.
  dialog.acceptButton = look::button(world, window, "AcceptFriendButton", "ACCEPT", {-130, -90}, {220, 90}, look::kGo, [ref] {
    if (ChatPresenceListener2* d = ref.get()) d->accept();
  }).handle();
  dialog.rejectButton = look::button(world, window, "RejectFriendButton", "LATER", {130, -90}, {220, 90}, look::kMuted, [ref] {
    if (ChatPresenceListener2* d = ref.get()) d->hideDialog();
  }).handle();
  // The controller gets the holder with the listener on it; the layer itself is in
  // dialog.dialogWindow.
  gui.invitiationDialog = holder.handle();
}

}  // namespace quorvana
