// The online manager's life cycle and the services it uses (see OnlineManager.h for the other
// files of this class).
#include "online/OnlineManager.h"

#include "online/OnlineScreens.h"
#include "online/PlayerDataSync.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/services/ChatService.h"
#include "platform/services/DeviceServices.h"
#include "state/GameManager.h"
#include "state/StaticGameVariablesController.h"
#include "state/StaticStrings.h"

namespace quorvana {

OnlineManager* findOnlineManager(World& world) {
  if (OnlineManager* online = GameManager::Instance(world).onlineManager.get(); online && !online->isBeingDestroyed())
    return online;
  GameObject* object = world.findEvenInactive(OnlineManager::kObjectName);
  auto* online = object ? object->GetComponent<OnlineManager>() : nullptr;
  return online && !online->isBeingDestroyed() ? online : nullptr;
}

RoomService* OnlineManager::rooms() const { return services(world()).rooms.get(); }

RoomConnection* OnlineManager::connection() const { return dynamic_cast<RoomConnection*>(rooms()); }

BackendService* OnlineManager::backend() const { return services(world()).backend.get(); }

CredentialStore* OnlineManager::credentials() const { return services(world()).credentials.get(); }

SeatsView* OnlineManager::screen() const { return GameManager::Instance(world()).controlAvatars.get(); }

int OnlineManager::roomPlayerCount() const {
  RoomConnection* room = connection();
  return room ? room->roomPlayerCount() : 0;
}

void OnlineManager::Awake() {
  world().dontDestroyOnLoad(gameObject());
  PlayerDataSync::of(world());
  // A session revoked elsewhere (a logout on another device, a new password): back to the login
  // scene, whose automatic login comes back with the device's own credential.
  if (BackendService* service = backend()) {
    Ref<OnlineManager> self(this);
    service->onSessionEnded([self] {
      OnlineManager* online = self.get();
      if (!online) return;
      WorldScope scope(online->world());
      online->log().write("The session ended on the server: logging in again");
      online->switchUser();
    });
  }
  // The room-event handler and the connection's notifications, for as long as the manager
  // lives.
  if (RoomService* service = rooms()) {
    Ref<OnlineManager> self(this);
    subscribedTo_ = service;
    subscriptions_.push_back(service->subscribeEvents([self](int code, const EventContent& content, int sender) {
      if (OnlineManager* online = self.get()) online->OnEvent(code, content, sender);
    }));
    subscriptions_.push_back(service->subscribePlayerEntered([self](const RoomPlayer& player) {
      if (OnlineManager* online = self.get()) online->OnPlayerEnteredRoom(player);
    }));
    subscriptions_.push_back(service->subscribePlayerLeft([self](const RoomPlayer& player) {
      if (OnlineManager* online = self.get()) online->OnPlayerLeftRoom(player);
    }));
  }
  if (RoomConnection* room = connection()) {
    listeningTo_ = room;
    room->addListener(this);
  }
}

void OnlineManager::Start() {
  GameManager& gm = GameManager::Instance(world());
  if (RoomService* service = rooms()) service->setKeepAliveInBackground(StaticStrings::disconnectTimeoutLong);
  gm.onlineManager = this;
  if (GameObject* social = world().findEvenInactive("FacebookManager"))
    if (!social->components().empty()) fbManager = Ref<Component>(social->components().front().get());
  facebookFriendsMenu = gm.facebookFriendsMenu;
  if (auto* variables = StaticGameVariablesController::find(world())) avatarSprites = variables->avatars;
  if (!gm.logged) {
    gm.logged = true;
    automaticLogin();
  }
}

void OnlineManager::Update() {
  // Nothing per frame: the chat client does its network work on the device's I/O thread.
}

void OnlineManager::OnDestroy() { detachFromServices(); }

void OnlineManager::detachFromServices() {
  if (subscribedTo_ && subscribedTo_ == rooms())
    for (int id : subscriptions_) subscribedTo_->unsubscribe(id);
  subscriptions_.clear();
  subscribedTo_ = nullptr;
  if (listeningTo_ && listeningTo_ == connection()) listeningTo_->removeListener(this);
  listeningTo_ = nullptr;
  stopListeningToChat();
  GameManager& gm = GameManager::Instance(world());
  if (gm.onlineManager.get() == this) gm.onlineManager.reset();
}

void OnlineManager::destroy() {
  // Nothing reaches a manager on its way out, not even in the rest of this frame.
  detachFromServices();
  CancelInvoke();
  StopAllCoroutines();
  if (!isBeingDestroyed()) world().destroy(gameObject());
}

bool OnlineManager::matchRunning() const { return GameManager::Instance(world()).gameSceneStarted; }

}  // namespace quorvana
