/*
 * Carries a social login from the dialog to the backend as a chain of callbacks. FBLogin opens the
 * dialog, answerLoginDialog asks the network, AuthCallback records the user, and initSession
 * starts the name request, whose answer leads to the picture and then to the backend step. The
 * registry's LinkFbAccount is set before the chain starts and decides at its end between a link
 * and a login. resumeSession joins the same chain at initSession when the network still has a
 * token.
 */
#include "online/FacebookManager.h"

#include "online/GuestIdentity.h"
#include "online/OnlineScreens.h"
#include "online/OnlineManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/SocialNetwork.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "state/GameManager.h"
#include "state/StaticStrings.h"

namespace quorvana {
namespace {

void setActive(const ObjectHandle& handle, bool active) {
  if (GameObject* object = handle.get()) object->SetActive(active);
}

// An unset handle, or an object without a Button, is passed over silently.
void setClickable(const ObjectHandle& handle, bool on) {
  if (GameObject* object = handle.get())
    if (auto* button = object->GetComponent<Button>()) button->interactable = on;
}

const std::vector<std::string> kReadPermissions{"public_profile", "email", "user_friends"};

}  // namespace

// The registry's entry is tried first; when it is empty or on its way out, the object is searched
// by name, inactive ones included. A manager being destroyed is never returned, so callers need to
// test only for nullptr.
FacebookManager* findFacebookManager(World& world) {
  auto* manager = dynamic_cast<FacebookManager*>(GameManager::Instance(world).facebookManager.get());
  if (manager && !manager->isBeingDestroyed()) return manager;
  GameObject* object = world.findEvenInactive(FacebookManager::kObjectName);
  manager = object ? object->GetComponent<FacebookManager>() : nullptr;
  return manager && !manager->isBeingDestroyed() ? manager : nullptr;
}

SocialNetworkService* FacebookManager::social() const { return services(world()).social.get(); }

void FacebookManager::Awake() {
  log().write("Social network manager ready");
  GameManager& gm = GameManager::Instance(world());
  gm.facebookManager = Ref<Component>(this);
  world().dontDestroyOnLoad(gameObject());
  if (OnlineManager* online = findOnlineManager(world())) {
    World* home = &world();
    // These hooks ask for the token at each call instead of keeping a copy, so they follow a
    // change of user; no network or no token gives an empty string. They capture the World and not
    // this manager, so they do not depend on its lifetime.
    online->socialAccessToken = [home] {
      SocialNetworkService* network = services(*home).social.get();
      auto token = network ? network->currentToken() : std::nullopt;
      return token ? token->token : std::string();
    };
    online->socialUserId = [home] {
      SocialNetworkService* network = services(*home).social.get();
      auto token = network ? network->currentToken() : std::nullopt;
      return token ? token->userId : std::string();
    };
    // The manager is looked up when the hook is called, and a missing one counts as nothing to
    // resume.
    online->resumeSocialSession = [home] {
      FacebookManager* manager = findFacebookManager(*home);
      return manager && manager->resumeSession();
    };
  }
}

void FacebookManager::OnDestroy() {
  GameManager& gm = GameManager::Instance(world());
  // The entry is cleared only while it still names this manager, so one that registered later
  // keeps its place.
  if (gm.facebookManager.get() == this) gm.facebookManager.reset();
}

void FacebookManager::destroy() {
  if (!isBeingDestroyed()) world().destroy(gameObject());
}

void FacebookManager::FBLoginWithoutLink() {
  // The flag has to be set before FBLogin, which reads it at once when LoggedIn is already true;
  // AuthCallback and backendStep read it again later.
  GameManager::Instance(world()).LinkFbAccount = false;
  FBLogin();
}

void FacebookManager::FBLinkAccount() {
  GameManager::Instance(world()).LinkFbAccount = true;
  FBLogin();
}

void FacebookManager::FBLogin() {
  GameManager& gm = GameManager::Instance(world());
  if (LoggedIn) {
    // Logged in to the network already: the link goes on with this session; the login
    // screen's button (which reads "Play" now) starts a random game.
    if (gm.LinkFbAccount) {
      initSession();
    } else if (OnlineManager* online = findOnlineManager(world())) {
      online->JoinRoomAndStartGame();
    }
    return;
  }
  if (GameObject* dialog = world().findEvenInactive(kLoginDialogName)) {
    // Both buttons stay off while the dialog is open, so no second login starts under it;
    // AuthCallback(false) turns them on again.
    setClickable(facebookLoginButton, false);
    setClickable(guestLoginButton, false);
    dialog->SetActive(true);
  } else {
    log().write("Social login dialog not found");
  }
}

// A closed dialog and a missing network both end in AuthCallback(false), the same path as a
// refused login, so the login buttons come back in each case.
void FacebookManager::answerLoginDialog(const std::string& userId) {
  if (GameObject* dialog = world().findEvenInactive(kLoginDialogName)) dialog->SetActive(false);
  SocialNetworkService* network = social();
  if (!network || userId.empty()) {
    if (!network) log().write("Social login error: no social network");
    AuthCallback(false);
    return;
  }
  Ref<FacebookManager> self(this);
  network->logIn(userId, kReadPermissions, [self](SocialAnswer answer, bool loggedIn) {
    FacebookManager* manager = self.get();
    if (!manager) return;
    WorldScope scope(manager->world());
    if (!answer.ok) manager->log().write("Social login error: " + answer.error);
    // Both values must be true: an answer that is ok but not logged in is treated as a cancelled
    // login.
    manager->AuthCallback(answer.ok && loggedIn);
  });
}

// Takes the outcome of every dialog login. On failure it only frees the buttons and logs; on
// success it stores the user's id before initSession, so the id is in the registry when the
// backend step runs.
void FacebookManager::AuthCallback(bool loggedIn) {
  if (!loggedIn) {
    setClickable(facebookLoginButton, true);
    setClickable(guestLoginButton, true);
    log().write("User cancelled login");
    return;
  }
  GameManager& gm = GameManager::Instance(world());
  auto token = social() ? social()->currentToken() : std::nullopt;
  gm.facebookIDMy = token ? token->userId : std::string();
  LoggedIn = true;
  if (GameObject* label = world().findEvenInactive("FbLoginButtonText"))
    if (auto* text = label->GetComponent<Text>()) text->text = "Play";
  // "LoggedType" is stored once the backend has taken the login or the link.
  if (!gm.LinkFbAccount) {
    // Only a login leaves the login screen; a link is made from the menu, so the canvases stay as
    // they are.
    setActive(loginCanvas, false);
    setActive(splashCanvas, true);
  }
  initSession();
}

// Without a token it returns before changing anything. With one it clears LinkFbAccount, so the
// chain ends in a login even if an earlier link left the flag set.
bool FacebookManager::resumeSession() {
  auto token = social() ? social()->currentToken() : std::nullopt;
  if (!token) return false;
  GameManager& gm = GameManager::Instance(world());
  gm.LinkFbAccount = false;
  gm.facebookIDMy = token->userId;
  LoggedIn = true;
  initSession();
  return true;
}

void FacebookManager::initSession() {
  // Raised before the name is asked, so requests of an earlier start no longer match: a name asked
  // in session 1 that arrives when session_ is 2 is dropped.
  ++session_;
  GameManager::Instance(world()).nameMy.clear();  // nothing of a previous user is taken for this one
  callApiToGetName();
}

void FacebookManager::callApiToGetName() {
  SocialNetworkService* network = social();
  if (!network) return;
  Ref<FacebookManager> self(this);
  // The number is copied now and compared when the answer comes; reading session_ only in the
  // callback would match every time.
  const int session = session_;
  network->myName([self, session](SocialAnswer answer, std::string name) {
    FacebookManager* manager = self.get();
    if (!manager || manager->session_ != session) return;
    WorldScope scope(manager->world());
    GameManager& gm = GameManager::Instance(manager->world());
    if (answer.ok) {
      gm.nameMy = name;
    } else {
      manager->log().write("Error retreiving name: " + answer.error);
      // A failed request still leaves a name, here a guest name, and the chain goes on to the
      // picture.
      gm.nameMy = newGuestName(manager->random());
    }
    manager->getMyProfilePicture();
  });
}

// Asks for the picture's address and then goes on to the backend whether or not that worked. A
// stale session or a destroyed manager ends the chain here.
void FacebookManager::getMyProfilePicture() {
  SocialNetworkService* network = social();
  if (!network) return;
  Ref<FacebookManager> self(this);
  const int session = session_;
  network->myPicture(200, 200, [self, session](SocialAnswer answer, std::string url) {
    FacebookManager* manager = self.get();
    if (!manager || manager->session_ != session) return;
    WorldScope scope(manager->world());
    GameManager& gm = GameManager::Instance(manager->world());
    if (!answer.ok) {
      // The player logs in all the same, with the game's own avatar.
      manager->log().write("Error retreiving image: " + answer.error);
    } else {
      gm.avatarMyUrl = url;
      World* home = &manager->world();
      // backendStep does not wait for the picture itself: the download has its own callback, which
      // fills the registry whenever it ends.
      manager->social()->downloadPicture(url, [home](std::optional<Picture> picture) {
        if (!picture) {
          home->log().write("Error downloading image");
          return;
        }
        GameManager& registry = GameManager::Instance(*home);
        registry.avatarMy = *picture;
        registry.facebookAvatar = *picture;
        // The picture is stored in any case, but shown only when the player's chosen avatar is
        // "fb", so another chosen avatar is not overwritten on screen.
        if (GameObject* avatar = registry.myAvatarObject.get())
          if (auto* image = avatar->GetComponent<Image>(); image && registry.myPlayerData.GetAvatarIndex() == "fb") image->sprite = *picture;
      });
    }
    manager->backendStep();
  });
}

// The last step of the chain. LinkFbAccount is read only now, so its value at this moment picks
// the link or the login; without an online manager the chain ends here.
void FacebookManager::backendStep() {
  OnlineManager* online = findOnlineManager(world());
  if (!online) return;
  if (GameManager::Instance(world()).LinkFbAccount)
    online->LinkFacebookAccount();
  else
    online->LoginWithFacebook();
}

void FacebookManager::getFacebookInvitableFriends() {
  SocialNetworkService* network = social();
  if (!network) return;
  World* home = &world();
  network->invitableFriends([home](SocialAnswer answer, std::vector<SocialFriend> friends) {
    WorldScope scope(*home);
    if (!answer.ok) {
      home->log().write("Something went wrong. " + answer.error);
      return;
    }
    // The menu is looked up when the answer arrives, since it may have appeared or gone after the
    // request; without one the friends are dropped.
    if (auto* menu = dynamic_cast<SocialFriendsView*>(GameManager::Instance(*home).facebookFriendsMenu.get()))
      for (const SocialFriend& f : friends) menu->AddFacebookFriend(f.name, f.id, f.pictureUrl);
  });
}

// Sends the fixed invitation message to a single friend. The raw answer is only logged, whatever
// it says, and no game state changes.
void FacebookManager::InviteFriend(const std::string& socialUserId) {
  SocialNetworkService* network = social();
  if (!network) return;
  World* home = &world();
  network->appRequest(StaticStrings::facebookInviteMessage, {socialUserId}, [home](SocialAppRequestAnswer answer) {
    WorldScope scope(*home);
    // An invitation pays no coins: the server cannot tell a real one from a made-up one.
    home->log().write("REQUEST RESULT: " + answer.raw);
  });
}

}  // namespace quorvana
