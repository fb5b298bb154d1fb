#pragma once
// The social network's side of the game, on the long-lived object "FacebookManager": the
// login dialog and its answer, the player's name and picture from the network, then the
// backend login (or, from the menu, the link of the current account); the friends who do not
// play yet and invitations to them.
//
// One login runs its steps in order: the name is asked first and its answer (or failure)
// awaited, so a new account takes the name of this user and never an empty one or the one of
// whoever played before; then the picture, whose failure is only logged; then the backend.
#include <string>

#include "platform/core/Component.h"

namespace quorvana {

class SocialNetworkService;

class FacebookManager : public Component {
 public:
  static constexpr const char* kObjectName = "FacebookManager";
  static constexpr const char* kLoginDialogName = "SocialLoginDialog";

  ObjectHandle facebookLoginButton, guestLoginButton, splashCanvas, loginCanvas;
  bool LoggedIn = false;
  bool alreadyGotFriends = false;

  void Awake() override;
  void OnDestroy() override;

  // The login screen's social button.
  void FBLoginWithoutLink();
  // The menu's link button: never starts a match.
  void FBLinkAccount();
  void FBLogin();
  // The login dialog's answer: the chosen test user, empty when the player closed it.
  void answerLoginDialog(const std::string& userId);
  void AuthCallback(bool loggedIn);
  // The name, the picture, then the backend login or link (see above).
  void initSession();
  // Resumes the session a stored "Facebook" login left; false when there is no token.
  bool resumeSession();
  void getFacebookInvitableFriends();
  void InviteFriend(const std::string& socialUserId);
  void destroy();

 private:
  SocialNetworkService* social() const;
  void callApiToGetName();
  void getMyProfilePicture();
  void backendStep();
  int session_ = 0;  // each session start: late answers of an earlier one are dropped
};

FacebookManager* findFacebookManager(World& world);

}  // namespace quorvana
