/*
 * Builds and reads the text of a friend request, looks for an account in the player's friends
 * list, and runs the dialog that shows a request. The dialog registers itself with GameManager in
 * Start and withdraws in OnDestroy. showInvitationDialog stores the requester's id, and accept
 * later sends that id to the backend, so a request must be shown before it is accepted.
 */
#include "match/FriendRequest.h"

#include <vector>

#include "match/MatchEventText.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/services/BackendService.h"
#include "platform/services/DeviceServices.h"
#include "state/GameManager.h"

namespace quorvana {
namespace {

void setActive(const ObjectHandle& handle, bool active) {
  if (GameObject* object = handle.get()) object->SetActive(active);
}

}  // namespace

std::string friendRequestText(const std::string& requester, const std::string& name, const std::string& requested) {
  return requester + ";" + name + ";" + requested;
}

// Works from both ends, because the name may be split into several fields: the fields a, x, y, b
// give requester a, name "x;y" and requested b. An empty name is accepted, an empty id at either
// end is not.
std::optional<FriendRequestFields> readFriendRequest(const std::string& text) {
  const auto fields = splitEventText(text);
  if (fields.size() < 3) return std::nullopt;
  FriendRequestFields out;
  out.requester = fields.front();
  out.requested = fields.back();
  for (std::size_t i = 1; i + 1 < fields.size(); ++i) out.name += (i > 1 ? ";" : "") + fields[i];
  if (out.requester.empty() || out.requested.empty()) return std::nullopt;
  return out;
}

void whenAlreadyFriend(World& world, BackendService& backend, const std::string& account,
                       std::function<void(World&)> onFriend) {
  World* home = &world;
  backend.getFriends([home, account, onFriend = std::move(onFriend)](BackendResult result, std::vector<FriendEntry> friends) {
    WorldScope scope(*home);
    if (!result.ok) {
      home->log().write("Friends list error: " + (result.code.empty() ? result.error : result.code));
      return;
    }
    for (const FriendEntry& entry : friends)
      if (entry.accountId == account) {
        home->log().write("Already friends");
        // The search ends at the first match, so `onFriend` runs at most once per answer.
        onFriend(*home);
        return;
      }
  });
}

void ChatPresenceListener2::Start() { GameManager::Instance(world()).invitationDialog = gameObject().handle(); }

void ChatPresenceListener2::OnDestroy() {
  GameManager& gm = GameManager::Instance(world());
  // The entry is cleared only while it still points to this object, so a dialog that registered
  // later is not wiped out.
  if (gm.invitationDialog == gameObject().handle()) gm.invitationDialog = {};
}

bool ChatPresenceListener2::shown() const {
  GameObject* window = dialogWindow.get();
  return window && window->activeSelf();
}

void ChatPresenceListener2::showInvitationDialog(const std::string& requester, const std::string& name) {
  friendID = requester;
  senderID = name;
  type = "invited";
  setActive(rejectButton, true);
  setActive(acceptButton, true);
  if (Text* line = text.get()) line->text = name + " want to add you to Friends";
  log().write(name + " want to add you to Friends");
  setActive(dialogWindow, true);
}

void ChatPresenceListener2::accept() {
  // The dialog closes before the backend is looked up, so it also goes away when there is none.
  setActive(dialogWindow, false);
  BackendService* backend = services(world()).backend.get();
  if (!backend) return;
  World* home = &world();
  // The callback takes a copy of the handle, as the answer may arrive when this component no
  // longer exists.
  const ObjectHandle added = addedFriendWindow;
  backend->addFriend(friendID, [home, added](BackendResult result) {
    setActive(added, true);
    home->log().write(result.ok ? std::string("Added friend successfully")
                                : "Error adding friend: " + (result.code.empty() ? result.error : result.code));
  });
}

void ChatPresenceListener2::hideDialog() { setActive(dialogWindow, false); }

}  // namespace quorvana
