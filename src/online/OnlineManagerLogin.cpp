// The online manager's logins: the automatic one of the start-up, guest, e-mail, registration,
// the backend side of the social network's login and link, the password reset and the return
// to the login scene. Every login ends alike (loginSucceeded's callers): the display name is
// the account id, the record is written, the loading screen shows and the room service's token
// is asked for. A login that found no answer is tried again (1 s, doubling to 30 s), so a
// restarted server is reached again; a refused automatic login shows the login screen.
// The e-mail account's password never stays on the device: an e-mail login answers a device
// token, kept sealed, which logs the device in later. A password an earlier version kept is
// used once to get one and then removed.
#include "online/OnlineScreens.h"
#include "online/EmailPattern.h"
#include "online/GuestIdentity.h"
#include "online/OnlineManager.h"
#include "online/StoredLogin.h"
#include "online/PlayerDataSync.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/services/ChatService.h"
#include "platform/services/CredentialStore.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/Prefs.h"
#include "platform/services/SocialNetwork.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "state/GameManager.h"
#include "state/MyPlayerData.h"
#include "state/StaticStrings.h"

namespace quorvana {
namespace {

constexpr const char* kLoggedType = kLoggedTypeKey;
constexpr const char* kUniqueIdentifier = kGuestIdKey;
constexpr const char* kEmailAccount = kEmailAccountKey;
constexpr const char* kPassword = "password";  // only ever read: an earlier version kept it
constexpr const char* kDeviceToken = kDeviceTokenKey;
constexpr const char* kDeviceId = "device_id";

// Removes every trace of a password an earlier version kept: in clear and sealed.
void dropStoredPassword(World& world) {
  Prefs& local = prefs(world);
  if (local.HasKey(kPassword)) {
    local.DeleteKey(kPassword);
    local.Save();
  }
  if (auto store = services(world).credentials) store->remove(kPassword);
}

void setActive(const ObjectHandle& handle, bool active) {
  if (GameObject* object = handle.get()) object->SetActive(active);
}

// A missing object or Text reads as an empty string, so a form lacking a field behaves as if that
// field were left blank.
std::string textOf(const ObjectHandle& handle) {
  GameObject* object = handle.get();
  Text* text = object ? object->GetComponent<Text>() : nullptr;
  return text ? text->text : std::string();
}

void showText(const ObjectHandle& handle, const std::string& value) {
  GameObject* object = handle.get();
  if (!object) return;
  if (auto* text = object->GetComponent<Text>()) text->text = value;
  object->SetActive(true);
}

}  // namespace

void forgetAccountOnDevice(World& world) {
  // Clearing the preferences also drops the stored login kind and the guest identifier. The next
  // start therefore stays on the login screen, and a later guest login makes a new identifier
  // instead of returning to the same guest account.
  Prefs& local = prefs(world);
  // Nothing of a social login stays: its session and token on the device, its fields.
  if (auto network = services(world).social) network->logOut();
  GameManager& gm = GameManager::Instance(world);
  gm.facebookIDMy.clear();
  gm.avatarMyUrl.clear();
  gm.facebookAvatar = Picture{};
  gm.LinkFbAccount = false;
  gm.nameMy.clear();
  // The chat client keeps its presence registrations across reconnections: the next account
  // must not watch this one's friends.
  if (gm.chatClient && !gm.friendsIDForStatus.empty()) gm.chatClient->removeFriends(gm.friendsIDForStatus);
  gm.friendsIDForStatus.clear();
  gm.friendsStatuses.clear();
  gm.invitationID.clear();
  // The server forgets this device's session and device token too.
  if (auto backend = services(world).backend) backend->logout(nullptr);
  local.DeleteAll();
  // The sealed entries are in the credential store, not in the preferences, so DeleteAll does not
  // cover them and they are removed by name.
  if (auto store = services(world).credentials) {
    store->remove(kPassword);
    store->remove(kDeviceToken);
  }
  local.Save();
  // With no account set, loginSucceeded finds a difference at the next login and starts from an
  // empty MyPlayerData, even if the same account comes back.
  PlayerDataSync::of(world).setAccount({});
}

// ---------------------------------------------------------------- the automatic login

void OnlineManager::automaticLogin() {
  const std::string type = prefs(world()).GetString(kLoggedType);
  // Set before any login is started, because Login and LoginWithFacebook copy the flag when they
  // send their request.
  automatic_ = true;
  if (type == "Guest") {
    Login();
  } else if (type == "EmailAccount") {
    Prefs& local = prefs(world());
    CredentialStore* store = credentials();
    const std::string email = local.GetString(kEmailAccount);
    const std::optional<std::string> deviceToken = store ? store->get(kDeviceToken) : std::nullopt;
    std::optional<std::string> password;
    // A password in the preferences is taken before a sealed one; the store is asked only when the
    // preferences have no such key.
    if (local.HasKey(kPassword)) password = local.GetString(kPassword);
    else if (store) password = store->get(kPassword);
    // The device token goes first. Once there is one, a leftover password has no further use and
    // is dropped before the request.
    if (!email.empty() && deviceToken) {
      dropStoredPassword(world());
      LoginWithDeviceToken(email, *deviceToken);
    } else if (!email.empty() && password) {
      // Kept by an earlier version: this one login trades it for a device token.
      LoginWithEmailAccount(email, *password, true);
    } else {
      dropStoredPassword(world());
      log().write("Login error: no stored e-mail account");
      fallBackToLoginScreen();
    }
  } else if (type == "Facebook") {
    // The social network's manager logs in once it exists on the device; without it there is
    // no token to log in with.
    if (resumeSocialSession && resumeSocialSession()) {
      // The social manager asks for the name and the picture, then logs in here.
    } else if (socialAccessToken && !socialAccessToken().empty()) {
      LoginWithFacebook();
    } else {
      log().write("Login error: no social network session");
      fallBackToLoginScreen();
    }
  } else {
    automatic_ = false;  // nothing stored: the login screen stays for the player
  }
}

void OnlineManager::fallBackToLoginScreen() {
  automatic_ = false;
  Prefs& local = prefs(world());
  // Without the stored kind the next start does not repeat a login that was just refused. The
  // other entries stay, so a player who chooses guest again keeps the same identifier and account.
  local.DeleteKey(kLoggedType);
  local.Save();
  if (LoginScreenView* start = world().findComponent<LoginScreenView>())
    start->showLoginScreen();
  else
    log().write("Login screen not found");
}

void OnlineManager::showConnectionLost() {
  if (ConnectionLostView* lost = GameManager::Instance(world()).connectionLost.get()) lost->showDialog();
}

void OnlineManager::loginFailed(LoginKind kind, bool automatic, const BackendResult& result, std::function<void()> retry) {
  if (result.transport) {
    // Said at once, not after the retries: the player may rather play offline.
    if (!serverAway_) {
      serverAway_ = true;
      if (ConnectionLostView* lost = GameManager::Instance(world()).connectionLost.get())
        lost->showProblem(ConnectionProblem::Unreachable);
    }
    const double delay = loginBackoff_.next();
    log().write("Login found no answer, again in " + std::to_string(delay) + " s: " + result.error);
    Invoke("RetryLogin", delay, std::move(retry));
    return;
  }
  log().write("Login error: " + result.error);
  switch (kind) {
    case LoginKind::Email: setActive(loginInvalidEmailorPassword, true); break;
    case LoginKind::Register: showText(registerInvalidInput, result.error); break;
    case LoginKind::Guest:
    case LoginKind::Social:
    case LoginKind::None:
      if (!automatic) showConnectionLost();
      break;
  }
  if (automatic) fallBackToLoginScreen();
}

// A login answered: the account is this device's from now on.
void OnlineManager::serverAnswered() {
  if (!serverAway_) return;
  serverAway_ = false;
  log().write("The server answers again");
  if (ConnectionLostView* lost = GameManager::Instance(world()).connectionLost.get()) lost->serverBack();
}

void OnlineManager::loginSucceeded(const LoginResult& login) {
  loginBackoff_.reset();
  serverAnswered();
  accountId = login.accountId;
  log().write("Logged in as " + accountId);
  PlayerDataSync& sync = PlayerDataSync::of(world());
  if (sync.account() != accountId) GameManager::Instance(world()).myPlayerData = MyPlayerData();
  sync.setAccount(accountId);
}

// Reads accountId, so it belongs after loginSucceeded. A failure is only logged and does not stop
// the login.
void OnlineManager::setDisplayNameToAccount() {
  BackendService* service = backend();
  if (!service) return;
  World* home = &world();
  service->setDisplayName(accountId, [home](BackendResult result) {
    if (!result.ok) home->log().write("Title Display name updated error: " + (result.code.empty() ? result.error : result.code));
  });
}

void OnlineManager::showLoadingCanvas() {
  setActive(loginCanvas, false);
  if (LoginScreenView* start = world().findComponent<LoginScreenView>()) start->showSplash();
}

// ---------------------------------------------------------------- guest

void OnlineManager::Login() {
  Prefs& local = prefs(world());
  std::string id = local.GetString(kUniqueIdentifier);
  if (!local.HasKey(kUniqueIdentifier) || id.empty()) {
    id = newGuestIdentifier();
    local.SetString(kUniqueIdentifier, id);
    local.Save();
  }
  BackendService* service = loginBackend();
  if (!service) return;
  const bool automatic = automatic_;
  Ref<OnlineManager> self(this);
  service->loginWithCustomId(id, true, [self, automatic](BackendResult result, LoginResult login) {
    OnlineManager* online = self.get();
    if (!online) return;
    WorldScope scope(online->world());
    if (!result.ok) {
      online->loginFailed(LoginKind::Guest, automatic, result, [online] { online->Login(); });
      return;
    }
    online->loginSucceeded(login);
    UserData record;
    if (login.newlyCreated) record[MyPlayerData::PlayerName] = newGuestName(online->random());
    record[kLoggedType] = "Guest";
    online->setDisplayNameToAccount();
    GameManager::Instance(online->world()).myPlayerData.UpdateUserData(record);
    Prefs& stored = prefs(online->world());
    stored.SetString(kLoggedType, "Guest");
    stored.Save();
    online->showLoadingCanvas();
    online->GetRoomServiceToken();
  });
}

// ---------------------------------------------------------------- e-mail

void OnlineManager::storeEmailLogin(const std::string& email, const std::string& deviceToken) {
  Prefs& local = prefs(world());
  local.SetString(kEmailAccount, email);
  local.SetString(kLoggedType, "EmailAccount");
  CredentialStore* store = credentials();
  // The tests run in this order, so set is reached only with a token and a store. If any of them
  // fails, an older token is removed as well: it must not log in later in place of this login. The
  // address and the kind are still saved, and the next automaticLogin, finding neither token nor
  // password, shows the login screen.
  if (deviceToken.empty() || !store || !store->set(kDeviceToken, deviceToken)) {
    if (store) store->remove(kDeviceToken);
    log().write("This device could not keep its login; the next start asks for the password");
  }
  local.Save();
  dropStoredPassword(world());
}

// The identifier is made once and then reused, under its own key and apart from the guest
// identifier. It is sent before the e-mail, device token and registration requests.
void OnlineManager::nameDevice() {
  BackendService* service = backend();
  if (!service) return;
  Prefs& local = prefs(world());
  std::string id = local.GetString(kDeviceId);
  if (id.empty()) {
    id = newGuestIdentifier();
    local.SetString(kDeviceId, id);
    local.Save();
  }
  service->setDeviceId(id);
}

// Reads the account's own record for its name: a stored name wins, else `nameMy` is written.
void OnlineManager::loadOwnName(const std::string& writeNameAs, bool alsoFacebookAvatar) {
  BackendService* service = backend();
  if (!service) return;
  Ref<OnlineManager> self(this);
  const std::string account = accountId;
  service->getUserData(accountId, [self, writeNameAs, alsoFacebookAvatar, account](BackendResult result, std::optional<UserData> data) {
    OnlineManager* online = self.get();
    // The manager may have logged in to another account since the request; its name must not be
    // taken from this answer.
    if (!online || online->accountId != account) return;
    WorldScope scope(online->world());
    if (!result.ok || !data) {
      online->log().write("Get user data error: " + result.error);
      return;
    }
    GameManager& gm = GameManager::Instance(online->world());
    // The key's presence decides, not its content: even an empty stored name counts as a name and
    // nothing is written.
    if (auto it = data->find(MyPlayerData::PlayerName); it != data->end()) {
      gm.nameMy = it->second;
      return;
    }
    UserData record{{MyPlayerData::PlayerName, writeNameAs}};
    // The avatar is set only together with the name, so an account that already has a name keeps
    // its avatar choice.
    if (alsoFacebookAvatar) record[MyPlayerData::AvatarIndexKey] = "fb";
    gm.myPlayerData.UpdateUserData(record);
  });
}

// The backend a login goes to; without one the login is logged as impossible and nothing is sent.
BackendService* OnlineManager::loginBackend() {
  BackendService* service = backend();
  if (!service) log().write("Login error: no backend");
  return service;
}

// The player typed this one, so it is not automatic: a refusal marks the form and leaves it open.
void OnlineManager::LoginWithEmailForm() { LoginWithEmailAccount(textOf(loginEmail), textOf(loginPassword), false); }

void OnlineManager::LoginWithEmailAccount(const std::string& email, const std::string& password, bool automatic) {
  setActive(loginInvalidEmailorPassword, false);
  BackendService* service = loginBackend();
  if (!service) return;
  nameDevice();
  Ref<OnlineManager> self(this);
  service->loginWithEmail(email, password, [self, email, password, automatic](BackendResult result, LoginResult login) {
    OnlineManager* online = self.get();
    if (!online) return;
    WorldScope scope(online->world());
    if (!result.ok) {
      // Without an answer the password stays, so that a later attempt can still trade it for a
      // token.
      if (!result.transport) dropStoredPassword(online->world());  // refused: it is of no use any more
      online->loginFailed(LoginKind::Email, automatic, result,
                          [online, email, password, automatic] { online->LoginWithEmailAccount(email, password, automatic); });
      return;
    }
    online->storeEmailLogin(email, login.deviceToken);
    online->emailLoginSucceeded(login);
  });
}

void OnlineManager::LoginWithDeviceToken(const std::string& email, const std::string& deviceToken) {
  BackendService* service = loginBackend();
  if (!service) return;
  nameDevice();
  Ref<OnlineManager> self(this);
  service->loginWithDeviceToken(deviceToken, [self, email, deviceToken](BackendResult result, LoginResult login) {
    OnlineManager* online = self.get();
    if (!online) return;
    WorldScope scope(online->world());
    if (!result.ok) {
      // Revoked (a logout elsewhere, a new password) or expired: the player types his password.
      if (!result.transport)
        if (CredentialStore* store = online->credentials()) store->remove(kDeviceToken);
      // No form field belongs to this login, hence None, and it is always automatic: a refusal
      // goes straight to the login screen without a dialog.
      online->loginFailed(LoginKind::None, true, result,
                          [online, email, deviceToken] { online->LoginWithDeviceToken(email, deviceToken); });
      return;
    }
    online->emailLoginSucceeded(login);
  });
}

void OnlineManager::emailLoginSucceeded(const LoginResult& login) {
  loginSucceeded(login);
  setActive(loginCanvas, false);
  setDisplayNameToAccount();
  loadOwnName(GameManager::Instance(world()).nameMy, false);
  showLoadingCanvas();
  GetRoomServiceToken();
}

void OnlineManager::RegisterNewAccountWithID() {
  const std::string email = textOf(regiterEmail);
  const std::string password = textOf(registerPassword);
  const std::string nickname = textOf(registerNickname);
  setActive(registerInvalidInput, false);
  if (!isValidEmailAddress(email) || password.size() <= 5 || nickname.empty()) {
    showText(registerInvalidInput, "Invalid input specified");
    return;
  }
  BackendService* service = loginBackend();
  if (!service) return;
  nameDevice();
  Ref<OnlineManager> self(this);
  service->registerUser(email, password, [self, email, nickname](BackendResult result, LoginResult login) {
    OnlineManager* online = self.get();
    if (!online) return;
    WorldScope scope(online->world());
    if (!result.ok) {
      online->loginFailed(LoginKind::Register, false, result, [online] { online->RegisterNewAccountWithID(); });
      return;
    }
    online->loginSucceeded(login);
    setActive(online->registerCanvas, false);
    online->storeEmailLogin(email, login.deviceToken);
    GameManager& gm = GameManager::Instance(online->world());
    gm.nameMy = nickname;
    online->setDisplayNameToAccount();
    gm.myPlayerData.UpdateUserData({{kLoggedType, "EmailAccount"}, {MyPlayerData::PlayerName, gm.nameMy}});
    online->showLoadingCanvas();
    online->GetRoomServiceToken();
  });
}

// ---------------------------------------------------------------- the social network, backend side

void OnlineManager::LoginWithFacebook() {
  BackendService* service = backend();
  const std::string token = socialAccessToken ? socialAccessToken() : std::string();
  if (!service || token.empty()) {
    log().write("Login error: no social network session");
    if (automatic_) fallBackToLoginScreen();
    return;
  }
  const bool automatic = automatic_;
  Ref<OnlineManager> self(this);
  service->loginWithSocialToken(token, true, [self, automatic](BackendResult result, LoginResult login) {
    OnlineManager* online = self.get();
    if (!online) return;
    WorldScope scope(online->world());
    if (!result.ok) {
      online->loginFailed(LoginKind::Social, automatic, result, [online] { online->LoginWithFacebook(); });
      return;
    }
    online->loginSucceeded(login);
    GameManager& gm = GameManager::Instance(online->world());
    if (login.newlyCreated) gm.myPlayerData.UpdateUserData({{MyPlayerData::AvatarIndexKey, "fb"}});
    online->setDisplayNameToAccount();
    UserData record{{kLoggedType, "Facebook"}, {"FacebookID", login.socialUserId}};
    if (login.newlyCreated && gm.nameMy.empty()) gm.nameMy = newGuestName(online->random());
    if (login.newlyCreated)
      record[MyPlayerData::PlayerName] = gm.nameMy;
    else
      online->loadOwnName(gm.nameMy, true);
    record["PlayerAvatarUrl"] = gm.avatarMyUrl;
    gm.myPlayerData.UpdateUserData(record);
    // Only a login the backend took is logged in again automatically.
    Prefs& stored = prefs(online->world());
    stored.SetString(kLoggedType, "Facebook");
    stored.Save();
    online->showLoadingCanvas();
    online->GetRoomServiceToken();
  });
}

void OnlineManager::LinkFacebookAccount() {
  BackendService* service = backend();
  const std::string token = socialAccessToken ? socialAccessToken() : std::string();
  if (!service || token.empty()) {
    log().write("Link error: no social network session");
    showConnectionLost();
    return;
  }
  Ref<OnlineManager> self(this);
  service->linkSocialAccount(token, true, [self](BackendResult result) {
    OnlineManager* online = self.get();
    if (!online) return;
    WorldScope scope(online->world());
    if (!result.ok) {
      online->log().write("Link error: " + result.error);
      online->showConnectionLost();
      return;
    }
    GameManager& gm = GameManager::Instance(online->world());
    const std::string socialId = online->socialUserId ? online->socialUserId() : std::string();
    gm.myPlayerData.UpdateUserData({{kLoggedType, "Facebook"},
                                    {"FacebookID", socialId},
                                    {"PlayerAvatarUrl", gm.avatarMyUrl},
                                    {MyPlayerData::PlayerName, gm.nameMy},
                                    {MyPlayerData::AvatarIndexKey, "fb"}});
    // The link bonus: the server pays it once per account.
    PlayerDataSync::of(online->world()).claimReward("link", "", nullptr);
    Prefs& stored = prefs(online->world());
    stored.SetString(kLoggedType, "Facebook");
    stored.Save();
    online->log().write("Linked to the social network");
    if (!gm.facebookAvatar.empty()) gm.avatarMy = gm.facebookAvatar;
    if (GameObject* avatar = gm.myAvatarObject.get())
      if (auto* image = avatar->GetComponent<Image>(); image && !gm.avatarMy.empty()) image->sprite = gm.avatarMy;
    if (GameObject* name = gm.myNameObject.get())
      if (auto* text = name->GetComponent<Text>()) text->text = gm.nameMy;
    setActive(gm.FacebookLinkButton, false);
  });
}

// ---------------------------------------------------------------- password reset, leaving

void OnlineManager::resetPassword() {
  setActive(resetPasswordInformationText, false);
  BackendService* service = backend();
  if (!service) return;
  Ref<OnlineManager> self(this);
  service->sendRecoveryEmail(textOf(resetPasswordEmail), [self](BackendResult result) {
    OnlineManager* online = self.get();
    if (!online) return;
    showText(online->resetPasswordInformationText,
             result.ok ? "Email sent to your address. Check your inbox" : "Account with specified email doesn't exist");
  });
}

// Ends the session and returns to the login scene. The stored login is not touched here:
// forgetAccountOnDevice does that, and without it the stored kind is still there for the next
// automaticLogin.
void OnlineManager::switchUser() {
  GameManager& gm = GameManager::Instance(world());
  if (RoomConnection* room = connection(); room && room->connectionState() != RoomConnectionState::Disconnected) {
    // Marked before the call, so the flag already stands if the connection reports its end while
    // disconnect is running.
    ownDisconnect_ = true;
    room->disconnect();
  }
  disconnectChat();
  // The lines below still use world(), so this relies on destroy() not freeing the manager on the
  // spot.
  destroy();
  // An inactive manager is found too, and one already due to be destroyed is not destroyed twice.
  if (GameObject* social = world().findEvenInactive("FacebookManager"); social && !social->pendingDestroy())
    world().destroy(*social);
  if (ConnectionLostView* lost = gm.connectionLost.get()) lost->destroy();
  gm.avatarMy = Picture{};
  gm.logged = false;
  gm.resetAllData();
  world().loadScene("LoginSplash");
}

}  // namespace quorvana
