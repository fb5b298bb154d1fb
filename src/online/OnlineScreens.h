#pragma once
// The screens the online manager drives, as it sees them: small interfaces of its own that the
// menu components implement, so online needs no menu header. It reaches the seat display and
// the connection-lost window through the registry, the matchmaking screen's root through the
// registry's `matchPlayerObject`, and the start-up screen in the scene.
#include <string>
#include <vector>

namespace quorvana {

// The matchmaking screen's seat display.
class SeatsView {
 public:
  virtual void PlayerJoined(int index, const std::string& playerId) = 0;
  virtual void PlayerDisconnected(int index) = 0;
  virtual void ShowJoinFailed(const std::string& message) = 0;
  virtual void clearCountedSeats() = 0;
  virtual void updateRoomID(const std::string& id) = 0;
  virtual void setCancelButton() = 0;
  virtual void setStartButtonClickable(bool clickable) = 0;

 protected:
  ~SeatsView() = default;
};

// The matchmaking screen's root: shows and prepares the screen.
class MatchmakingScreenView {
 public:
  virtual void MatchPlayer() = 0;
  virtual void setBackButton(bool show) = 0;

 protected:
  ~MatchmakingScreenView() = default;
};

// The start-up screen: the splash while logging in, the login screens otherwise.
class LoginScreenView {
 public:
  virtual void showLoginScreen() = 0;
  virtual void showSplash() = 0;

 protected:
  ~LoginScreenView() = default;
};

// The connection-lost window.
// What went wrong with the server, as the connection window tells the player.
enum class ConnectionProblem {
  LoginError,   // a login was refused
  Unreachable,  // a login found no server to answer
  Lost,         // the connection to the room service dropped after it was made
};

// Set when the room connection dropped: the login scene that follows says so (world single).
struct ConnectionDropNotice {
  bool pending = false;
};

class ConnectionLostView {
 public:
  virtual void showDialog() = 0;
  virtual void destroy() = 0;
  // Shows the window for `problem`, with what the player can do about it.
  virtual void showProblem(ConnectionProblem problem) = 0;
  // The server answers again: the window says so (and goes, when only a login waited for it).
  virtual void serverBack() = 0;

 protected:
  ~ConnectionLostView() = default;
};

// The friends menu: entries built from the backend's list, named as the names arrive, coloured
// by presence.
class FriendsMenuView {
 public:
  virtual void addBackendFriends(const std::vector<std::string>& ids, const std::vector<std::string>& names) = 0;
  // Entry `index`'s name, only while that entry is still the one of `accountId`.
  virtual void updateName(int index, const std::string& name, const std::string& accountId) = 0;
  virtual void updateFriendStatus(int status, const std::string& accountId) = 0;

 protected:
  ~FriendsMenuView() = default;
};

// The friends menu's social-network side: friends who do not play yet.
class SocialFriendsView {
 public:
  virtual void AddFacebookFriend(const std::string& name, const std::string& socialUserId, const std::string& pictureUrl) = 0;

 protected:
  ~SocialFriendsView() = default;
};

// The menu's private-room invitation dialog.
struct PrivateInvitation {
  std::string senderId;    // as the chat service stamped it
  std::string senderName;  // from the sender's own user data; his id when it could not be read
  int stake = 0;
  std::string room;
};

class InvitationView {
 public:
  virtual void showInvitationDialog(const PrivateInvitation& invitation) = 0;

 protected:
  ~InvitationView() = default;
};

}  // namespace quorvana
