#pragma once
// The friends menu: one entry per backend friend, each with its name, picture, presence, an
// invite button (into the player's own private room) and a remove button; a search field
// filters them by name. Entries are made by the scene's `makeEntry` (the entry template) and
// come and go with the menu.
#include <functional>
#include <string>
#include <vector>

#include "online/OnlineScreens.h"
#include "platform/core/Component.h"
#include "platform/core/Picture.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace quorvana {

// On each backend-friend entry.
class FriendEntryScript : public Component {
 public:
  std::string accountId;
  Ref<Image> statusIndicator;
  Ref<Text> statusIndicatorText;
};

class FacebookFriendsMenu : public Component, public FriendsMenuView, public SocialFriendsView {
 public:
  static constexpr Color kOnline{0.12f, 0.62f, 0.32f, 1.0f};
  static constexpr Color kOffline{0.86f, 0.22f, 0.2f, 1.0f};

  ObjectHandle list;  // the entries' parent
  // Makes one entry under `list` with the children "FriendName" (Text), "InviteFriendButton"
  // and "DeleteFriend" (Button), "Avatar/FriendAvatar" (Image) and a FriendEntryScript.
  std::function<GameObject&(World& world, GameObject& list)> makeEntry;
  // The same for a social-network friend who does not play yet (no "DeleteFriend").
  std::function<GameObject&(World& world, GameObject& list)> makeSocialEntry;
  ObjectHandle friendsMenu, mainMenu, filterInputField;  // the search field carries a Text
  ObjectHandle confirmDialog, confirmDialogText, confirmDialogButton;
  std::vector<ObjectHandle> friendsObjects;
  std::vector<Picture> playersAvatars;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  void addBackendFriends(const std::vector<std::string>& ids, const std::vector<std::string>& names) override;
  void updateName(int index, const std::string& name, const std::string& accountId) override;
  void updateFriendStatus(int status, const std::string& accountId) override;
  void AddFacebookFriend(const std::string& name, const std::string& socialUserId, const std::string& pictureUrl) override;
  void InviteFriend(const std::string& socialUserId);
  void getFriendImageUrl(const std::string& id, Ref<Image> image, ObjectHandle imobject);
  void ChallengeFriend(const std::string& id);
  void RemoveFriend(const std::string& id, ObjectHandle entry);
  void removeFriendRequest(const std::string& id, ObjectHandle entry);
  void FilterFriends();
  void hideFriends();
  // The menu's friends button: the list from the backend (the menu shows when it arrives).
  void showFriendsMenu();

  // Names of at most 13 characters stay; longer ones show their first 12 and "...".
  static std::string shortName(const std::string& name);

 private:
  std::string filterSeen_;
};

FacebookFriendsMenu* findFriendsMenu(World& world);

}  // namespace quorvana
