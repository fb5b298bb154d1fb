/*
 * Builds and runs the friends list: rows are made from backend and social-network friends, and
 * later replies fill in names, presence and pictures. Rows from both sources keep their handles in
 * friendsObjects, and filtering, status changes and closing walk that one vector. A new backend
 * list destroys the previous rows, so replies and button clicks reach rows and menu through a Ref
 * or ObjectHandle that they resolve when they run. The search text is polled in Update and
 * compared with filterSeen_. Challenging a friend closes the menu first, while removing one passes
 * through a confirmation dialog before the backend is asked.
 */
#include "menus/FriendsMenu.h"

#include <algorithm>
#include <cctype>

#include "online/FacebookManager.h"
#include "online/OnlineManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/services/BackendService.h"
#include "platform/services/DeviceServices.h"
#include "platform/ui/Button.h"
#include "platform/services/ChatService.h"
#include "platform/services/SocialNetwork.h"
#include "state/GameManager.h"
#include "state/MyPlayerData.h"
#include "state/StaticGameVariablesController.h"

namespace quorvana {
namespace {

Text* textOf(const ObjectHandle& handle) {
  GameObject* object = handle.get();
  return object ? object->GetComponent<Text>() : nullptr;
}

Text* childText(GameObject& entry, const char* name) {
  GameObject* child = entry.findDescendant(name);
  return child ? child->GetComponent<Text>() : nullptr;
}

Button* childButton(GameObject& entry, const char* name) {
  GameObject* child = entry.findDescendant(name);
  return child ? child->GetComponent<Button>() : nullptr;
}

// Folds case byte by byte for the search. The lambda takes unsigned char because std::tolower is
// undefined for negative values, which a plain char can hold for bytes above 127.
std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Any status other than kChatStatusOnline is drawn as offline. Text and image are tested
// separately, so a row may lack either.
void paintStatus(FriendEntryScript& entry, int status) {
  const bool online = status == kChatStatusOnline;
  if (Text* text = entry.statusIndicatorText.get()) text->text = online ? "Online" : "Offline";
  if (Image* image = entry.statusIndicator.get()) image->color = online ? FacebookFriendsMenu::kOnline : FacebookFriendsMenu::kOffline;
}

}  // namespace

// The registry holds the menu as a plain Component, hence the cast; with nothing registered the
// result is nullptr.
FacebookFriendsMenu* findFriendsMenu(World& world) {
  return dynamic_cast<FacebookFriendsMenu*>(GameManager::Instance(world).facebookFriendsMenu.get());
}

// The test is against 13 but the cut is at 12: a 13-character name is returned whole, a
// 20-character one comes back as 15 characters, dots included.
std::string FacebookFriendsMenu::shortName(const std::string& name) {
  return name.size() > 13 ? name.substr(0, 12) + "..." : name;
}

void FacebookFriendsMenu::Awake() { GameManager::Instance(world()).facebookFriendsMenu = Ref<Component>(this); }

void FacebookFriendsMenu::OnDestroy() {
  GameManager& gm = GameManager::Instance(world());
  // Only its own registration is cleared, so a menu that has already registered in its place stays
  // findable.
  if (gm.facebookFriendsMenu.get() == this) gm.facebookFriendsMenu.reset();
}

void FacebookFriendsMenu::Update() {
  // The search field filters as the player types.
  Text* filter = textOf(filterInputField);
  // A missing search field counts as empty text, so it triggers no filtering unless a search was
  // active before.
  const std::string now = filter ? filter->text : std::string();
  if (now != filterSeen_) {
    filterSeen_ = now;
    FilterFriends();
  }
}

void FacebookFriendsMenu::showFriendsMenu() {
  if (OnlineManager* online = findOnlineManager(world()))
    online->GetBackendFriends();
  else
    log().write("Friends list error: offline");
}

// Rebuilds the list from scratch. Row i must stand for ids[i], because updateName addresses rows
// by that position; that is why a friend without a name still gets a row.
void FacebookFriendsMenu::addBackendFriends(const std::vector<std::string>& ids, const std::vector<std::string>& names) {
  if (auto* variables = StaticGameVariablesController::find(world())) playersAvatars = variables->avatars;
  for (const auto& handle : friendsObjects)
    if (GameObject* old = handle.get()) world().destroy(*old);
  friendsObjects.clear();
  // The menu opens before the parent and template are checked, so it appears even when no rows can
  // be built.
  if (GameObject* menu = friendsMenu.get()) menu->SetActive(true);
  GameObject* parent = list.get();
  if (!parent || !makeEntry) return;
  Ref<FacebookFriendsMenu> self(this);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    // The listeners below run long after this call, so they capture their own copy of the id and
    // not a reference into `ids`.
    const std::string id = ids[i];
    const std::string name = i < names.size() ? names[i] : std::string();
    GameObject& entry = makeEntry(world(), *parent);
    if (Text* label = childText(entry, "FriendName")) label->text = shortName(name);
    auto* script = entry.GetComponent<FriendEntryScript>();
    if (script) {
      // updateName and updateFriendStatus recognise the row by this id. A negative known status is
      // painted as 0.
      script->accountId = id;
      // The chat service answers each registered friend's status at once; an entry built after
      // that answer shows it.
      paintStatus(*script, std::max(0, OnlineManager::knownStatus(world(), id)));
    }
    if (Button* invite = childButton(entry, "InviteFriendButton")) {
      invite->removeAllListeners();
      invite->addListener([self, id] {
        if (FacebookFriendsMenu* menu = self.get()) menu->ChallengeFriend(id);
      });
    }
    const ObjectHandle handle = entry.handle();
    if (Button* remove = childButton(entry, "DeleteFriend")) {
      remove->removeAllListeners();
      remove->addListener([self, id, handle] {
        if (FacebookFriendsMenu* menu = self.get()) menu->RemoveFriend(id, handle);
      });
    }
    if (GameObject* avatar = entry.findDescendant("FriendAvatar"))
      if (auto* picture = avatar->GetComponent<Image>()) getFriendImageUrl(id, Ref<Image>(picture), avatar->handle());
    friendsObjects.push_back(handle);
    // A nameless row waits hidden until updateName brings its name.
    if (name.empty()) entry.SetActive(false);
  }
}

// Fills in a name that arrived after the row was built. Both the position and the account id must
// fit, otherwise the reply is dropped.
void FacebookFriendsMenu::updateName(int index, const std::string& name, const std::string& accountId) {
  if (index < 0 || index >= static_cast<int>(friendsObjects.size())) return;
  GameObject* entry = friendsObjects[static_cast<std::size_t>(index)].get();
  if (!entry) return;
  // A reply asked for an earlier build of the list names nothing in this one.
  auto* script = entry->GetComponent<FriendEntryScript>();
  if (!script || script->accountId != accountId) return;
  entry->SetActive(true);
  if (Text* label = childText(*entry, "FriendName")) label->text = name;
  // The row was just switched on, so the current search has to run again to hide it if the new
  // name does not match.
  FilterFriends();
}

// Goes by account id rather than position; rows without a FriendEntryScript are passed over.
void FacebookFriendsMenu::updateFriendStatus(int status, const std::string& accountId) {
  for (const auto& handle : friendsObjects)
    if (GameObject* entry = handle.get())
      if (auto* script = entry->GetComponent<FriendEntryScript>(); script && script->accountId == accountId) paintStatus(*script, status);
}

void FacebookFriendsMenu::AddFacebookFriend(const std::string& name, const std::string& socialUserId, const std::string& pictureUrl) {
  GameObject* parent = list.get();
  if (name.empty() || !parent || !makeSocialEntry) return;
  GameObject& entry = makeSocialEntry(world(), *parent);
  if (Text* label = childText(entry, "FriendName")) label->text = shortName(name);
  Ref<FacebookFriendsMenu> self(this);
  if (Button* invite = childButton(entry, "InviteFriendButton")) {
    invite->removeAllListeners();
    invite->addListener([self, socialUserId] {
      if (FacebookFriendsMenu* menu = self.get()) menu->InviteFriend(socialUserId);
    });
  }
  // Sharing the vector with backend rows lets the search, hideFriends and the next
  // addBackendFriends cover this row too.
  friendsObjects.push_back(entry.handle());
  if (auto network = services(world()).social; network && !pictureUrl.empty()) {
    // The download ends later, when the row may be gone, so the callback gets a handle and
    // resolves it then. An absent avatar child leaves an empty handle.
    const ObjectHandle avatar = entry.findDescendant("FriendAvatar") ? entry.findDescendant("FriendAvatar")->handle() : ObjectHandle{};
    network->downloadPicture(pictureUrl, [avatar](std::optional<Picture> picture) {
      GameObject* object = avatar.get();
      if (!object || !picture) return;
      object->SetActive(true);
      if (auto* image = object->GetComponent<Image>()) image->sprite = *picture;
    });
  }
}

void FacebookFriendsMenu::InviteFriend(const std::string& socialUserId) {
  if (FacebookManager* manager = findFacebookManager(world())) manager->InviteFriend(socialUserId);
}

// Reads the friend's user data and picks the picture from it: "fb" downloads the stored URL,
// anything else is an index into playersAvatars, which addBackendFriends refreshes before it
// builds rows.
void FacebookFriendsMenu::getFriendImageUrl(const std::string& id, Ref<Image> image, ObjectHandle imobject) {
  BackendService* service = services(world()).backend.get();
  if (!service) return;
  Ref<FacebookFriendsMenu> self(this);
  service->getUserData(id, [self, image, imobject](BackendResult result, std::optional<UserData> data) {
    FacebookFriendsMenu* menu = self.get();
    if (!menu) return;
    if (!result.ok || !data) {
      menu->log().write("Friend picture error: " + result.error);
      return;
    }
    // The avatar object is shown before the choice is made, so a friend with no avatar entry shows
    // the sprite the object already has.
    if (GameObject* object = imobject.get()) object->SetActive(true);
    auto it = data->find(MyPlayerData::AvatarIndexKey);
    if (it == data->end()) return;
    if (it->second == "fb") {
      auto url = data->find("PlayerAvatarUrl");
      auto network = services(menu->world()).social;
      if (url == data->end() || url->second.empty() || !network) return;
      network->downloadPicture(url->second, [image](std::optional<Picture> picture) {
        if (Image* target = image.get(); target && picture) target->sprite = *picture;
      });
      return;
    }
    // With 10 avatars, "7" picks playersAvatars[7] and "12" leaves the sprite alone. Text that is
    // no number gives 0 from atoi, so the first picture.
    const int index = std::atoi(it->second.c_str());
    if (Image* picture = image.get(); picture && index >= 0 && index < static_cast<int>(menu->playersAvatars.size()))
      picture->sprite = menu->playersAvatars[static_cast<std::size_t>(index)];
  });
}

void FacebookFriendsMenu::ChallengeFriend(const std::string& id) {
  hideFriends();
  GameManager& gm = GameManager::Instance(world());
  auto rooms = services(world()).rooms;
  // An invitation names a room the friend can join: the player's own private room, open now.
  if (gm.privateRoomID.empty() || !rooms || rooms->roomName() != gm.privateRoomID) {
    log().write("No private room to invite to");
    return;
  }
  // The invitation travels as stake, semicolon, room: 500 coins and room "A7" give "500;A7".
  if (OnlineManager* online = findOnlineManager(world()))
    online->challengeFriend(id, std::to_string(gm.payoutCoins) + ";" + gm.privateRoomID);
}

// Only asks the question; the backend call waits in the listener of the confirm button.
void FacebookFriendsMenu::RemoveFriend(const std::string& id, ObjectHandle entry) {
  GameObject* dialog = confirmDialog.get();
  GameObject* object = entry.get();
  if (!dialog || !object) return;
  const Text* name = childText(*object, "FriendName");
  if (Text* text = textOf(confirmDialogText)) text->text = "Remove " + (name ? name->text : std::string()) + " from your friends?";
  dialog->SetActive(true);
  if (GameObject* confirm = confirmDialogButton.get())
    if (auto* button = confirm->GetComponent<Button>()) {
      // All removals share this one button. Without clearing it, a removal the player had
      // cancelled would be carried out along with the next confirmed one.
      button->removeAllListeners();
      Ref<FacebookFriendsMenu> self(this);
      button->addListener([self, id, entry] {
        if (FacebookFriendsMenu* menu = self.get()) menu->removeFriendRequest(id, entry);
      });
    }
}

void FacebookFriendsMenu::removeFriendRequest(const std::string& id, ObjectHandle entry) {
  if (GameObject* dialog = confirmDialog.get()) dialog->SetActive(false);
  BackendService* service = services(world()).backend.get();
  if (!service) return;
  // The reply uses the world and the row's handle, not the menu, so the outcome is logged even if
  // the menu is gone by then.
  World* home = &world();
  service->removeFriend(id, [home, entry](BackendResult result) {
    if (!result.ok) {
      home->log().write("Error removing friend: " + (result.code.empty() ? result.error : result.code));
      return;
    }
    home->log().write("Removed friend successfully");
    // The row is hidden only after the backend agrees, and its handle keeps its place so the
    // positions of later rows do not shift.
    if (GameObject* object = entry.get()) object->SetActive(false);
  });
}

// Shows the rows whose label contains the search text in any case: "an" finds "Anna" and "Joanne".
// Empty search text is found in every label, so it brings all named rows back.
void FacebookFriendsMenu::FilterFriends() {
  const Text* filter = textOf(filterInputField);
  const std::string wanted = lower(filter ? filter->text : std::string());
  for (const auto& handle : friendsObjects) {
    GameObject* entry = handle.get();
    if (!entry) continue;
    const Text* name = childText(*entry, "FriendName");
    // Rows still waiting for a name are skipped, since an empty search would otherwise show them
    // blank.
    if (!name || name->text.empty()) continue;
    entry->SetActive(lower(name->text).find(wanted) != std::string::npos);
  }
}

void FacebookFriendsMenu::hideFriends() {
  if (Text* filter = textOf(filterInputField)) filter->text.clear();
  // Reset together with the field, so the next Update sees no change and does not filter
  // needlessly.
  filterSeen_.clear();
  for (const auto& handle : friendsObjects)
    if (GameObject* entry = handle.get()) world().destroy(*entry);
  friendsObjects.clear();
  if (GameObject* menu = friendsMenu.get()) menu->SetActive(false);
}

}  // namespace quorvana
