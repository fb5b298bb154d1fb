#pragma once
// The in-match friend request: the AddFriend event's text and the dialog of the requested
// player. The text is the requester's room name, his display name and the requested player's
// account id, joined by ";"; a name may hold ";", so the requester is the first field and the
// requested player the last.
#include <functional>
#include <optional>
#include <string>

#include "platform/core/Component.h"
#include "platform/ui/Text.h"

namespace quorvana {

std::string friendRequestText(const std::string& requester, const std::string& name, const std::string& requested);

struct FriendRequestFields {
  std::string requester;  // the first field
  std::string name;       // every field between the first and the last
  std::string requested;  // the last field
};
std::optional<FriendRequestFields> readFriendRequest(const std::string& text);

class BackendService;
class World;
// Asks `backend` for this player's friends and calls `onFriend` (in `world`'s scope) when
// `account` is one of them; a failed list is logged and changes nothing.
void whenAlreadyFriend(World& world, BackendService& backend, const std::string& account,
                       std::function<void(World&)> onFriend);

// The match scene's friend-request dialog: "NAME want to add you to Friends"; accepting adds
// the requester as a friend on the backend.
class ChatPresenceListener2 : public Component {
 public:
  Ref<Text> text;
  ObjectHandle dialogWindow, rejectButton, acceptButton, addedFriendWindow;
  std::string friendID, senderID, type;

  void Start() override;
  void OnDestroy() override;
  void showInvitationDialog(const std::string& requester, const std::string& name);
  void accept();
  void hideDialog();
  bool shown() const;
};

}  // namespace quorvana
