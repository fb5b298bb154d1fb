#pragma once
// The online manager, on the login scene's object "OnlineManager", kept across scene loads:
// the single gateway of one device to the backend and the room service. One class, its jobs in
// files of their own:
//
//   OnlineManager.cpp          life cycle, the services it uses, destroy
//   OnlineManagerLogin.cpp     logins (automatic, guest, e-mail, registration, the social
//                              network's backend side), password reset, the return to the login
//                              scene, retries of logins that found no answer
//   OnlineManagerData.cpp      the local record: load and menu entry, first-login data, coins
//                              and packs (written through PlayerDataSync)
//   OnlineManagerRooms.cpp     the room service: token and connection, master and lobby, random
//                              and private rooms, joins, players entering and leaving, the start
//   OnlineManagerSeats.cpp     opponent seats from backend data, the seat list of the start
//   OnlineManagerBots.cpp      computer players for the empty seats of public rooms
//   OnlineManagerEvents.cpp    the room-level events (start, computer fill-in, readiness)
//   OnlineManagerChat.cpp      the chat service's connection and its fresh tokens
//   OnlineManagerFriends.cpp   the friends list, presence and private-room invitations
//
// Work of one room never acts on the next: every room joined or left starts a new room epoch;
// pending fill-in calls, start calls and computer-seat routines are cancelled then, and
// replies carry the epoch they were asked in.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/Backoff.h"
#include "platform/core/Component.h"
#include "platform/core/Picture.h"
#include "platform/services/BackendService.h"
#include "platform/services/RoomConnection.h"
#include "platform/services/RoomService.h"

namespace quorvana {

class ChatService;
class SeatsView;
class Text;
class CredentialStore;

class OnlineManager : public Component, public RoomConnectionListener {
 public:
  static constexpr const char* kObjectName = "OnlineManager";
  static constexpr const char* kAppVersion = "1.4";
  static constexpr const char* kDefaultOpponentName = "Guest857643";
  static constexpr float kCreateRetrySeconds = 1.0f;

  // ---- fields, in declaration order (scene references are set by the login scene)
  std::vector<Picture> avatarSprites;
  std::string accountId;
  std::string authToken;
  bool roomOwner = false;
  Ref<Component> fbManager;            // the social-network manager, when there is one
  Ref<Component> facebookFriendsMenu;  // the friends menu, when there is one
  std::shared_ptr<ChatService> chatClient;
  ObjectHandle loginEmail, loginPassword;  // objects with a Text
  ObjectHandle loginInvalidEmailorPassword;
  ObjectHandle loginCanvas;
  ObjectHandle regiterEmail, registerPassword, registerNickname;
  ObjectHandle registerInvalidInput;
  ObjectHandle registerCanvas;
  ObjectHandle resetPasswordEmail;
  ObjectHandle resetPasswordInformationText;
  bool isInLobby = false, isInMaster = false;

  // ---- hooks for what comes later (empty: not available on this device)
  // Downloads the picture at `url`; `done` gets nullopt when it failed.
  std::function<void(const std::string& url, std::function<void(std::optional<Picture>)> done)> downloadPicture;
  // The social network's current access token and its user id; empty when not logged in there.
  std::function<std::string()> socialAccessToken;
  std::function<std::string()> socialUserId;
  // Resumes the social network's stored session (the social manager's name, picture and
  // backend steps); false when there is none to resume.
  std::function<bool()> resumeSocialSession;

  // ---- life cycle
  OnlineManager();
  ~OnlineManager() override;
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // ---- logins (OnlineManagerLogin.cpp)
  // The automatic login at start-up from the stored "LoggedType" (once per process start of
  // the login scene while the registry's `logged` is false).
  void automaticLogin();
  void Login();
  // The e-mail login with these credentials: the stored ones on the automatic path, the
  // typed ones on the form.
  void LoginWithEmailAccount(const std::string& email, const std::string& password, bool automatic = false);
  // The form's login button: the texts of `loginEmail` and `loginPassword`.
  void LoginWithEmailForm();
  void RegisterNewAccountWithID();
  void LoginWithFacebook();
  void LinkFacebookAccount();
  void resetPassword();
  void switchUser();
  void destroy();
  // Hides the login form, shows the splash/loading canvas.
  void showLoadingCanvas();

  // ---- the local record (OnlineManagerData.cpp)
  void getPlayerDataRequest();
  void CheckIfFirstTitleLogin(const std::string& id, bool fb);
  void setInitNewAccountData(bool fb);
  void addCoinsRequest(int count);
  void withdrawCoin(int count);
  void SetCoinRequest(int count);
  void updateBoughtChats(int index);
  void UpdateBoughtEmojis(int index);
  // True once the record of this login has loaded and the connection is in the lobby.
  bool readyForMenu() const { return recordLoaded_ && isInMaster && isInLobby; }
  bool recordLoaded() const { return recordLoaded_; }
  // Loads "MenuScene" once per login.
  void enterMenu();

  // ---- rooms (OnlineManagerRooms.cpp)
  void GetRoomServiceToken();
  // Shows the matchmaking screen and finds a public room (the menu's random game).
  void startRandomGame();
  void JoinRoomAndStartGame();
  Routine TryToJoinRandomRoom(RoomProperties roomOptions);
  Routine TryToCreateGameAfterFailedToJoinRandom(RoomOptions roomOptions);
  // A public room for the chosen variant, type and stake (no dice: the server rolls).
  RoomOptions publicRoomOptions();
  void CreatePrivateRoom();
  // Leaves the current room (the matchmaking screen's cancel).
  void leaveRoom();
  void StartGame();
  void startGameScene();
  void LoadGameScene();
  // "m": variant name + type name + stake.
  static std::string matchmakingKey(int mode, int type, int stake);

  // ---- seats (OnlineManagerSeats.cpp)
  int GetFirstFreeSlot() const;
  void getOpponentData(const UserData& data, int index, bool fbAvatar, int avatarIndex, const std::string& id);
  void loadImageOpponent(const std::string& url, int index, const std::string& id);
  // The seat list the start events carry: the master's id, then its seats in slot order.
  std::string startSeatList() const;
  // Takes the seats of the match from the master's list; false (seats unchanged) when the list
  // is malformed or does not hold this device.
  bool takeSeatsFrom(const std::string& list);

  // ---- computer players (OnlineManagerBots.cpp)
  void WaitForNewPlayer();
  void StartGameWithBots();
  void LoadBots();
  void AddBots();
  Routine AddBot(int i);

  // ---- chat (OnlineManagerChat.cpp): the registry's chat client, when the device has one
  void connectChat();
  void disconnectChat();

  // ---- friends, presence and invitations (OnlineManagerFriends.cpp)
  // Fetches the backend's friends (social-network friends included) into the friends menu and
  // registers them with the chat service for presence.
  void GetBackendFriends();
  // Sends the private-room invitation "INVITE_TO_PLAY_PRIVATE;" + nameMy + ";" + message.
  void challengeFriend(const std::string& id, const std::string& message);
  // A friend's last status the chat service told, -1 when none came yet.
  static int knownStatus(World& world, const std::string& accountId);
  void receivePrivateMessage(const std::string& sender, const std::string& message);
  void receiveStatus(const std::string& user, int status);

  // ---- room-level events (OnlineManagerEvents.cpp)
  void OnEvent(int eventcode, const EventContent& content, int senderid);

  // ---- RoomConnectionListener
  void onConnectedToMaster() override;
  void onJoinedLobby() override;
  void onLeftLobby() override;
  void onCreatedRoom(const RoomState& room) override;
  void onJoinedRoom(const RoomState& room) override;
  void onLeftRoom() override;
  void onCreateRoomFailed(const RoomFailure& failure) override;
  void onJoinRoomFailed(const RoomFailure& failure) override;
  void onJoinRandomFailed(const RoomFailure& failure) override;
  void onMasterClientSwitched(const RoomPlayer& master) override;
  void onDisconnected(const RoomDisconnect& cause) override;
  void OnPlayerEnteredRoom(const RoomPlayer& player);
  void OnPlayerLeftRoom(const RoomPlayer& player);

  // ---- reading the manager (tests, the bot)
  // The matchmaking screen's seat display, when it exists.
  SeatsView* screen() const;
  RoomConnection* connection() const;
  RoomService* rooms() const;
  // The room's player count (humans), 0 when in none.
  int roomPlayerCount() const;

 private:
  enum class LoginKind { None, Guest, Email, Register, Social };
  bool automatic_ = false;  // the running login is the automatic one of the start-up

  // Login steps shared by every path.
  void loginSucceeded(const LoginResult& login);
  void loginFailed(LoginKind kind, bool automatic, const BackendResult& result, std::function<void()> retry);
  // The automatic login could not run or was refused: only "LoggedType" goes and the login
  // screen is shown.
  void fallBackToLoginScreen();
  void showConnectionLost();
  // Keeps the e-mail account and the device token (sealed) for the automatic login.
  void storeEmailLogin(const std::string& email, const std::string& deviceToken);
  // Gives the backend this device's id (made once, kept in the preferences).
  void nameDevice();
  BackendService* loginBackend();
  // The automatic login of an e-mail account with its device token.
  void LoginWithDeviceToken(const std::string& email, const std::string& deviceToken);
  // What every e-mail login does once answered (by password or by device token).
  void emailLoginSucceeded(const LoginResult& login);
  CredentialStore* credentials() const;
  BackendService* backend() const;
  void loadOwnName(const std::string& writeNameAs, bool alsoFacebookAvatar);
  void setDisplayNameToAccount();

  void detachFromServices();

  // Chat notifications reach the manager through this listener while it lives.
  class ChatEvents;
  void listenToChat();
  void stopListeningToChat();
  void showInvitation(const std::string& sender, int stake, const std::string& room);
  void showBackendFriends(const std::vector<FriendEntry>& friends);
  std::unique_ptr<ChatEvents> chatEvents_;
  ChatService* listeningChat_ = nullptr;

  // Room helpers.
  void beginRoomWork();  // a new room epoch: cancels the previous room's pending work
  void closeRoom();
  // The first free slot takes the arriving player and his data is asked for.
  void seatArrival(const std::string& name);
  // Takes the rules of the room joined from its properties: the variant ("v") and the stake (a
  // private room's "pc", the end of a public room's "m"), so every device of a room plays the
  // room's rules whatever it chose. False (and a
  // log line) when one of them is there but unreadable; the device's own value stays then.
  bool takeRoomRules(const RoomProperties& properties);

 public:
  // True from a login that found no server, or a dropped room connection, until the server
  // answers again: the screens that need it are not offered meanwhile.
  bool serverAway() const { return serverAway_; }

 private:
  void serverAnswered();
  void requestOpponentData(int slot, const std::string& id);
  void assignSeat(int slot, const std::string& id, const std::optional<UserData>& data);
  void seatWithDefaults(int slot, const std::string& id);
  void joinedSeat(int slot, const std::string& id);
  bool matchRunning() const;
  void rememberOpponent(const std::string& id, const std::string& name, const Picture& avatar);
  Picture builtIn(int index) const;
  void retryRandomGameLater();

  // Seconds until computers may fill the empty seats: the fill-in wait, or what is left of the
  // wait for people when the player asked for it.
  double botWaitSeconds() const;

  std::uint64_t roomEpoch_ = 0;
  double roomWorkStartedAt_ = 0.0;
  std::vector<std::uint64_t> botRoutines_;
  bool ownDisconnect_ = false;
  bool serverAway_ = false;
  bool menuEntered_ = false;
  bool recordLoaded_ = false;
  bool loadRequested_ = false;
  bool connectStarted_ = false;
  Backoff loginBackoff_;
  Backoff tokenBackoff_;
  Backoff loadBackoff_;
  Backoff connectBackoff_;
  std::vector<int> subscriptions_;
  RoomService* subscribedTo_ = nullptr;
  RoomConnection* listeningTo_ = nullptr;
  // Names and pictures of opponents seen in this room, so a start list can seat a player
  // whose seat a leave cleared in the meantime.
  struct SeenOpponent {
    std::string id, name;
    Picture avatar;
  };
  std::vector<SeenOpponent> seen_;
};

// The device's online manager, or nullptr.
OnlineManager* findOnlineManager(World& world);

// Forgets the account on this device: every preference and the e-mail password go, and the
// preferences are saved at once (switching user, clearing the preferences).
void forgetAccountOnDevice(World& world);

}  // namespace quorvana
