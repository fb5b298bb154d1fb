// The match controller: its life cycle and the setup of a match (see GameGUIController.h for
// the other files of this class).
#include "match/GameGUIController.h"

#include <algorithm>

#include "board/GameDiceController.h"
#include "board/LudoGameController.h"
#include "board/LudoPawnController.h"
#include "match/FriendRequest.h"
#include "match/MatchRoom.h"
#include "match/PlayerAvatarController.h"
#include "match/PlayerInfoController.h"
#include "match/ReadyToPlayRecord.h"
#include "match/TurnOrder.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/services/BackendService.h"
#include "platform/services/DeviceServices.h"
#include "state/ComputerPlayers.h"
#include "state/GameManager.h"
#include "state/MyPlayerData.h"
#include "state/NetEventCode.h"
#include "state/PlayerObject.h"
#include "state/StaticGameVariablesController.h"

namespace quorvana {
namespace {

void setActive(const ObjectHandle& handle, bool active) {
  if (GameObject* object = handle.get()) object->SetActive(active);
}

void paint(const ObjectHandle& handle, const Color& color) {
  if (GameObject* object = handle.get())
    if (auto* image = object->GetComponent<Image>()) image->color = color;
}

// Lets scene lists be shorter than the number of corners: a missing entry gives an empty handle or
// value, which the callers then skip.
template <class T>
T entryOr(const std::vector<T>& list, std::size_t i, T fallback = {}) {
  return i < list.size() ? list[i] : fallback;
}

}  // namespace

// ---------------------------------------------------------------- life cycle

void GameGUIController::Awake() {
  auto rooms = services(world()).rooms;
  if (!rooms) return;
  // The callbacks hold a Ref and test it on each call, so an event that arrives after this
  // controller is gone is dropped.
  Ref<GameGUIController> self(this);
  eventSubscription_ = rooms->subscribeEvents([self](int eventcode, const EventContent& content, int sender) {
    if (GameGUIController* controller = self.get()) controller->OnEvent(eventcode, content, sender);
  });
  leftSubscription_ = rooms->subscribePlayerLeft([self](const RoomPlayer& player) {
    if (GameGUIController* controller = self.get()) controller->OnRoomPlayerLeft(player);
  });
}

void GameGUIController::OnDestroy() {
  auto rooms = services(world()).rooms;
  if (!rooms) return;
  if (eventSubscription_) rooms->unsubscribe(eventSubscription_);
  if (leftSubscription_) rooms->unsubscribe(leftSubscription_);
  // The ids double as flags for "subscribed"; setting them to 0 keeps a second call from
  // unsubscribing again.
  eventSubscription_ = leftSubscription_ = 0;
}

void GameGUIController::Update() {
  pumpEvents();
}

std::int64_t GameGUIController::idleUpdates(double /*step*/, std::int64_t limit) const {
  return nothingHeld() ? limit : 0;
}

// ---------------------------------------------------------------- setup

void GameGUIController::Start() {
  GameManager& gm = GameManager::Instance(world());
  if (gm.mode == MyGameMode::Arrow)
    for (const auto& arrow : boardArrows) setActive(arrow, true);
  colourSeats();
  referee_.begin(world());
  // A refereed match's ready event carries this device's client seed: the server's dice are
  // drawn from it and its own seed together.
  if (referee_.refereed())
    raiseMatchEvent(world(), code(NetEventCode::ReadyToPlay), referee_.clientSeed());
  else
    raiseMatchEvent(world(), code(NetEventCode::ReadyToPlay), std::int32_t{0});
  takeStake();
  currentPlayerIndex = 0;
  if (auto* shared = StaticGameVariablesController::find(world())) emojiSprites = shared->emoji;
  myId = localRoomName(world());
  buildPlayers();
  // Every seat is counted once, ready or gone, whatever the game type.
  requiredToStart = static_cast<int>(playerObjects.size());
  ActivePlayersInRoom = static_cast<int>(playerObjects.size());
  seatPlayers();
  const int first = gm.firstPlayerInGame;
  if (first >= 0 && first < static_cast<int>(playerObjects.size())) {
    currentPlayerIndex = first;
  } else {
    log().write("Starting player " + std::to_string(first) + " is not a seat; player 0 starts");
  }
  gm.currentPlayer = playerObjects.empty() ? nullptr : playerObjects[static_cast<std::size_t>(currentPlayerIndex)];
  gm.playerObjects = playerObjects;
  fixPrizes();
  const bool locks = gm.mode == MyGameMode::Master || gm.mode == MyGameMode::Quick;
  gm.needToKillOpponentToEnterHome = locks;
  if (locks)
    for (const auto& player : playerObjects) setActive(player->homeLockObjects, true);
  waiting_.assign(playerObjects.size(), {});
  setupDone_ = true;
  countReadiness();
  CheckPlayersIfShouldFinishGame();
  StartCoroutine(waitForPlayersToStart());
}

void GameGUIController::colourSeats() {
  struct Turn {
    Color corners[kPositions];
    float angle;
    bool keep;
  };
  const Turn table[kPositions] = {
      {{colorYellow, colorGreen, colorRed, colorBlue}, 0.0f, true},
      {{colorBlue, colorYellow, colorGreen, colorRed}, -90.0f, false},
      {{colorRed, colorBlue, colorYellow, colorGreen}, -180.0f, false},
      {{colorGreen, colorRed, colorBlue, colorYellow}, -270.0f, false},
  };
  // Colours are a local decoration: each device draws its own.
  const Turn& turn = table[random().between(0, 3)];
  if (!turn.keep)
    if (GameObject* boardPicture = ludoBoard.get()) boardPicture->rotation = turn.angle;
  for (std::size_t k = 0; k < kPositions; ++k) {
    const Color& color = turn.corners[k];
    if (Image* background = entryOr(diceBackgrounds, k).get()) background->color = color;
    // The whole token takes the seat's colour: its base (drawn darker, as the rim) and tops.
    if (k < PlayersPawns.size())
      for (const auto& pawn : PlayersPawns[k].objectsArray) paint(pawn, color);
    if (k < playersPawnsColors.size())
      for (const auto& top : playersPawnsColors[k].objectsArray) paint(top, color);
    if (k < playersPawnsMultiple.size())
      for (const auto& top : playersPawnsMultiple[k].objectsArray) paint(top, color);
  }
}

void GameGUIController::takeStake() {
  GameManager& gm = GameManager::Instance(world());
  MyPlayerData& mine = gm.myPlayerData;
  // A refereed match's stake and game count are the server's books (StakeBooked tells them).
  if (!referee_.refereed())
    mine.UpdateUserData({{MyPlayerData::CoinsKey, std::to_string(mine.GetCoins() - gm.payoutCoins)},
                         {MyPlayerData::GamesPlayedKey, std::to_string(mine.GetPlayedGamesCount() + 1)}});
  // The wallet is told here, where the stake is taken, once per match whatever way it began.
  int mode = gm.gamemode;
  if (mode != 2 && mode != 4 && mode != 5)
    mode = gm.type == MyGameType::FourPlayer ? 4 : gm.type == MyGameType::Private ? 5 : 2;
  walletReports_.stakeTaken(world(), Ref<Component>(this), mode, gm.payoutCoins);
}

void GameGUIController::buildPlayers() {
  GameManager& gm = GameManager::Instance(world());
  gm.opponentsAvatars.insert(gm.opponentsAvatars.begin(), gm.avatarMy);
  gm.opponentsNames.insert(gm.opponentsNames.begin(), gm.nameMy);
  avatars = gm.opponentsAvatars;
  names = gm.opponentsNames;
  PlayersIDs.clear();
  PlayersIDs.push_back(myId);
  for (const auto& id : gm.opponentsIDs)
    if (!id.empty()) PlayersIDs.push_back(id);
  // The name and picture lists keep empty slots while the id list does not: an empty slot
  // before a filled one pairs that seat's id with the empty slot's name and picture.
  playerObjects.clear();
  for (std::size_t k = 0; k < PlayersIDs.size(); ++k)
    playerObjects.push_back(PlayerObject::create(entryOr(names, k), PlayersIDs[k], entryOr(avatars, k)));
  // Levels are chosen only for a match on this device alone; a room's computers play Normal
  // on every device.
  if (gm.offlineMode)
    for (const auto& player : playerObjects)
      if (auto level = gm.computerLevels.find(player->id); player->isBot && level != gm.computerLevels.end())
        player->level = level->second;
  sortTurnOrder(playerObjects);
  for (const auto& player : playerObjects) log().write(player->id);
}

void GameGUIController::seatPlayers() {
  GameManager& gm = GameManager::Instance(world());
  const int count = static_cast<int>(playerObjects.size());
  const bool diagonal = count == 2 && SecondPlayerOnDiagonal;
  auto hideCorner = [this](std::size_t q) {
    setActive(entryOr(Players, q), false);
    if (q < PlayersPawns.size())
      for (const auto& pawn : PlayersPawns[q].objectsArray) setActive(pawn, false);
  };
  ActivePlayers.clear();
  if (diagonal) {
    hideCorner(1);
    hideCorner(3);
    ActivePlayers = {entryOr(Players, 0), entryOr(Players, 2)};
  } else if (count == 2) {
    hideCorner(2);
    hideCorner(3);
    ActivePlayers = {entryOr(Players, 0), entryOr(Players, 1)};
  } else {
    ActivePlayers = Players;
  }

  myIndex = 0;
  for (int p = 0; p < count; ++p)
    if (playerObjects[static_cast<std::size_t>(p)]->id == myId) {
      myIndex = p;
      break;
    }
  gm.myPlayerIndex = myIndex;

  // Every device must see the same board: the corner of a player, counted from the local
  // player's corner, has to be the same number of corners on from every other player's corner
  // on every device (captures depend on it). With four players, or two on the diagonal, the
  // n-th player after the local one simply takes corner n. With three players that would put
  // the empty corner after the last player on every device, which turns the board differently
  // for each; so each player takes the corner of his player index counted from the local one,
  // and the corner left over is hidden.
  std::vector<bool> used(kPositions, false);
  for (int n = 0; n < count && n < kPositions; ++n) {
    const int p = (myIndex + n) % count;
    const std::size_t q = static_cast<std::size_t>(diagonal && n == 1 ? 2 : count == 3 ? (p - myIndex + kPositions) % kPositions : n);
    used[q] = true;
    PlayerObject& player = *playerObjects[static_cast<std::size_t>(p)];
    player.timer = entryOr(PlayersTimers, q);
    player.ChatBubble = entryOr(PlayersChatBubbles, q);
    player.ChatBubbleText = entryOr(PlayersChatBubblesText, q);
    player.ChatbubbleImage = entryOr(PlayersChatBubblesImage, q);
    player.dice = entryOr(PlayersDices, q);
    player.homeLockObjects = entryOr(HomeLockObjects, q);
    player.pawns = q < PlayersPawns.size() ? PlayersPawns[q].objectsArray : std::vector<ObjectHandle>{};
    for (const auto& pawn : player.pawns)
      if (GameObject* object = pawn.get())
        if (auto* controller = object->GetComponent<LudoPawnController>()) controller->setPlayerIndex(p);
    if (p != myIndex)
      if (Button* button = entryOr(PlayersAvatarsButton, q).get()) {
        button->removeAllListeners();
        Ref<GameGUIController> self(this);
        button->addListener([self, id = player.id] {
          if (GameGUIController* controller = self.get()) controller->ButtonClick(id);
        });
      }
    player.AvatarObject = count == 3 ? entryOr(Players, q) : entryOr(ActivePlayers, static_cast<std::size_t>(n));
    if (PlayerAvatarController* frame = avatarOf(p)) {
      if (Text* name = frame->Name.get()) name->text = player.name;
      frame->showComputerMark(player.isBot, computerMark(player.level, gm.offlineMode));
      if (Image* picture = frame->Avatar.get(); picture && !player.avatar.empty()) picture->sprite = player.avatar;
    }
  }
  if (count == 3)
    for (std::size_t q = 0; q < kPositions; ++q)
      if (!used[q]) hideCorner(q);
  seatPeopleHere();
}

// The prizes add up to the stakes of all seats. With a stake of 100, two players give 200 and 0,
// three give 200 and 100, four give 300 and 100; a single player gets his 100 back.
void GameGUIController::fixPrizes() {
  const int stake = GameManager::Instance(world()).payoutCoins;
  switch (playerObjects.size()) {
    case 2: firstPlacePrize = 2 * stake; secondPlacePrize = 0; break;
    case 3: firstPlacePrize = 2 * stake; secondPlacePrize = stake; break;
    case 4: firstPlacePrize = 3 * stake; secondPlacePrize = stake; break;
    default: firstPlacePrize = stake; secondPlacePrize = 0; break;
  }
  if (Text* t = firstPrizeText.get()) t->text = std::to_string(firstPlacePrize);
  if (Text* t = secondPrizeText.get()) t->text = std::to_string(secondPlacePrize);
  if (secondPlacePrize != 0) return;
  setActive(SecondPrizeObject, false);
  GameObject* first = firstPrizeObject.get();
  GameObject* second = SecondPrizeObject.get();
  // With one prize only, the first badge takes the place of the hidden second one.
  if (first && second) first->anchoredPosition = second->anchoredPosition;
}

void GameGUIController::countReadiness() {
  GameManager& gm = GameManager::Instance(world());
  std::vector<std::string> inRoom;
  std::string room;
  if (auto rooms = services(world()).rooms) {
    room = rooms->roomName();
    for (const auto& player : rooms->players()) inRoom.push_back(player.name);
  }
  const ReadyToPlayRecord& ready = readyToPlayRecord(world());
  for (int p = 0; p < static_cast<int>(playerObjects.size()); ++p) {
    const PlayerObject& player = *playerObjects[static_cast<std::size_t>(p)];
    // Computers, and in pass-and-play the other people at this device, are ready at once.
    if (player.isBot || (p != myIndex && playedHere(p))) {
      gm.readyPlayersCount += 1;
      continue;
    }
    if (std::find(inRoom.begin(), inRoom.end(), player.id) != inRoom.end()) continue;
    // Gone before the match began. A ReadyToPlay he sent has already been counted.
    if (!ready.has(room, player.id)) gm.readyPlayersCount += 1;
    log().write("Ready players: " + std::to_string(gm.readyPlayersCount));
    setPlayerDisconnected(p);
  }
}

// A seat without a frame, or an index outside the list, counts as not gone.
bool GameGUIController::seatGone(int playerIndex) const {
  const PlayerAvatarController* frame = avatarOf(playerIndex);
  return frame && frame->hasLeft();
}

bool GameGUIController::everyoneReady() const {
  auto rooms = services(world()).rooms;
  const std::string room = rooms ? rooms->roomName() : std::string();
  const ReadyToPlayRecord& ready = readyToPlayRecord(world());
  int counted = 0;
  for (int p = 0; p < static_cast<int>(playerObjects.size()); ++p) {
    const PlayerObject& player = *playerObjects[static_cast<std::size_t>(p)];
    if (player.isBot || playedHere(p) || seatGone(p) || ready.has(room, player.id)) ++counted;
  }
  return counted >= requiredToStart;
}

// Looks again every 0.1 seconds until all seats are ready and then starts the first turn. The wait
// comes before the test, so the first turn never starts from within Start itself.
Routine GameGUIController::waitForPlayersToStart() {
  while (true) {
    const GameManager& gm = GameManager::Instance(world());
    log().write("Waiting for players " + std::to_string(gm.readyPlayersCount) + " - " + std::to_string(requiredToStart));
    co_await wait(0.1);
    if (everyoneReady()) break;
  }
  AllPlayersReady = true;
  // The match may have ended while waiting, for instance because the others left; AllPlayersReady
  // is set even then, but no turn begins.
  if (FinishWindowActive || playerObjects.empty()) co_return;
  SetTurn();
}

// ---------------------------------------------------------------- players' information

void GameGUIController::ButtonClick(const std::string& id) {
  int index = GetPlayerPosition(id);
  // An id that belongs to no seat falls back to player 0, while CurrentPlayerID keeps the id that
  // was asked for.
  if (index < 0) index = 0;
  CurrentPlayerID = id;
  const PlayerAvatarController* frame = avatarOf(index);
  // avatarOf gives null for an index outside the list, so this test also guards the access to
  // playerObjects below when there are no players.
  if (!frame || !frame->Active) return;
  GameObject* window = PlayerInfoWindow.get();
  auto* info = window ? window->GetComponent<PlayerInfoController>() : nullptr;
  if (!info) return;
  const PlayerObject& player = *playerObjects[static_cast<std::size_t>(index)];
  info->ShowPlayerInfo(player.avatar, player.name, player.data);
  checkIfPlayerIsFriend(id, info->addFriendButton);
}

// Hides the add-friend button where it has no use. For the local player and for ids with "_BOT" it
// is left as it is. Without a backend, or when the id is no other player in the room, it is hidden
// at once; otherwise only when the friends list arrives and contains the id.
void GameGUIController::checkIfPlayerIsFriend(const std::string& id, Ref<Button> addFriend) {
  Button* button = addFriend.get();
  if (!button || id == myId || id.find("_BOT") != std::string::npos) return;
  BackendService* backend = services(world()).backend.get();
  // Nobody of this room to ask (computer opponents only, an offline table): as offline.
  if (!backend || !otherPlayerInRoom(id)) {
    button->gameObject().SetActive(false);
    return;
  }
  // The answer may come after the info window is gone, so the button is held by a Ref and tested
  // again.
  whenAlreadyFriend(world(), *backend, id, [addFriend](World&) {
    if (Button* b = addFriend.get()) b->gameObject().SetActive(false);
  });
}

PlayerAvatarController* GameGUIController::avatarOf(int playerIndex) const {
  if (playerIndex < 0 || playerIndex >= static_cast<int>(playerObjects.size())) return nullptr;
  GameObject* frame = playerObjects[static_cast<std::size_t>(playerIndex)]->AvatarObject.get();
  return frame ? frame->GetComponent<PlayerAvatarController>() : nullptr;
}

// The board is looked up by name once and remembered. The search includes inactive objects, so it
// also works while the board is switched off, and it is repeated whenever the remembered Ref is
// empty.
LudoGameController* GameGUIController::board() const {
  if (LudoGameController* known = board_.get()) return known;
  GameObject* object = world().findEvenInactive(LudoGameController::kObjectName);
  board_ = object ? object->GetComponent<LudoGameController>() : nullptr;
  return board_.get();
}

// Gives the player index, not the corner, or -1 for an unknown id; callers must test for that
// before using it as an index.
int GameGUIController::GetPlayerPosition(const std::string& id) const {
  for (int p = 0; p < static_cast<int>(playerObjects.size()); ++p)
    if (playerObjects[static_cast<std::size_t>(p)]->id == id) return p;
  return -1;
}

}  // namespace quorvana
