// The online manager's friends: the backend's friends list for the friends menu, presence over
// the chat connection, and private-room invitations sent and received as chat private messages.
// An invitation names its sender by the id the chat service stamped on the message (a name
// inside the text proves nothing); the name shown is the one in that account's own user data.
#include <algorithm>

#include "online/FacebookManager.h"
#include "online/OnlineManager.h"
#include "online/OnlineScreens.h"
#include "online/SocialTexts.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/services/ChatService.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/Prefs.h"
#include "state/GameManager.h"
#include "state/MyPlayerData.h"

namespace quorvana {
namespace {

// Connects the chat client's callbacks and the backend's friends list to the dialogs and menus
// that show them. ChatEvents passes private messages and presence to the receive methods, which
// update GameManager and then the view. The friends list takes the other way: GetBackendFriends
// fetches it, showBackendFriends registers the ids for presence, fills the menu and then asks for
// each friend's name. Views are looked up again when an answer arrives, since the one present at
// the request may be gone.
constexpr const char* kInvitationsChannel = "invitationsChannel";

// Null when there is no menu or the object is of another type; presence is still recorded then,
// only the display is skipped.
FriendsMenuView* friendsMenu(World& world) {
  return dynamic_cast<FriendsMenuView*>(GameManager::Instance(world).facebookFriendsMenu.get());
}

}  // namespace

// Holds its owner by reference, so the manager's destructor takes it off the chat client before
// the owner goes.
class OnlineManager::ChatEvents final : public ChatListener {
 public:
  explicit ChatEvents(OnlineManager& owner) : owner_(owner) {}
  void onChatConnected() override {
    // The online status waits for onSubscribed: connect, subscribe, then announce.
    if (owner_.chatClient) owner_.chatClient->subscribe({kInvitationsChannel});
  }
  void onSubscribed(const std::vector<std::string>&) override {
    if (owner_.chatClient) owner_.chatClient->setOnlineStatus(kChatStatusOnline);
  }
  void onChatDisconnected(const ChatDisconnect& cause) override {
    // A disconnect this client asked for is expected and stays out of the log.
    if (cause.cause != ChatDisconnectCause::ClientDisconnect) owner_.log().write("Chat disconnected: " + cause.reason);
  }
  void onPrivateMessage(const std::string& sender, const std::string&, const std::string& message) override {
    WorldScope scope(owner_.world());
    owner_.receivePrivateMessage(sender, message);
  }
  void onStatusUpdate(const std::string& user, int status) override {
    WorldScope scope(owner_.world());
    owner_.receiveStatus(user, status);
  }

 private:
  OnlineManager& owner_;
};

OnlineManager::OnlineManager() = default;
OnlineManager::~OnlineManager() { stopListeningToChat(); }

void OnlineManager::listenToChat() {
  // Calling this again with the same client changes nothing, so reconnecting does not add the
  // listener twice and deliver each message twice.
  if (!chatClient || listeningChat_ == chatClient.get()) return;
  if (!chatEvents_) chatEvents_ = std::make_unique<ChatEvents>(*this);
  stopListeningToChat();
  chatClient->addListener(chatEvents_.get());
  listeningChat_ = chatClient.get();
}

void OnlineManager::stopListeningToChat() {
  // The listener is removed only while chatClient is still the client it was added to. After a
  // replacement the old raw pointer is merely forgotten, not followed.
  if (listeningChat_ && chatEvents_ && listeningChat_ == chatClient.get()) listeningChat_->removeListener(chatEvents_.get());
  listeningChat_ = nullptr;
}

// Each usable entry is a pair of account id and status as text: {"A7", "2"} answers 2 for "A7". An
// account without such a pair answers -1.
int OnlineManager::knownStatus(World& world, const std::string& accountId) {
  for (const auto& entry : GameManager::Instance(world).friendsStatuses)
    if (entry.size() == 2 && entry[0] == accountId) return std::atoi(entry[1].c_str());
  return -1;
}

void OnlineManager::receiveStatus(const std::string& user, int status) {
  GameManager& gm = GameManager::Instance(world());
  auto& statuses = gm.friendsStatuses;
  auto it = std::find_if(statuses.begin(), statuses.end(), [&](const auto& e) { return !e.empty() && e[0] == user; });
  // A known user's pair is changed in place, so repeated updates do not lengthen the list.
  if (it != statuses.end() && it->size() == 2)
    (*it)[1] = std::to_string(status);
  else
    statuses.push_back({user, std::to_string(status)});
  if (FriendsMenuView* menu = friendsMenu(world())) menu->updateFriendStatus(status, user);
}

void OnlineManager::receivePrivateMessage(const std::string& sender, const std::string& message) {
  GameManager& gm = GameManager::Instance(world());
  // Messages stamped with this account's own id are not read as invitations.
  if (sender != accountId) {
    if (auto invitation = readInvitation(message)) showInvitation(sender, invitation->stake, invitation->room);
  }
  // Any message from the friend invited last ends the pending invitation, whether or not it is an
  // invitation itself.
  if (!gm.invitationID.empty() && gm.invitationID == sender) gm.invitationID.clear();
}

void OnlineManager::showInvitation(const std::string& sender, int stake, const std::string& room) {
  GameObject* dialog = GameManager::Instance(world()).invitationDialog.get();
  // Checked before the lookup, so no request is sent for an invitation that could not be shown.
  if (!dialog || !dialog->GetComponent<InvitationView>()) {
    log().write("Invitation from " + sender + " ignored: no invitation dialog here");
    return;
  }
  // The sender's id stands in as the name until a stored, non-empty one is found; a failed lookup
  // therefore still shows the invitation.
  PrivateInvitation invitation{sender, sender, stake, room};
  BackendService* service = backend();
  if (!service) {
    dialog->GetComponent<InvitationView>()->showInvitationDialog(invitation);
    return;
  }
  // The answer needs the world and GameManager's dialog, not this manager, so it holds the world
  // alone.
  World* home = &world();
  service->getUserData(sender, [home, invitation](BackendResult result, std::optional<UserData> data) mutable {
    WorldScope scope(*home);
    if (!result.ok) home->log().write("Invitation sender's data error: " + result.error);
    if (data)
      if (auto it = data->find(MyPlayerData::PlayerName); it != data->end() && !it->second.empty()) invitation.senderName = it->second;
    GameObject* shown = GameManager::Instance(*home).invitationDialog.get();
    if (InvitationView* view = shown ? shown->GetComponent<InvitationView>() : nullptr) view->showInvitationDialog(invitation);
  });
}

void OnlineManager::challengeFriend(const std::string& id, const std::string& message) {
  GameManager& gm = GameManager::Instance(world());
  if (!chatClient || !chatClient->sendPrivateMessage(id, invitationText(gm.nameMy, message))) {
    log().write("Invitation not sent: no chat connection");
    return;
  }
  log().write("Invited " + id);
  // Set only after a successful send; a failed one leaves the earlier pending invitation as it
  // was.
  gm.invitationID = id;
}

void OnlineManager::GetBackendFriends() {
  BackendService* service = backend();
  if (!service) {
    log().write("Friends list error: no backend");
    return;
  }
  Ref<OnlineManager> self(this);
  service->getFriends([self](BackendResult result, std::vector<FriendEntry> friends) {
    OnlineManager* online = self.get();
    if (!online) return;
    WorldScope scope(online->world());
    if (!result.ok) {
      online->log().write("Friends list error: " + (result.code.empty() ? result.error : result.code));
      return;
    }
    online->showBackendFriends(friends);
  });
}

void OnlineManager::showBackendFriends(const std::vector<FriendEntry>& friends) {
  GameManager& gm = GameManager::Instance(world());
  // The former registrations are removed by the old list, so this must come before
  // friendsIDForStatus is overwritten below.
  if (chatClient && !gm.friendsIDForStatus.empty()) chatClient->removeFriends(gm.friendsIDForStatus);
  std::vector<std::string> ids, names, presence;
  for (const FriendEntry& entry : friends) {
    ids.push_back(entry.accountId);
    // An empty name keeps the two lists equally long; updateName fills it in later.
    names.emplace_back();
    presence.push_back(entry.accountId);
  }
  gm.friendsIDForStatus = presence;
  if (chatClient) chatClient->addFriends(presence);
  if (FriendsMenuView* menu = friendsMenu(world())) menu->addBackendFriends(ids, names);
  // A social player sees his friends who do not play yet after the backend's.
  if (prefs(world()).GetString("LoggedType") == "Facebook")
    if (FacebookManager* social = findFacebookManager(world())) social->getFacebookInvitableFriends();
  BackendService* service = backend();
  for (std::size_t k = 0; service && k < friends.size(); ++k) {
    // The display name is the account id (every login sets it so).
    const std::string id = friends[k].displayName.empty() ? friends[k].accountId : friends[k].displayName;
    World* home = &world();
    // The lookups may answer in any order. The index ties each answer to its row, which requires
    // the menu rows to keep the order of this list.
    const int index = static_cast<int>(k);
    service->getUserData(id, [home, index, id](BackendResult result, std::optional<UserData> data) {
      WorldScope scope(*home);
      if (!result.ok || !data) {
        home->log().write("Friend data error: " + result.error);
        return;
      }
      auto it = data->find(MyPlayerData::PlayerName);
      // Without a stored name the row stays as it was added.
      if (it == data->end()) return;
      if (FriendsMenuView* menu = friendsMenu(*home)) menu->updateName(index, it->second, id);
    });
  }
}

}  // namespace quorvana
