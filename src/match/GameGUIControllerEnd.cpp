// The match controller's end of a match: finishing order, coins and statistics, when the match
// is over for this device, the results window, the wallet reports and leaving.
#include "match/FriendRequest.h"
#include "match/GameFinishWindowController.h"
#include "match/GameGUIController.h"
#include "match/MatchRoom.h"
#include "match/PlayerAvatarController.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/services/BackendService.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/Prefs.h"
#include "platform/services/SocialNetwork.h"
#include "state/GameManager.h"
#include "state/MyPlayerData.h"
#include "state/NetEventCode.h"
#include "state/PlayerObject.h"
#include "state/StaticStrings.h"

namespace quorvana {

// Records who finishes a match and in what place, decides when the match ends for this device, and
// then shows the results or leaves the room. A finish enters through SetFinishGame, which appends
// to playersFinished and lowers ActivePlayersInRoom; CheckPlayersIfShouldFinishGame then reads
// that count and iFinished to choose between waiting and stopping. Stopping places the local
// player if he has no place yet, so the two methods call each other, and stopping_ and
// FinishWindowActive keep the end from running twice. Leaving reports to the wallet first and
// resets the shared GameManager last. The remaining methods handle sharing and friend requests,
// whose answers arrive later through callbacks.
void GameGUIController::FinishedGame(int playerIndex) {
  if (playerIndex < 0 || playerIndex >= static_cast<int>(playerObjects.size())) return;
  const std::string id = playerObjects[static_cast<std::size_t>(playerIndex)]->id;
  SetFinishGame(id, id == myId);
}

// Gives the player the next free place and clears his seat. A second call for the same player
// changes nothing, because the first one leaves his frame inactive and finished.
void GameGUIController::SetFinishGame(const std::string& id, bool me) {
  if (me && iFinished) return;
  const int index = GetPlayerPosition(id);
  PlayerAvatarController* frame = avatarOf(index);
  // Nobody of that id, or a player who has already finished (or been placed) or left.
  if (!frame || !frame->Active || frame->finished) return;
  log().write("SET FINISH");
  ActivePlayersInRoom -= 1;
  PlayerObject& player = *playerObjects[static_cast<std::size_t>(index)];
  playersFinished.push_back(playerObjects[static_cast<std::size_t>(index)]);
  if (finishListener) finishListener(index);
  // Counted after the push, so the first to finish gets place 1 and the crown.
  const int place = static_cast<int>(playersFinished.size());
  if (Text* name = frame->Name.get()) name->text.clear();
  frame->Active = false;
  frame->finished = true;
  if (GameObject* dice = player.dice.get()) dice->SetActive(false);
  if (place == 1)
    if (GameObject* crown = frame->Crown.get()) crown->SetActive(true);

  if (me) {
    if (auto rooms = services(world()).rooms) rooms->setKeepAliveInBackground(StaticStrings::disconnectTimeoutLong);
    iFinished = true;
    if (ActivePlayersInRoom >= 0) {
      // Must go out before SendFinishTurn. A receiving device applies a finish while that player
      // is on turn (or at most one is still active), so a hand-over arriving first would leave the
      // finish held there. The text is the local room name because receivers drop a finish whose
      // text differs from its sender.
      raiseMatchEvent(world(), code(NetEventCode::FinishedGame), localRoomName(world()));
      log().write("set finish call finish turn");
      if (currentPlayerIndex == myIndex) SendFinishTurn();
    }
    // The prize, the earnings and the win are the server's to book (PrizeBooked shows them).
    if (place == 1)
      if (AudioSource* sound = WinSound.get()) sound->Play();
  } else if (player.isBot && index == currentPlayerIndex) {
    // A computer seat that finished ends its own turn, on every device alike. A human who
    // finished ends his turn from his own device.
    SendFinishTurn();
  }
  frame->setPositionSprite(place);
  // May re-enter this method: with two playing, the opponent's finish brings the count from 2 to
  // 1, StopAndFinishGame then places the local player second, and the count reaches 0.
  CheckPlayersIfShouldFinishGame();
}

// Runs after a finish and after a player leaves. Nothing is decided before set-up is done or once
// the results are up.
void GameGUIController::CheckPlayersIfShouldFinishGame() {
  if (FinishWindowActive || !setupDone_) return;
  if (finishPassAndPlayIfDecided()) return;
  const int n = ActivePlayersInRoom;
  // Either nobody is left playing, or the local player is the last one and can only take the place
  // that remains.
  if (n <= 0 || (n == 1 && !iFinished)) {
    StopAndFinishGame();
  } else if (n == 1 && CheckIfOtherPlayerIsBot()) {
    AddBotToListOfWinners();
    StopAndFinishGame();
  } else if (n >= 2 && iFinished && !GameManager::Instance(world()).passAndPlay) {
    // The local player is done but at least two others play on, so the match continues and he gets
    // the tip button meanwhile.
    if (GameObject* tip = TIPButtonObject.get()) tip->SetActive(true);
  }
}

bool GameGUIController::CheckIfOtherPlayerIsBot() const {
  for (int p = 0; p < static_cast<int>(playerObjects.size()); ++p) {
    const PlayerAvatarController* frame = avatarOf(p);
    // The test is placedHere, not the seat's isBot flag.
    if (frame && frame->Active && !frame->finished && placedHere(p)) return true;
  }
  return false;
}

void GameGUIController::AddBotToListOfWinners() {
  bool marked = false;
  for (int p = 0; p < static_cast<int>(playerObjects.size()); ++p) {
    PlayerAvatarController* frame = avatarOf(p);
    if (!frame || !frame->Active || frame->finished || !placedHere(p)) continue;
    if (!marked) {
      // Being finished keeps the seat out of the unfinished list that ShowGameFinishWindow builds
      // from Active frames; otherwise it would appear in both lists.
      frame->finished = true;  // its frame stays Active
      marked = true;
    }
    playersFinished.push_back(playerObjects[static_cast<std::size_t>(p)]);
    if (finishListener) finishListener(p);
  }
}

void GameGUIController::StopAndFinishGame() {
  if (stopping_) return;
  // Set before SetFinishGame, whose own check can call back here; that inner call returns at once
  // and the outer one opens the window.
  stopping_ = true;
  StopTimers();
  SetFinishGame(myId, true);
  ShowGameFinishWindow();
}

void GameGUIController::ShowGameFinishWindow() {
  if (FinishWindowActive) return;
  // Set even when no window object is found, since event handling depends on it: held events are
  // then let through, and rolls and moves among them are dropped.
  FinishWindowActive = true;
  std::vector<std::shared_ptr<PlayerObject>> others;
  for (int p = 0; p < static_cast<int>(playerObjects.size()); ++p) {
    const PlayerAvatarController* frame = avatarOf(p);
    if (frame && frame->Active && !frame->finished) others.push_back(playerObjects[static_cast<std::size_t>(p)]);
  }
  GameObject* window = GameFinishWindow.get();
  auto* results = window ? window->GetComponent<GameFinishWindowController>() : nullptr;
  if (results) {
    results->showWindow(playersFinished, others, firstPlacePrize, secondPlacePrize);
    // The booked prize can arrive before or after the window opens. An early one is shown here, a
    // late one by onBooked.
    if (bookedPrize_) results->showBookedPrize(*bookedPrize_);
    results->offerRematch(rematchOffered());
  }
  showDiceVerdict();
}

// Called when the window opens and again when the seed is revealed, so the line is right whichever
// comes first.
void GameGUIController::showDiceVerdict() {
  GameObject* window = GameFinishWindow.get();
  auto* results = window ? window->GetComponent<GameFinishWindowController>() : nullptr;
  if (!results || !FinishWindowActive || !referee_.refereed()) return;
  // Until the server reveals the seed (the match may still run for the others) the line waits.
  results->showDiceLine(referee_.verdictLine().value_or("Dice are checked when the match ends"));
}

void GameGUIController::LeaveGame(bool finishWindow) {
  // A finished player who asks to leave sees the results first; passing true really leaves.
  if (iFinished && !finishWindow) {
    ShowGameFinishWindow();
    return;
  }
  GameManager& gm = GameManager::Instance(world());
  log().write("jjjjjjjjjjjjjjjjjjj " + std::to_string(gm.gamemode));
  walletReports_.left(world(), Ref<Component>(this), gm.gamemode);
  Prefs& local = prefs(world());
  // With nothing stored the count starts from 1, so the first departure saves 2.
  local.SetInt("GamesPlayed", local.GetInt("GamesPlayed", 1) + 1);
  local.Save();
  world().loadScene("MenuScene");
  if (auto rooms = services(world()).rooms) {
    rooms->setKeepAliveInBackground(StaticStrings::disconnectTimeoutLong);
    rooms->leaveRoom();
  }
  gm.roomOwner = false;
  // Comes last because the wallet report above still needs gamemode.
  gm.resetAllData();
}

void GameGUIController::PlayAgain() {
  GameManager& gm = GameManager::Instance(world());
  // Copied before LeaveGame resets the manager; the two replay flags are set afterwards for the
  // same reason.
  const bool offline = gm.offlineMode;
  LeaveGame(true);
  gm.playAgainRequested = true;
  gm.playAgainOffline = offline;
}

// onBooked calls this only for a prize above zero that came with both a match reference and a
// claim code.
void GameGUIController::WinGameapiCall(int prize, const std::string& match, const std::string& code) {
  const GameManager& gm = GameManager::Instance(world());
  walletReports_.matchEnded(world(), Ref<Component>(this), gm.payoutCoins, gm.gamemode, prize, match, code);
}

// ---------------------------------------------------------------- buttons around the end

void GameGUIController::TIPButton() {
  if (GameObject* tip = TIPObject.get()) tip->SetActive(!tip->activeSelf());
}

void GameGUIController::FacebookShare() {
  if (prefs(world()).GetString("LoggedType") != "Facebook") return;
  SocialNetworkService* social = services(world()).social.get();
  if (!social) {
    log().write("ShareLink Error: no social network");
    return;
  }
  const std::string link = serviceSetting("STORE_PAGE", "https://store.example/details?id=") + StaticStrings::AndroidPackageName;
  // The callbacks capture the world instead of this controller, so they do not need it to exist
  // when the answer comes. The world itself must outlive the request.
  World* home = &world();
  social->shareLink(link, StaticStrings::facebookShareLinkTitle, [home](SocialAnswer answer) {
    WorldScope scope(*home);
    if (!answer.ok) {
      home->log().write("ShareLink Error: " + answer.error);
      return;
    }
    // A share through the dialog carries no post id: it earns the share reward, which the
    // server pays once per account; the coins follow its balance.
    home->log().write("ShareLink success!");
    if (auto backend = services(*home).backend)
      backend->claimReward("share", "", [home](BackendResult result, CoinChange change) {
        WorldScope again(*home);
        MyPlayerData& mine = GameManager::Instance(*home).myPlayerData;
        // The server's balance replaces the stored one instead of being added to it, so a repeated
        // share cannot count twice here.
        if (result.ok && mine.hasKey(MyPlayerData::CoinsKey)) (*mine.data)[MyPlayerData::CoinsKey].Value = std::to_string(change.coins);
        home->log().write(!result.ok ? "Share reward refused: " + result.error
                                     : change.applied ? std::string("Share reward granted") : std::string("Share reward was granted before"));
      });
  });
}

void GameGUIController::ShareScreenShot() {
  const std::string text = std::string(StaticStrings::ShareScreenShotText) + " " +
                           serviceSetting("STORE_PAGE", "https://store.example/details?id=") +
                           StaticStrings::AndroidPackageName;
  log().write("Share screenshot: " + text);
}

// False outside a room, for an empty id and for the local player's own name.
bool GameGUIController::otherPlayerInRoom(const std::string& id) const {
  auto rooms = services(world()).rooms;
  if (!rooms || !rooms->inRoom() || id.empty() || id == localRoomName(world())) return false;
  for (const RoomPlayer& player : rooms->players())
    if (player.name == id) return true;
  return false;
}

void GameGUIController::AddFriendButtonClick() {
  GameObject* confirmation = addedFriendWindow.get();
  // A computer opponent gets the same confirmation window, but no request is sent.
  if (CurrentPlayerID.find("_BOT") != std::string::npos) {
    log().write("Add Friend - It's bot!");
    if (confirmation) confirmation->SetActive(true);
    return;
  }
  // Only another player of this room can be asked; with none (computer opponents only, an
  // offline table) the button does what it does offline: nothing.
  BackendService* backend = services(world()).backend.get();
  if (!backend || !otherPlayerInRoom(CurrentPlayerID)) {
    log().write("Add Friend - nobody of this room");
    return;
  }
  World* home = &world();
  // Copied because CurrentPlayerID may name someone else by the time the backend answers.
  const std::string requested = CurrentPlayerID;
  const ObjectHandle shown = addedFriendWindow;
  backend->addFriend(requested, [home, requested, shown](BackendResult result) {
    WorldScope scope(*home);
    if (GameObject* window = shown.get()) window->SetActive(true);
    if (!result.ok) {
      home->log().write("Error adding friend: " + (result.code.empty() ? result.error : result.code));
      return;
    }
    const std::string text = friendRequestText(localRoomName(*home), GameManager::Instance(*home).nameMy, requested);
    // Sent only once the backend has accepted. The receiver ignores it unless the requester in the
    // text is the sender and the requested name is its own.
    raiseMatchEvent(*home, code(NetEventCode::AddFriend), text);
    home->log().write("Added friend successfully");
  });
}

}  // namespace quorvana
