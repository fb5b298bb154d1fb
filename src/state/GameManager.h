#pragma once
// The state registry: what one screen decides for the next (game type and variant, stake,
// room and opponents), the seats of the running match with the seat on turn, the local
// player's profile, the computer players' shared lists, and weak handles to long-lived
// controllers. One per World (one per device); Instance() is the running world's.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Picture.h"
#include "rules/ComputerLevels.h"
#include "state/Enums.h"
#include "state/IMiniGame.h"
#include "state/MyPlayerData.h"
#include "state/PlayerObject.h"

namespace quorvana {

class SeatsView;
class OnlineManager;
class ConnectionLostView;

class World;
class ChatService;

// A weak handle to a component seen through one of its interfaces.
template <class Interface>
class InterfaceRef {
 public:
  InterfaceRef() = default;
  template <class T>
  InterfaceRef(T* component) : ref_(component), interface_(component) {}  // NOLINT: implicit
  Interface* get() const { return ref_ ? interface_ : nullptr; }
  Interface* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  void reset() { *this = {}; }

 private:
  Ref<Component> ref_;
  Interface* interface_ = nullptr;
};

class GameManager {
 public:
  // The running world's registry, made with its initial values on first access.
  static GameManager& Instance();
  static GameManager& Instance(World& world);

  // Called when the player leaves a match or the matchmaking screen for the menu: clears the
  // room state, keeps variant, type, stake, seats, computer lists and the local profile.
  void resetAllData();
  void resetTurnVariables() { stopTimer = false; }

  // ---- match rules and the running match
  MyGameType type = MyGameType::TwoPlayer;
  int gamemode = 0;
  MyGameMode mode = MyGameMode::Classic;
  bool needToKillOpponentToEnterHome = false;
  int payoutCoins = 15000000;
  int requiredPlayers = 4;
  std::vector<std::shared_ptr<PlayerObject>> playerObjects;
  std::shared_ptr<PlayerObject> currentPlayer;
  int myPlayerIndex = 0;
  InterfaceRef<IMiniGame> miniGame;
  bool isMyTurn = false;
  bool diceShot = false;
  std::vector<int> botDiceValues;
  std::vector<float> botDelays;
  float playerTime = 20.0f;
  bool stopTimer = false;
  bool offlineMode = false;
  // The results window's PLAY AGAIN: the menu starts a match at the same settings (type,
  // variant, stake, players; offline or not) as soon as it opens.
  bool playAgainRequested = false;
  bool playAgainOffline = false;
  // The level of the computer seats of a match on this device alone (offline, pass-and-play);
  // computerLevels holds it per computer id once the seats are made. Public rooms play Normal.
  rules::ComputerLevel offlineLevel = rules::ComputerLevel::Normal;
  std::map<std::string, rules::ComputerLevel> computerLevels;
  // The player asked, in the configuration screen, to wait for people before computers fill
  // the seats of a public room (StaticStrings::LongestWaitForHumans).
  bool waitForHumans = false;
  // Pass-and-play: several people (and computers) at one device, seat by seat in turn order;
  // set with offlineMode by the pass-and-play screen.
  struct PassAndPlaySeat {
    bool person = true;
    rules::ComputerLevel level = rules::ComputerLevel::Normal;  // a computer's
  };
  bool passAndPlay = false;
  bool offlineModeBeforePassAndPlay = false;  // given back when the match is over
  std::vector<PassAndPlaySeat> passAndPlaySeats;
  bool roomOwner = false;
  std::string GameScene = "GameScene";
  bool gameSceneStarted = false;
  // The match as the server holds it for a seat taken back (its Resume text); the match scene
  // takes it up, then it is cleared. Empty for a match that starts.
  std::string resumedMatch;

  // ---- room, opponents and invitations
  int readyPlayersCount = 1;
  int readyPlayers = 0;
  int currentPlayersCount = 0;
  int firstPlayerInGame = 0;
  // The StakeBooked text the server sent for the match now starting: it often comes before
  // the match scene exists, which reads it at its setup. Emptied with the room's data.
  std::string bookedStakeText;
  std::vector<std::string> opponentsIDs = std::vector<std::string>(3);
  std::vector<std::string> opponentsNames = std::vector<std::string>(3);
  std::vector<Picture> opponentsAvatars = std::vector<Picture>(3);
  std::string nameOpponent;
  Picture avatarOpponent;
  bool opponentDisconnected = false;
  bool opponentActive = true;
  std::string privateRoomID;
  bool JoinedByID = false;
  std::string invitationID;
  std::string challengedFriendID;
  int tableNumber = 0;

  // ---- local player
  MyPlayerData myPlayerData;
  std::string nameMy;
  Picture avatarMy;
  std::string avatarMyUrl;
  Picture facebookAvatar;
  std::string facebookIDMy;
  bool LinkFbAccount = false;
  bool logged = false;
  std::vector<std::string> friendsIDForStatus;
  std::vector<std::vector<std::string>> friendsStatuses;
  std::shared_ptr<ChatService> chatClient;
  bool readyToAnimateCoins = false;

  // ---- handles to long-lived controllers and screen objects (weak; stored by their owners)
  Ref<Component> initMenuScript, facebookManager, facebookFriendsMenu, adsController, interstitialAds, IAPControl,
      gameControllerScript;
  // Typed: the online manager drives these through its own views of them.
  Ref<OnlineManager> onlineManager;
  InterfaceRef<SeatsView> controlAvatars;
  InterfaceRef<ConnectionLostView> connectionLost;
  ObjectHandle myAvatarObject, myNameObject, tablesCanvas, matchPlayerObject, backButtonMatchPlayers, MatchPlayersCanvas,
      reconnectingWindow, FacebookLinkButton, dialog, invitationDialog, friendButtonMenu, smallMenu, coinsTextMenu,
      coinsTextShop;
};

}  // namespace quorvana
