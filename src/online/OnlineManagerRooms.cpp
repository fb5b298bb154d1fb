// The online manager's room side: the room service's token and connection, the master and the
// lobby, random matchmaking and private rooms, the room joined, players entering and leaving,
// the master client's hand-over and the start of the match.
#include <algorithm>

#include "online/ComputerDelays.h"
#include "online/GuestIdentity.h"
#include "online/OnlineScreens.h"
#include "online/OnlineManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/Prefs.h"
#include "state/Enums.h"
#include "state/GameManager.h"
#include "state/NetEventCode.h"
#include "state/StaticStrings.h"

namespace quorvana {
namespace {

// A handle whose object is already gone yields null and is skipped, so callers need no check of
// their own.
void setActive(const ObjectHandle& handle, bool active) {
  if (GameObject* object = handle.get()) object->SetActive(active);
}

}  // namespace

// The three parts run together without separators. A search filter and a created room's "m" both
// come from here, so two devices meet only with the same mode, type and stake. The stake must stay
// last: takeRoomRules reads it back as the digits at the end.
std::string OnlineManager::matchmakingKey(int mode, int type, int stake) {
  return std::string(toString(static_cast<MyGameMode>(mode))) + toString(static_cast<MyGameType>(type)) + std::to_string(stake);
}

// ---------------------------------------------------------------- connecting

void OnlineManager::GetRoomServiceToken() {
  BackendService* service = backend();
  if (!service) {
    log().write("Token error: no backend");
    return;
  }
  // The reply can come after this manager is gone or after a switch of user, so the callback holds
  // a Ref and a copy of the account instead of using this directly.
  Ref<OnlineManager> self(this);
  const std::string account = accountId;
  service->getServiceToken("rooms", [self, account](BackendResult result, std::string token) {
    OnlineManager* online = self.get();
    if (!online || online->accountId != account) return;
    WorldScope scope(online->world());
    if (!result.ok) {
      // Only a request that got no answer is tried again, with a delay from the backoff. An answer
      // that refuses the token ends here, since asking again by itself would loop.
      if (result.transport) {
        const double delay = online->tokenBackoff_.next();
        online->log().write("Token request found no answer, again in " + std::to_string(delay) + " s");
        online->Invoke("RetryToken", delay, [online] { online->GetRoomServiceToken(); });
        return;
      }
      online->log().write("Token error: " + result.error);
      return;
    }
    online->tokenBackoff_.reset();
    online->authToken = token;
    // A failed connect comes through here again for a new token. The two flags keep the player's
    // record from being requested a second time while the first request is under way or once it is
    // loaded.
    if (!online->recordLoaded_ && !online->loadRequested_) {
      online->loadRequested_ = true;
      online->getPlayerDataRequest();
    }
    online->connectChat();
    RoomConnection* room = online->connection();
    if (!room) {
      online->log().write("No room service on this device");
      return;
    }
    RoomConnectSettings settings;
    settings.appVersion = kAppVersion;
    settings.playerName = online->accountId;
    settings.username = online->accountId;
    settings.token = token;
    online->connectStarted_ = true;
    // Cleared before the connect, because onDisconnected returns early while this flag is set and
    // a drop of the new connection would go unhandled.
    online->ownDisconnect_ = false;
    if (!room->connect(settings)) online->log().write("Room service connect refused in this state");
  });
}

void OnlineManager::onConnectedToMaster() {
  connectBackoff_.reset();
  serverAnswered();
  // This flag alone releases no search: the matchmaking coroutines wait until isInLobby is set as
  // well.
  isInMaster = true;
  if (RoomConnection* room = connection()) {
    room->findHeldMatch();
    room->joinLobby();
  }
}

void OnlineManager::onJoinedLobby() { isInLobby = true; }

// Both flags fall, so a waiting search needs a new onConnectedToMaster as well as a new
// onJoinedLobby before it goes on.
void OnlineManager::onLeftLobby() {
  isInLobby = false;
  isInMaster = false;
}

void OnlineManager::onDisconnected(const RoomDisconnect& cause) {
  // The flags are cleared before the test for an own disconnect, so searches wait in either case.
  isInLobby = false;
  isInMaster = false;
  if (ownDisconnect_) return;
  log().write("Disconnected from the room service: " + cause.reason);
  if (cause.cause == RoomDisconnectCause::ConnectFailed || cause.cause == RoomDisconnectCause::AuthenticationFailed) {
    // Never reached the service: a fresh token and another try, not a loop through the login.
    const double delay = connectBackoff_.next();
    // This delay comes from connectBackoff_, not tokenBackoff_. The token request may well succeed
    // on every round and reset its own backoff; this one is reset only on arrival at the master,
    // so repeated failed connects keep advancing it.
    Invoke("RetryToken", delay, [this] { GetRoomServiceToken(); });
    return;
  }
  // Back to the login scene, which logs in again by itself and tells the player what happened
  // and what he can do meanwhile.
  // (Only a connection that ended by itself: one the device closed, as a switch of user does,
  // is nothing to tell.)
  if (cause.cause == RoomDisconnectCause::ConnectionLost) world().single<ConnectionDropNotice>().pending = true;
  switchUser();
}

// ---------------------------------------------------------------- matchmaking

void OnlineManager::startRandomGame() {
  GameManager& gm = GameManager::Instance(world());
  if (GameObject* root = gm.matchPlayerObject.get())
    if (auto* screenRoot = root->GetComponent<MatchmakingScreenView>()) {
      screenRoot->MatchPlayer();
      screenRoot->setBackButton(true);
    }
  JoinRoomAndStartGame();
}

void OnlineManager::JoinRoomAndStartGame() {
  GameManager& gm = GameManager::Instance(world());
  // The filter has to be built from the same values as "m" in publicRoomOptions, or a search would
  // pass by rooms that fit it.
  RoomProperties filter{{"m", matchmakingKey(static_cast<int>(gm.mode), static_cast<int>(gm.type), gm.payoutCoins)}};
  StartCoroutine(TryToJoinRandomRoom(std::move(filter)));
}

// The properties are taken by value because the coroutine outlives its caller: a reference to the
// caller's local filter would dangle after the first co_await.
Routine OnlineManager::TryToJoinRandomRoom(RoomProperties roomOptions) {
  while (!(isInLobby && isInMaster)) co_await wait(0.05);
  // Fetched after the wait, not before it, since the connection may have changed while the
  // coroutine slept.
  RoomConnection* room = connection();
  // Joined or created in one step of the service, so players searching at the same moment
  // meet; a refusal continues in onJoinRandomFailed, which creates the room itself.
  if (!room || !room->joinRandomOrCreateRoom(roomOptions, 0, publicRoomOptions()))
    log().write("Join random room not possible now");
}

Routine OnlineManager::TryToCreateGameAfterFailedToJoinRandom(RoomOptions roomOptions) {
  while (!(isInLobby && isInMaster)) co_await wait(0.05);
  RoomConnection* room = connection();
  if (!room || !room->createRoom({}, roomOptions)) log().write("Create room not possible now");
}

RoomOptions OnlineManager::publicRoomOptions() {
  GameManager& gm = GameManager::Instance(world());
  RoomOptions options;
  options.maxPlayers = gm.requiredPlayers;
  options.isOpen = true;
  options.isVisible = true;
  options.customProperties["m"] = matchmakingKey(static_cast<int>(gm.mode), static_cast<int>(gm.type), gm.payoutCoins);
  // The first player is drawn once by the creator and read by the joiners, so the devices agree on
  // it. With four players the upper bound is 3, the highest value onJoinedRoom accepts; std::max
  // keeps the range valid for a count of 0. The explicit std::int32_t matters because readers ask
  // the variant for exactly that type.
  options.customProperties["fp"] = std::int32_t{random().between(0, std::max(0, gm.requiredPlayers - 1))};
  options.customProperties["v"] = std::string(toString(gm.mode));
  // "m" is the key the search filter names. "fp" is not listed here; onJoinedRoom reads it from
  // the room's own properties.
  options.lobbyKeys = {"m", "v"};
  return options;
}

void OnlineManager::onJoinRandomFailed(const RoomFailure& failure) {
  log().write("Join random failed: " + failure.code);
  // The options are built anew from the current game settings, and the coroutine waits for the
  // lobby again before it creates the room.
  StartCoroutine(TryToCreateGameAfterFailedToJoinRandom(publicRoomOptions()));
}

void OnlineManager::CreatePrivateRoom() {
  GameManager& gm = GameManager::Instance(world());
  gm.JoinedByID = false;
  // The code becomes the room's name, which is why onCreatedRoom can show room.name as the code to
  // pass on.
  const std::string code = newPrivateRoomCode();
  RoomOptions options;
  // The room holds four whatever requiredPlayers says, since a private match may start with fewer:
  // startGameScene does not hold it back for missing players.
  options.maxPlayers = 4;
  options.customProperties["pc"] = std::int32_t{gm.payoutCoins};
  // The joiners play the host's rules: they read the variant from the lobby's list.
  options.customProperties["v"] = std::string(toString(gm.mode));
  options.lobbyKeys = {"pc", "v"};
  // Friends may watch the match when the host chose so in the settings.
  if (prefs(world()).GetInt(StaticStrings::AllowWatchingKey, 0) == 1) options.customProperties["sw"] = std::int32_t{1};
  RoomConnection* room = connection();
  if (!room || !room->createRoom(code, options)) log().write("Create room not possible now");
}

void OnlineManager::retryRandomGameLater() {
  // Cancelling first leaves a single search pending however many failures come in a row.
  // beginRoomWork cancels by the same name, so entering a room ends the retry too.
  CancelInvoke("JoinRoomAndStartGame");
  Invoke("JoinRoomAndStartGame", kCreateRetrySeconds, [this] { JoinRoomAndStartGame(); });
}

void OnlineManager::onCreateRoomFailed(const RoomFailure& failure) {
  log().write("Create room failed: " + failure.code + " " + failure.reason);
  // The private branch returns before the public retry, so a failed private room never turns into
  // a random search.
  if (GameManager::Instance(world()).type == MyGameType::Private) {
    // A code in use: another code at once; anything else is not answered by a loop.
    if (failure.code == "NameTaken")
      CreatePrivateRoom();
    else
      Invoke("CreatePrivateRoom", kCreateRetrySeconds, [this] { CreatePrivateRoom(); });
    return;
  }
  // A public room is looked for again (joined or created).
  retryRandomGameLater();
}

void OnlineManager::onJoinRoomFailed(const RoomFailure& failure) {
  // This must come first: a refused way back to a match would otherwise be answered with the
  // private room's message or a new random search.
  if (rejoining_) return rejoinRefused(failure);
  log().write("Join room failed: " + failure.code + " " + failure.reason);
  if (GameManager::Instance(world()).type == MyGameType::Private) {
    if (SeatsView* seats = screen()) seats->ShowJoinFailed(failure.reason);
    return;
  }
  retryRandomGameLater();
}

void OnlineManager::leaveRoom() {
  // Runs before the service is asked to leave, so timers stop and replies still under way count as
  // outdated at once. onLeftRoom does the same again after it has reset the seats.
  beginRoomWork();
  if (RoomConnection* room = connection(); room && !room->leaveRoom()) log().write("Leave room: not in a room");
}

// ---------------------------------------------------------------- the room

void OnlineManager::beginRoomWork() {
  // Requests for opponents' data and pictures carry the epoch they were made in. One made in epoch
  // 7 is dropped when its reply finds 8 here, so it cannot seat somebody in the next room.
  ++roomEpoch_;
  roomWorkStartedAt_ = world().time();
  // Timers are cancelled by name, so these strings must equal the ones given to Invoke. A
  // "startGameScene" left over from the last room would fire up to three seconds later, in the
  // wrong one.
  CancelInvoke("StartGameWithBots");
  CancelInvoke("AddBots");
  CancelInvoke("startGameScene");
  CancelInvoke("JoinRoomAndStartGame");
  for (std::uint64_t id : botRoutines_) StopCoroutine(id);
  botRoutines_.clear();
  // Remembered names and pictures last for one room only; takeSeatsFrom draws on them.
  seen_.clear();
  if (SeatsView* seats = screen()) seats->clearCountedSeats();
}

void OnlineManager::closeRoom() {
  if (RoomConnection* room = connection()) {
    room->setRoomOpen(false);
    room->setRoomVisible(false);
  }
}

void OnlineManager::onCreatedRoom(const RoomState& room) {
  beginRoomWork();
  GameManager& gm = GameManager::Instance(world());
  // Set here so that onJoinedRoom knows the creator: it then neither begins the room's work a
  // second time nor seats arrivals.
  roomOwner = true;
  gm.roomOwner = true;
  gm.currentPlayersCount = 1;
  if (SeatsView* seats = screen()) seats->updateRoomID(room.name);
}

void OnlineManager::onJoinedRoom(const RoomState& room) {
  if (rejoining_) return rejoinedRoom(room);
  if (!roomOwner) beginRoomWork();  // the creator began this room's work when it was created
  log().write("Joined room " + room.name);
  GameManager& gm = GameManager::Instance(world());
  // Three empty slots, one for each possible opponent; this device's own account has none. The
  // seat code indexes the three lists in parallel, so they must keep the same length.
  gm.opponentsIDs.assign(3, {});
  gm.opponentsNames.assign(3, {});
  gm.opponentsAvatars.assign(3, {});
  // The server rolls the computer seats' dice; their thinking pauses are this device's own.
  gm.botDiceValues.clear();
  gm.botDelays = drawComputerDelays(random(), gm.playerTime);
  gm.firstPlayerInGame = 0;
  // A missing "fp" quietly leaves player 0 first. A present one must lie below requiredPlayers:
  // for two players 0 and 1 are taken, while 2 is logged and 0 stays.
  if (auto fp = room.customProperties.find("fp"); fp != room.customProperties.end()) {
    const auto* first = std::get_if<std::int32_t>(&fp->second);
    if (first && *first >= 0 && *first < std::max(1, gm.requiredPlayers))
      gm.firstPlayerInGame = *first;
    else
      log().write("Unreadable first player in this room");
  }
  takeRoomRules(room.customProperties);
  gm.avatarOpponent = Picture{};
  gm.currentPlayersCount = 1;
  if (SeatsView* seats = screen()) seats->setCancelButton();
  // The list includes this device, as the loop below skips the local actor, so a count of 1 means
  // nobody else is here.
  const int count = static_cast<int>(room.players.size());
  if (count == 1) {
    gm.roomOwner = true;
    WaitForNewPlayer();
  } else if (count >= gm.requiredPlayers) {
    closeRoom();
  }
  // The creator stops here; later arrivals reach him through OnPlayerEnteredRoom. A joiner seats
  // the players he finds.
  if (roomOwner) return;
  setActive(gm.backButtonMatchPlayers, false);
  for (const RoomPlayer& player : room.players)
    if (player.actorNumber != room.localActorNumber) seatArrival(player.name);
}

// Returns false only when a property is present but unreadable. An absent one leaves the current
// setting, and a readable one is applied even if the other fails.
bool OnlineManager::takeRoomRules(const RoomProperties& properties) {
  GameManager& gm = GameManager::Instance(world());
  bool read = true;
  if (auto v = properties.find("v"); v != properties.end()) {
    const auto* name = std::get_if<std::string>(&v->second);
    const std::optional<MyGameMode> mode = name ? gameModeFromString(*name) : std::nullopt;
    if (mode) {
      if (*mode != gm.mode) log().write(std::string("Room rules: ") + toString(*mode) + " instead of " + toString(gm.mode));
      gm.mode = *mode;
    } else {
      log().write("Unreadable variant in this room");
      read = false;
    }
  }
  // The stake: a private room's "pc", a public room's the digits that end its "m".
  std::optional<std::int32_t> stake;
  // Tells a room that names no stake, which is fine, from one whose stake cannot be read.
  bool named = false;
  if (auto pc = properties.find("pc"); pc != properties.end()) {
    named = true;
    if (const auto* value = std::get_if<std::int32_t>(&pc->second)) stake = *value;
  } else if (auto m = properties.find("m"); m != properties.end()) {
    named = true;
    const auto* key = std::get_if<std::string>(&m->second);
    // Index where the trailing digits begin: for "XY500" the last other character is at 1, so
    // digits is 2 and the stake 500. A key of digits only gives npos + 1, which wraps to 0 and
    // takes the whole string.
    const std::size_t digits = key ? key->find_last_not_of("0123456789") + 1 : std::string::npos;
    // A key without trailing digits has digits equal to its size and is refused. At most nine
    // digits go to std::stoi, so the largest value, 999999999, fits an int and cannot throw.
    if (key && digits < key->size() && key->size() - digits <= 9) stake = std::stoi(key->substr(digits));
  }
  const auto& offered = StaticStrings::bidValues;
  // Only a stake from the offered list is taken over; other numbers are reported as unreadable and
  // payoutCoins stays.
  if (stake && std::find(offered.begin(), offered.end(), *stake) != offered.end()) {
    gm.payoutCoins = *stake;
  } else if (named) {
    log().write("Unreadable stake in this room");
    read = false;
  }
  return read;
}

void OnlineManager::seatArrival(const std::string& name) {
  GameManager& gm = GameManager::Instance(world());
  const int slot = GetFirstFreeSlot();
  // GetFirstFreeSlot also answers 0 when no slot is free, so the slot is checked here; without
  // this a surplus arrival would overwrite the first opponent.
  if (!gm.opponentsIDs[static_cast<std::size_t>(slot)].empty()) {
    log().write("No free seat for " + name);
    return;
  }
  // The id must stand in its slot before the request, because assignSeat drops data whose id does
  // not match the slot.
  gm.opponentsIDs[static_cast<std::size_t>(slot)] = name;
  requestOpponentData(slot, name);
}

void OnlineManager::onLeftRoom() {
  GameManager& gm = GameManager::Instance(world());
  roomOwner = false;
  gm.roomOwner = false;
  gm.resetAllData();
  beginRoomWork();
}

void OnlineManager::OnPlayerEnteredRoom(const RoomPlayer& player) {
  GameManager& gm = GameManager::Instance(world());
  // A real player has come, so the pending start with computer players is called off.
  CancelInvoke("StartGameWithBots");
  if (matchRunning()) return;
  if (roomPlayerCount() >= gm.requiredPlayers) closeRoom();
  if (SeatsView* seats = screen()) seats->setStartButtonClickable(true);
  seatArrival(player.name);
}

void OnlineManager::OnPlayerLeftRoom(const RoomPlayer& player) {
  GameManager& gm = GameManager::Instance(world());
  gm.opponentDisconnected = true;
  // Once the match is starting its seats are fixed: the match marks a player who left as gone.
  if (matchRunning()) return;
  SeatsView* seats = screen();
  if (seats) seats->setStartButtonClickable(roomPlayerCount() > 1);
  // Slots hold the players' room names as ids, so the leaving player is found by name.
  const auto it = std::find(gm.opponentsIDs.begin(), gm.opponentsIDs.end(), player.name);
  if (it != gm.opponentsIDs.end()) {
    const int index = static_cast<int>(it - gm.opponentsIDs.begin());
    if (seats) {
      seats->PlayerDisconnected(index);
    } else {
      // Without a seats screen the slot is emptied here. That frees it for the next arrival and
      // makes assignSeat drop data still on its way for the player who left.
      gm.opponentsIDs[static_cast<std::size_t>(index)].clear();
      gm.opponentsNames[static_cast<std::size_t>(index)].clear();
      gm.opponentsAvatars[static_cast<std::size_t>(index)] = Picture{};
    }
  }
  // The master of a public room waits for the next player (or the computer) again.
  WaitForNewPlayer();
}

void OnlineManager::onMasterClientSwitched(const RoomPlayer& master) {
  GameManager& gm = GameManager::Instance(world());
  // A private room does not outlive its host before the match: the others leave and are told so.
  // In other cases the new master takes over the waiting for players.
  if (screen() && gm.type == MyGameType::Private && !matchRunning()) {
    leaveRoom();
    if (SeatsView* seats = screen()) seats->ShowJoinFailed("Room closed");
    return;
  }
  if (RoomService* service = rooms(); service && master.name == service->localPlayerName()) WaitForNewPlayer();
}

// ---------------------------------------------------------------- the start

void OnlineManager::StartGame() {
  RoomConnection* room = connection();
  if (!room || !room->isMasterClient()) {
    log().write("Not Master client");
    return;
  }
  // Closed before the three-second delay, so that nobody is let in while the start is counting
  // down.
  closeRoom();
  CancelInvoke("StartGameWithBots");
  // A repeated call restarts the countdown instead of loading the scene twice.
  CancelInvoke("startGameScene");
  Invoke("startGameScene", 3.0, [this] { startGameScene(); });
}

void OnlineManager::startGameScene() {
  GameManager& gm = GameManager::Instance(world());
  RoomConnection* room = connection();
  // Asked again after the delay, as the master may have changed during the three seconds.
  if (!room || !room->isMasterClient()) {
    log().write("Not Master client");
    return;
  }
  // A player may have left during the countdown: with 3 of 4 present a public room goes back to
  // waiting, while a private one starts with those who are there.
  if (gm.currentPlayersCount < gm.requiredPlayers && gm.type != MyGameType::Private) {
    WaitForNewPlayer();
    return;
  }
  // Read before the scene is loaded, so the event tells the other devices the seats this one
  // starts with.
  const std::string seats = startSeatList();
  LoadGameScene();
  const NetEventCode start = gm.type == MyGameType::Private ? NetEventCode::BeginPrivateGame : NetEventCode::StartGame;
  if (RoomService* service = rooms()) service->raiseEvent(code(start), seats);
}

void OnlineManager::LoadGameScene() {
  GameManager& gm = GameManager::Instance(world());
  gm.GameScene = "GameScene";
  // A second call loads nothing, so start paths that overlap are harmless to a match already
  // loading. The flag set at the end is also what onResume checks before it takes a match from the
  // server.
  if (gm.gameSceneStarted) return;
  // The match reads its seats now: no computer seat is added or changed from here on.
  for (std::uint64_t id : botRoutines_) StopCoroutine(id);
  botRoutines_.clear();
  CancelInvoke("StartGameWithBots");
  CancelInvoke("AddBots");
  log().write("Load game scene");
  world().loadScene(gm.GameScene);
  gm.gameSceneStarted = true;
}

}  // namespace quorvana
