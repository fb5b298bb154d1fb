#pragma once
// The match controller, on the scene object "GameGui": the session of one match on one device.
//
//   setup            (GameGUIController.cpp)       players, turn order, seats, colours, stake,
//                                                   prizes, readiness
//   turn cycle       (GameGUIControllerTurns.cpp)  SetTurn, the hand-over, the rings, leaving
//                                                   players
//   match end        (GameGUIControllerEnd.cpp)    finishing order, credits, the results
//                                                   window, the wallet reports, leaving
//   network events   (GameGUIControllerEvents.cpp) what other devices send, checked and kept
//                                                   in order per player
//   seats away       (GameGUIControllerAway.cpp)   dropped players' held seats, AUTO turns, the
//                                                   computer playing a seat, a match taken back
//
// Every device runs the same rules, so they stay alike only if each applies the others'
// events in the same order relative to its own play. Two rules make that hold:
//   * a player's events are applied one at a time, each only once what is still running of his
//     earlier ones (a replayed roll, a pawn's slide) is over: the face of a roll is shown at once,
//     and a slide is let finish on its cell, so its arrival counts for the player who moved;
//   * turn events (DiceRoll, PawnMove, NextPlayerTurn) of a human who is active but not on turn
//     here (this device is still finishing a computer seat's turn) wait until his turn begins
//     here; his FinishedGame or leave notice waits behind them. Chat never waits.
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board/MatchHooks.h"
#include "match/MultiDimensionalObject.h"
#include "match/RefereeLink.h"
#include "platform/core/AudioSource.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/core/Picture.h"
#include "platform/core/Routine.h"
#include "platform/services/RoomService.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "wallet/MatchReports.h"

namespace quorvana {

class PlayerObject;
class PlayerAvatarController;
class LudoGameController;
class UpdatePlayerTimer;

class GameGUIController : public Cloneable<GameGUIController>, public MatchHooks {
 public:
  static constexpr const char* kObjectName = "GameGui";
  static constexpr int kPositions = 4;

  // ---- fields, in declaration order
  ObjectHandle TIPButtonObject, TIPObject;
  ObjectHandle firstPrizeObject, SecondPrizeObject;
  Ref<Text> firstPrizeText, secondPrizeText;
  Ref<AudioSource> WinSound, myTurnSource, oppoTurnSource;
  bool AllPlayersReady = false;
  std::vector<MultiDimensionalObject> PlayersPawns;
  std::vector<ObjectHandle> PlayersDices;
  std::vector<ObjectHandle> HomeLockObjects;
  ObjectHandle ludoBoard;
  std::vector<Ref<Image>> diceBackgrounds;
  std::vector<MultiDimensionalObject> playersPawnsColors, playersPawnsMultiple;
  Color colorRed{250.0f / 255.0f, 12.0f / 255.0f, 12.0f / 255.0f, 1.0f};
  Color colorBlue{0.0f, 86.0f / 255.0f, 1.0f, 1.0f};
  Color colorYellow{1.0f, 163.0f / 255.0f, 0.0f, 1.0f};
  Color colorGreen{8.0f / 255.0f, 174.0f / 255.0f, 30.0f / 255.0f, 1.0f};
  ObjectHandle GameFinishWindow;
  ObjectHandle ScreenShotController;
  ObjectHandle invitiationDialog;
  ObjectHandle addedFriendWindow;
  ObjectHandle PlayerInfoWindow;
  ObjectHandle ChatWindow;
  Ref<Text> ChatButton;
  bool SecondPlayerOnDiagonal = true;
  std::vector<std::string> PlayersIDs;
  std::vector<ObjectHandle> Players;  // avatar frames, each with a PlayerAvatarController
  std::vector<ObjectHandle> PlayersTimers, PlayersChatBubbles, PlayersChatBubblesText, PlayersChatBubblesImage;
  std::vector<ObjectHandle> ActivePlayers;
  std::vector<Ref<Button>> PlayersAvatarsButton;
  std::vector<Picture> avatars;
  std::vector<std::string> names;
  std::vector<std::shared_ptr<PlayerObject>> playerObjects;
  int myIndex = 0;
  std::string myId;
  int currentPlayerIndex = 0;
  int ActivePlayersInRoom = 0;
  std::vector<Picture> emojiSprites;
  std::string CurrentPlayerID;
  std::vector<std::shared_ptr<PlayerObject>> playersFinished;
  bool iFinished = false;
  bool FinishWindowActive = false;
  int firstPlacePrize = 0, secondPlacePrize = 0;
  int requiredToStart = 0;
  std::vector<ObjectHandle> boardArrows;

  // ---- life cycle
  void Awake() override;
  void Start() override;  // match setup
  void Update() override;
  // Held events wait for a change, which only a busy frame brings; none held, nothing to pump.
  std::int64_t idleUpdates(double step, std::int64_t limit) const override;
  void OnDestroy() override;

  // ---- setup and seats
  void ButtonClick(const std::string& id);
  Routine waitForPlayersToStart();

  // ---- turn cycle
  void setCurrentPlayerIndex(int current);
  void SetTurn();
  void SetMyTurn();
  void SetOpponentTurn();
  void BotTurn();
  void BotDelay();
  void StartTimer();
  void StopTimers();
  void setPlayerDisconnected(int i);
  void OnRoomPlayerLeft(const RoomPlayer& player);

  // ---- MatchHooks (the board's calls)
  void SendFinishTurn() override;
  void restartTimer() override;
  void PauseTimers() override;
  void FinishedGame(int playerIndex) override;
  void FinishedGame() { FinishedGame(currentPlayerIndex); }
  int GetCurrentPlayerIndex() const override { return currentPlayerIndex; }
  bool isSeatActive(int playerIndex) const override;
  void RaiseBoardEvent(const BoardEvent& event) override;
  std::optional<BoardEvent> readBoardEvent(int code, const std::string& text, std::string& why) const override;
  void PlayMyTurnSound() override;
  bool serverRolls() const override { return referee_.refereed(); }
  bool serverPlaysTurn() const override;
  void requestRoll() override;

  // ---- match end
  void SetFinishGame(const std::string& id, bool me);
  int GetPlayerPosition(const std::string& id) const;
  void CheckPlayersIfShouldFinishGame();
  bool CheckIfOtherPlayerIsBot() const;
  void AddBotToListOfWinners();
  void StopAndFinishGame();
  void ShowGameFinishWindow();
  void LeaveGame(bool finishWindow);
  // The results window's PLAY AGAIN: leaves, and the menu starts another match like this one.
  void PlayAgain();
  // ---- rematch (GameGUIControllerRematch.cpp)
  // The results window's REMATCH: asks the server for this match again with the same people;
  // the online manager starts it when the server says all of them asked.
  void Rematch();
  // REMATCH is offered after a refereed online match of two or more people.
  bool rematchOffered() const;
  // A stake was booked and its prize is not told yet (a bot waits for it before it reports).
  bool awaitingBookedPrize() const { return bookedStake_.has_value() && !bookedPrize_.has_value(); }
  void TIPButton();
  void FacebookShare();
  void ShareScreenShot();
  void AddFriendButtonClick();
  // `id` is another human of this match's room (a friend request can reach him).
  bool otherPlayerInRoom(const std::string& id) const;
  // Hides the information window's friend button when the player is no one of this room to
  // ask, or already a friend.
  void checkIfPlayerIsFriend(const std::string& id, Ref<Button> addFriend);
  // The end of the match for the wallet, once: the prize the server booked for the local player
  // in the match the books know as `match` (the wallet pays only a match the server reported).
  void WinGameapiCall(int prize, const std::string& match, const std::string& code);

  // ---- pass-and-play (several people at this device)
  // True when this device plays `playerIndex` for a person: its own player, or in
  // pass-and-play any person's seat.
  bool playedHere(int playerIndex) const;
  // The colour of the board corner where `playerIndex` sits ("Green", "Red", "Blue", "Yellow").
  std::string cornerColourOf(int playerIndex) const;
  // The hand-over screen of the match scene (a full-screen tap that rolls), set by the scene.
  ObjectHandle HandOverScreen;
  Ref<Text> HandOverText;
  // The tap on the hand-over screen: it goes and the person on turn rolls.
  void HandOverTapped();

  // ---- seats away (GameGUIControllerAway.cpp)
  // The server plays the turns of `playerIndex` now: this turn (AUTO, its ring ran out) or
  // every turn (the computer took the seat: its player was away).
  bool serverPlays(int playerIndex) const;
  // The last place of `playerIndex` is this device's to give: a computer seat, or one whose
  // player is away (its own device may be gone), as the server plays it.
  bool placedHere(int playerIndex) const;
  // The local player's ring ran out: refereed, the server plays the rest of the turn; else the
  // turn ends.
  void ringRanOut();
  // The I'M BACK button: the computer stops playing this device's seat.
  void takeSeatBack();
  ObjectHandle TakeSeatBackButton;

  // ---- network events and chat
  void OnEvent(int eventcode, const EventContent& content, int senderid);
  void ShowHideChatWindow();

  // ---- reading the match (tests, the rules simulator)
  PlayerAvatarController* avatarOf(int playerIndex) const;
  UpdatePlayerTimer* ringOf(int playerIndex) const;
  LudoGameController* board() const;  // found once, while it lives
  // Events of other devices this device still keeps back, over all players.
  std::size_t heldEventCount() const;
  bool nothingHeld() const;  // heldEventCount() == 0, without counting
  bool setupDone() const { return setupDone_; }
  // The refereed match's dice as this device saw them (the results window's dice line).
  const RefereeLink& refereeLink() const { return referee_; }
  // Called at the end of every turn start with the player index on turn (tests, the rules
  // simulator); empty by default.
  std::function<void(int playerIndex)> turnStartedListener;
  // Called as a player takes a place in the finishing order (playersFinished), with his index.
  std::function<void(int playerIndex)> finishListener;

 private:
  // One event of another device's player, kept until it may be applied.
  struct SeatEvent {
    // Auto: the server plays the player's turn from here on (its ring ran out).
    enum class Kind { Board, HandOver, Finished, Left, ArrowBonus, Auto };
    Kind kind;
    BoardEvent board;    // Board: the roll or move, read once; ArrowBonus: the bonus as a roll
    int sender = 0;      // the sender's actor number
  };

  // Setup steps.
  void colourSeats();
  void takeStake();
  void buildPlayers();
  void seatPlayers();
  void fixPrizes();
  void countReadiness();
  bool everyoneReady() const;
  bool seatGone(int playerIndex) const;

  // Events.
  void onChat(int eventcode, const std::string& text, const std::string& senderName);
  void onAddFriend(const std::string& text, const std::string& senderName);
  int seatOfName(const std::string& name) const;
  void enqueue(int playerIndex, SeatEvent event);
  // Applies what may be applied now: held events of players whose turn has come, then the
  // arrivals in their order, each once its player's slides are over; events of a player who
  // must wait join his held ones.
  void pumpEvents();
  // Applies player `p`'s held events that may be applied now; true when one was.
  bool drainHeld(int p);
  bool mayApplyNow(int playerIndex, const SeatEvent& event) const;
  // Ends at once the player's replayed roll animation; true when none of his slides still runs.
  bool settleReplayOf(int playerIndex);
  void apply(int playerIndex, const SeatEvent& event);
  void onNextPlayerTurn(int i);

  // Pass-and-play: the person of `playerIndex` takes this device's place ("me") for his turn,
  // with the hand-over screen when another person held it before.
  void takeSeatForTurn(int playerIndex);
  // Pass-and-play set-up: people's names are their corners' colours, their dice and rings act
  // here.
  void seatPeopleHere();
  // Pass-and-play: with one seat or none still playing, it takes the last place and the match
  // ends; true when it did.
  bool finishPassAndPlayIfDecided();

  void showBubble(PlayerObject& player, const std::string* phrase, int emoji);

  // Seats away: the server's word on a seat and on an AUTO turn, its moves for a seat it plays,
  // and the match as the server held it for a seat taken back.
  enum class Presence : std::uint8_t { Here, Away, Computer };
  void onSeatState(const std::string& text);
  void onAutoTurn(const std::string& text, int senderid);
  void startAutoTurn(int playerIndex);
  // Shows the seat's marks for its presence (the countdown, CPU, AUTO off).
  void markPresence(int playerIndex, Presence presence, double holdSeconds);
  // Takes up the server's match (Resume); false when it does not fit (the match then starts
  // as a new one would).
  bool resumeMatch(const std::string& text);
  std::vector<Presence> presence_;  // per player index
  std::vector<bool> autoTurn_;      // the server plays this turn of the player
  struct EarlyEvent {
    int code;
    EventContent content;
    int sender;
  };
  std::vector<EarlyEvent> early_;  // a resumed match's events that came before its set-up

  std::deque<std::pair<int, SeatEvent>> arrivals_;  // by player index, in arrival order
  std::vector<std::deque<SeatEvent>> waiting_;      // held, per player index
  int eventSubscription_ = 0;
  int leftSubscription_ = 0;
  bool setupDone_ = false;
  bool stopping_ = false;  // StopAndFinishGame has run
  MatchReports walletReports_;  // the stake, the end and a leave, each once and in order
  // What the server booked (a refereed match): shown instead of the device's own figures.
  std::optional<int> bookedPrize_;
  std::optional<int> bookedStake_;
  void onBooked(int eventcode, const std::string& text);
  // The server's rematch answers ("account;1") and start of this room.
  void onRematch(int eventcode, const std::string& text);
  bool rematchAsked_ = false;
  // What only the referee of a refereed match sends (sender 0): the dice and the Arrow bonus,
  // refusals, a resync and the seed at the end.
  void onRefereeEvent(int eventcode, const std::string* text, int senderid);
  // The turn's end this device sends for its own player: with the state hash when refereed.
  EventContent turnEndContent();
  // A member left: the new master asks for the roll of a computer seat waiting for one.
  void takeOverComputerRoll();
  // Shows the dice verdict on the results window once both are there.
  void showDiceVerdict();
  RefereeLink referee_;
  bool pumping_ = false;
  mutable Ref<LudoGameController> board_;
  int lastPersonHere_ = -1;  // pass-and-play: the person who had the device last
};

}  // namespace quorvana
