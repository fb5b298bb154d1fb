/*
 * Plays a whole match inside one process, for simulation and tests without a window. Each human
 * seat gets a device with a world of its own, and the devices meet in one room on a shared hub,
 * while computer seats have no device. The constructor builds and fills the worlds, start() opens
 * the room and loads the scenes, and one driver then moves all worlds forward together through
 * step(), advance(), run() or runUntil(). Between frames a caller can tap dice and pawns for a
 * human, leave, or set up a position, which is written to each running device because each holds
 * its own board.
 */
#include "app/LocalMatch.h"

#include <algorithm>

#include "scenes/shared/SharedPictures.h"

#include "app/device/GameDevice.h"
#include "board/GameDiceController.h"
#include "board/LudoGameController.h"
#include "board/LudoPathObjectController.h"
#include "board/LudoPawnController.h"
#include "match/GameGUIController.h"
#include "match/ReadyToPlayRecord.h"
#include "match/UpdatePlayerTimer.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/RecordingBackend.h"
#include "platform/services/local/LocalRoomClient.h"
#include "platform/services/local/LocalRoomHub.h"
#include "platform/services/local/RecordingHttpClient.h"
#include "scenes/game/GameScene.h"
#include "scenes/menu/MenuScene.h"
#include "state/GameManager.h"
#include "state/MyPlayerData.h"
#include "state/PlayerObject.h"

namespace quorvana {
namespace {

constexpr const char* kRoomName = "match";

// The same account fills the backend's records and the device's own player data, so both start
// with equal coins.
UserData humanAccount(int coins) {
  return {{MyPlayerData::CoinsKey, std::to_string(coins)},  {MyPlayerData::GamesPlayedKey, "0"},
          {MyPlayerData::TotalEarningsKey, "0"},            {MyPlayerData::TwoPlayerWinsKey, "0"},
          {MyPlayerData::FourPlayerWinsKey, "0"},           {MyPlayerData::ChatsKey, ""},
          {MyPlayerData::EmojiKey, ""},                     {MyPlayerData::AvatarIndexKey, "0"},
          {MyPlayerData::TitleFirstLoginKey, "1"}};
}

}  // namespace

// Seat 2 gives "p2" for a human and "p2_BOT" for a computer. Room, backend and opponent list all
// use this id, so they must get it from here.
std::string LocalMatch::accountId(int player, bool bot) { return "p" + std::to_string(player) + (bot ? "_BOT" : ""); }

LocalMatch::LocalMatch(std::vector<MatchSeat> seats, LocalMatchOptions options)
    : seats_(std::move(seats)), options_(std::move(options)), hub_(std::make_unique<LocalRoomHub>()) {
  // A caller who wants fixed computer moves must give both lists: if either is empty, both are
  // handed to the generator. The result goes to each device alike, so they agree on what the
  // computers roll.
  if (options_.botDiceValues.empty() || options_.botDelays.empty())
    generateBotMoves(options_.seed, 20.0f, options_.botDiceValues, options_.botDelays);
  std::vector<int> humans;
  for (int p = 0; p < static_cast<int>(seats_.size()); ++p)
    if (!seats_[static_cast<std::size_t>(p)].bot) humans.push_back(p);
  const bool watcher = humans.empty();
  // A match of computers alone still needs one device to run on; seat -1 marks it.
  if (watcher) humans.push_back(-1);

  std::vector<World*> worlds;
  for (std::size_t h = 0; h < humans.size(); ++h) {
    const int seat = humans[h];
    Device device;
    device.seat = seat;
    // An in-process device of the composition root: no network, no profile, every log line
    // kept (the simulator counts them), its room client on this match's hub.
    DeviceConfig config;
    config.name = seat < 0 ? "watcher" : accountId(seat, false);
    // Each device draws from its own seed, yet a run can be repeated: with seed 1 the first device
    // gets 7920 and the second 7921.
    config.seed = options_.seed * 7919 + h + 1;
    config.logLines = 0;
    config.match = GameSceneOptions{options_.rollAnimationSeconds, 3.0};
    // The watcher's own seat is the first computer player, played as a computer.
    const std::string me = seat < 0 ? accountId(0, true) : accountId(seat, false);
    // The lambda holds `device`, `me` and `humans` by reference, so it may run only during this
    // pass of the loop, before `device` is moved into devices_.
    config.standIns = [&](World& world) {
      device.backend = std::make_shared<RecordingBackend>(world, me);
      // Backends are not shared between devices, so the accounts of all humans are entered in each
      // one.
      for (int p : humans)
        if (p >= 0) device.backend->accounts[accountId(p, false)] = humanAccount(options_.coins);
      device.http = std::make_shared<RecordingHttpClient>(world);
      DeviceServices& s = services(world);
      s.backend = device.backend;
      s.http = device.http;
      // The watcher joins the room too, under its computer seat's id, which is how the match
      // knows its own seat.
      device.room = hub_->connect(world, me);
      s.rooms = device.room;
    };
    device.host = std::make_unique<GameDevice>(std::move(config));
    device.world = &device.host->world();
    World& world = *device.world;
    world.log().setMuted(options_.muteLogs);
    // A match device has no menu to go back to.
    world.addScene(kMenuSceneName, [](World&) {});
    installReadyToPlayCounter(world);

    WorldScope scope(world);
    GameManager& gm = GameManager::Instance(world);
    const int count = static_cast<int>(seats_.size());
    static const std::vector<Picture> avatars = builtInAvatars();
    // A public match without exactly two seats counts as FourPlayer, so three seats give that type
    // with requiredPlayers at 3.
    gm.type = options_.privateRoom ? MyGameType::Private : (count == 2 ? MyGameType::TwoPlayer : MyGameType::FourPlayer);
    gm.gamemode = options_.privateRoom ? 5 : (count == 2 ? 2 : 4);
    gm.mode = options_.mode;
    gm.payoutCoins = options_.stake;
    gm.requiredPlayers = count;
    gm.firstPlayerInGame = options_.first;
    gm.botDiceValues = options_.botDiceValues;
    gm.botDelays = options_.botDelays;
    gm.nameMy = seat < 0 ? "Watcher" : "Player " + std::to_string(seat);
    gm.avatarMy = avatars[0];
    // The lists have three slots whatever the number of seats; those without an opponent stay
    // empty.
    gm.opponentsIDs.assign(3, {});
    gm.opponentsNames.assign(3, {});
    gm.opponentsAvatars.assign(3, {});
    std::size_t slot = 0;
    for (int p = 0; p < count && slot < 3; ++p) {
      const bool bot = seats_[static_cast<std::size_t>(p)].bot;
      // A device must not list itself as an opponent. With humans in seats 0 and 2 and computers
      // in 1 and 3, the device of seat 2 lists p0, p1_BOT and p3_BOT. The watcher goes by p0_BOT,
      // so it skips seat 0.
      if (accountId(p, bot) == me) continue;
      gm.opponentsIDs[slot] = accountId(p, bot);
      gm.opponentsNames[slot] = bot ? "Guest" + std::to_string(100000 + p) : "Player " + std::to_string(p);
      // Counting from p + 1 leaves picture 0 to the device's own player, as long as there are more
      // pictures than seats.
      gm.opponentsAvatars[slot] = avatars[static_cast<std::size_t>(p + 1) % avatars.size()];
      ++slot;
    }
    gm.myPlayerData = MyPlayerData::fromUserData(humanAccount(options_.coins), false);
    // Delays go by the order of the devices, not by seat: with humans in seats 0 and 2,
    // sceneDelays[1] belongs to seat 2. A device without an entry loads its scene in start().
    device.sceneAt = h < options_.sceneDelays.size() ? options_.sceneDelays[h] : 0.0;
    worlds.push_back(&world);
    // The world pointers stay good after this move, because the world's host sits behind a
    // unique_ptr and does not move itself.
    devices_.push_back(std::move(device));
  }
  driver_ = std::make_unique<HeadlessDriver>(worlds, options_.step);
  driver_->setEventClock(options_.eventClock);
}

LocalMatch::~LocalMatch() {
  // Clients first, while every world still exists: a disconnect posts to the others.
  for (auto& device : devices_) {
    if (device.room) device.room->disconnect();
    // The client is shared by the service table and the device, so both references are dropped
    // while the world still stands.
    services(*device.world).rooms.reset();
    device.room.reset();
  }
  devices_.clear();
}

void LocalMatch::start() {
  bool first = true;
  for (auto& device : devices_) {
    if (!device.room) continue;
    // The first device with a room client creates the room, since the others can join by name only
    // once it exists.
    if (first) {
      LocalRoomClient::RoomOptions room;
      room.maxPlayers = 4;
      device.room->createRoom(kRoomName, room);
      first = false;
    } else {
      device.room->joinRoom(kRoomName);
    }
  }
  step();  // every device learns the room
  // Read after the step that settles the room, so scene delays count from there and not from the
  // construction of the match.
  startedAt_ = driver_->time();
  for (auto& device : devices_)
    if (device.sceneAt <= 0.0) startScene(device);
}

void LocalMatch::startScene(Device& device) {
  // Must be set before controller() is called below, which answers null for a device that has not
  // started.
  device.started = true;
  device.world->loadSceneNow(kGameSceneName);
  // The watcher has no player of its own: no ring of its corner ends a turn.
  if (device.seat < 0)
    if (GameGUIController* gui = controller(device); gui && !gui->PlayersTimers.empty())
      if (GameObject* ring = gui->PlayersTimers[0].get())
        if (auto* timer = ring->GetComponent<UpdatePlayerTimer>()) timer->myTimer = false;
}

void LocalMatch::step() {
  // The tolerance absorbs rounding: ten steps of 0.1 add up to slightly less than 1.0 in doubles,
  // and a delay of 1.0 should still count as reached.
  for (auto& device : devices_)
    if (!device.started && device.sceneAt > 0.0 && driver_->time() - startedAt_ >= device.sceneAt - 1e-9)
      startScene(device);
  driver_->step();
}

void LocalMatch::advance(std::int64_t maxFrames) {
  // A scene start waiting for its time is checked between frames: no frame is passed over then.
  const bool sceneWaits = std::any_of(devices_.begin(), devices_.end(), [](const Device& d) { return !d.started && d.sceneAt > 0.0; });
  // One frame of the allowance is kept for the step below, so advance(1) asks to skip none. That
  // step is made even when maxFrames is 0 or less.
  if (!sceneWaits) driver_->skipIdle(maxFrames - 1);
  step();
}

std::int64_t LocalMatch::framesUntil(double end) const { return driver_->framesUntil(end); }

void LocalMatch::run(double seconds) {
  const double end = driver_->time() + seconds;
  while (driver_->time() < end - 1e-9) advance(framesUntil(end));
}

bool LocalMatch::runUntil(const std::function<bool()>& done, double maxSeconds) {
  const double end = driver_->time() + maxSeconds;
  // The condition is tested before the time limit, so one that comes true on the last frame still
  // counts, and a limit of 0 tests it once. It is not tested on idle frames that advance() passes
  // over.
  while (!done()) {
    if (driver_->time() >= end - 1e-9) return false;
    advance(framesUntil(end));
  }
  return true;
}

LocalMatch::Device* LocalMatch::deviceOfSeat(int seat) {
  // A computer's seat has no device and gives nullptr, as does a human who has left.
  for (auto& device : devices_)
    if (device.seat == seat && !device.left) return &device;
  return nullptr;
}

GameGUIController* LocalMatch::matchControllerOf(Device& device) {
  // A controller once found is kept in the device. While none is found the handle stays empty, so
  // the next call searches again.
  if (GameGUIController* known = device.gui.get()) return known;
  device.gui = findMatchController(*device.world);
  return device.gui.get();
}

GameGUIController* LocalMatch::controller(Device& device) const {
  if (device.left || !device.started) return nullptr;
  return matchControllerOf(device);
}

// ---------------------------------------------------------------- acting for a human

GameDiceController* LocalMatch::diceOf(Device& device, int player) {
  GameGUIController* gui = device.left ? nullptr : matchControllerOf(device);
  // `player` is the seat in the match, the same number on each device, not a place counted from
  // the device's own corner.
  if (!gui || player < 0 || player >= static_cast<int>(gui->playerObjects.size())) return nullptr;
  GameObject* dice = gui->playerObjects[static_cast<std::size_t>(player)]->dice.get();
  return dice ? dice->GetComponent<GameDiceController>() : nullptr;
}

LudoPawnController* LocalMatch::pawnOf(Device& device, int player, int pawn) {
  GameGUIController* gui = device.left ? nullptr : matchControllerOf(device);
  if (!gui || player < 0 || player >= static_cast<int>(gui->playerObjects.size())) return nullptr;
  const auto& pawns = gui->playerObjects[static_cast<std::size_t>(player)]->pawns;
  if (pawn < 0 || pawn >= static_cast<int>(pawns.size())) return nullptr;
  GameObject* object = pawns[static_cast<std::size_t>(pawn)].get();
  return object ? object->GetComponent<LudoPawnController>() : nullptr;
}

bool LocalMatch::diceAwaitsTap(Device& device) {
  if (device.seat < 0) return false;
  GameDiceController* dice = diceOf(device, device.seat);
  if (!dice) return false;
  Button* button = dice->gameObject().GetComponent<Button>();
  // An enabled button is not enough: it must also be active in the scene, together with its
  // parents.
  return button && button->interactable && dice->gameObject().activeInHierarchy();
}

std::vector<int> LocalMatch::highlightedPawns(Device& device) {
  std::vector<int> out;
  if (device.seat < 0) return out;
  for (int k = 0; k < 4; ++k) {
    LudoPawnController* pawn = pawnOf(device, device.seat, k);
    GameObject* ring = pawn ? pawn->highlight.get() : nullptr;
    Button* button = pawn ? pawn->gameObject().GetComponent<Button>() : nullptr;
    // A pawn counts as playable only if its ring is shown and its button takes clicks; either one
    // alone is not enough.
    if (ring && ring->activeSelf() && button && button->interactable) out.push_back(k);
  }
  return out;
}

bool LocalMatch::tapDice(Device& device) {
  // This check also proves that the dice and its button exist, which the unchecked chain of calls
  // below relies on.
  if (!diceAwaitsTap(device)) return false;
  WorldScope scope(*device.world);
  return diceOf(device, device.seat)->gameObject().GetComponent<Button>()->click();
}

bool LocalMatch::tapPawn(Device& device, int pawn) {
  const auto lit = highlightedPawns(device);
  // Refuses a pawn that is not lit, including an index out of range, so the lookups below cannot
  // give null.
  if (std::find(lit.begin(), lit.end(), pawn) == lit.end()) return false;
  WorldScope scope(*device.world);
  return pawnOf(device, device.seat, pawn)->gameObject().GetComponent<Button>()->click();
}

void LocalMatch::leave(Device& device) {
  if (device.left) return;
  // With a running match the player leaves through the match itself; before the scene has loaded
  // there is only the room to leave.
  if (GameGUIController* gui = controller(device)) {
    WorldScope scope(*device.world);
    gui->LeaveGame(false);
  } else if (device.room) {
    device.room->leaveRoom();
  }
  // Set last, because controller() answers null from here on. Later lookups, taps and
  // allFinished() then pass over this device.
  device.left = true;
}

// ---------------------------------------------------------------- setting up a position

void LocalMatch::placePawns(int player, const std::vector<int>& positions) {
  for (auto& device : devices_) {
    if (!controller(device)) continue;
    WorldScope scope(*device.world);
    GameGUIController& gui = *controller(device);
    if (player < 0 || player >= static_cast<int>(gui.playerObjects.size())) continue;
    // Cells are arranged only after all pawns are placed, when their counts are final. Positions
    // {5, 5} move pawns 0 and 1 and leave the others alone; if both land on one cell, it is
    // arranged twice with the same count, which starts from its first pawn.
    std::vector<LudoPathObjectController*> touched;
    for (int k = 0; k < 4 && k < static_cast<int>(positions.size()); ++k) {
      LudoPawnController* pawn = pawnOf(device, player, k);
      if (!pawn) continue;
      LudoGameController* board = pawn->ludoController.get();
      if (!board) continue;
      const int at = positions[static_cast<std::size_t>(k)];
      board->placePawn(player, k, at);
      if (LudoPathObjectController* cell = pawn->cellAt(at)) touched.push_back(cell);
    }
    for (LudoPathObjectController* cell : touched)
      if (LudoPawnController* first = cell->pawnAt(0)) first->RepositionPawns(cell->count(), first->currentPosition);
  }
}

void LocalMatch::joinPawns(int player, int pawnA, int pawnB) {
  for (auto& device : devices_) {
    if (!controller(device)) continue;
    LudoPawnController* a = pawnOf(device, player, pawnA);
    LudoPawnController* b = pawnOf(device, player, pawnB);
    if (!a || !b) continue;
    // The board call takes the pair the other way round, pawnB before pawnA.
    if (LudoGameController* board = a->ludoController.get()) board->joinPawns(player, pawnB, pawnA);
  }
}

void LocalMatch::setCanEnterHome(int player, bool open) {
  for (auto& device : devices_) {
    GameGUIController* gui = controller(device);
    if (!gui || player < 0 || player >= static_cast<int>(gui->playerObjects.size())) continue;
    PlayerObject& seat = *gui->playerObjects[static_cast<std::size_t>(player)];
    if (LudoGameController* board = gui->board()) board->setHomeOpen(player, open);
    // The lock shows only if the home is closed and the match asks for a captured opponent first;
    // without that rule it stays hidden even when `open` is false.
    if (GameObject* lock = seat.homeLockObjects.get()) lock->SetActive(!open && GameManager::Instance(*device.world).needToKillOpponentToEnterHome);
  }
}

void LocalMatch::forceNextDraw(World& world, int lo, int hi, int value) {
  // No seed can draw a value outside the range, so the search below would never end.
  if (value < lo || value > hi) return;
  // A small search over seeds: about (hi - lo + 1) tries on average.
  for (std::uint64_t seed = world.random().next();; ++seed) {
    Random probe(seed);
    if (probe.between(lo, hi) == value) {
      // The probe has already spent the wanted draw, so the world is reseeded from the start of
      // that sequence.
      world.random().reseed(seed);
      return;
    }
  }
}

bool LocalMatch::allFinished() {
  for (auto& device : devices_) {
    // Players who left do not hold up the end, so a match that all have left counts as finished. A
    // device whose scene has not started does hold it up.
    if (device.left) continue;
    GameGUIController* gui = controller(device);
    if (!gui || !gui->FinishWindowActive) return false;
  }
  return true;
}

}  // namespace quorvana
