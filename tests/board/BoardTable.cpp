#include "board/BoardTable.h"

#include <cstdlib>

#include "platform/core/GameObject.h"
#include "platform/core/Random.h"

namespace quorvana {
namespace {

// The component a fixture object must carry; a missing one is a fault of the fixture.
template <class T>
T& need(const ObjectHandle& handle) {
  // Aborting on a missing object or component lets callers use the returned reference without a
  // null check.
  GameObject* object = handle.get();
  T* found = object ? object->GetComponent<T>() : nullptr;
  if (!found) std::abort();
  return *found;
}

LudoPawnController* pawnOf(const ObjectHandle& handle) { return &need<LudoPawnController>(handle); }

WorldSettings settingsFor(const TableOptions& options) {
  WorldSettings settings;
  settings.seed = options.seed;
  return settings;
}

}  // namespace

BoardTable::BoardTable(TableOptions options)
    : world(settingsFor(options)), scope(world), driver(world, options.step) {
  GameObject& gui = world.createObject("GameGui");
  match_ = &gui.AddComponent<TurnCycleStandIn>();
  StandardBoardOptions boardOptions;
  boardOptions.gameGui = gui.handle();
  board = buildStandardBoard(world, nullptr, boardOptions);

  auto& registry = gm();
  registry.mode = options.mode;
  registry.needToKillOpponentToEnterHome = options.mode == MyGameMode::Master || options.mode == MyGameMode::Quick;
  registry.myPlayerIndex = 0;
  // A generator of its own keeps these draws out of the world's random sequence. Seed 1 gives
  // 7932. Dice values are drawn before delays, so supplying botDice also changes which delays are
  // drawn.
  Random lists(options.seed * 7919 + 13);
  registry.botDiceValues = options.botDice;
  registry.botDelays = options.botDelays;
  if (registry.botDiceValues.empty())
    for (int i = 0; i < 100; ++i) registry.botDiceValues.push_back(lists.between(1, 6));
  if (registry.botDelays.empty())
    for (int i = 0; i < 100; ++i) registry.botDelays.push_back(lists.range(0.3f, 1.0f));

  const int seats = static_cast<int>(options.bots.size());
  // Two seats face each other across the board; otherwise a seat's number is its corner. The list
  // must hold one to four seats.
  corners_ = seats == 2 ? std::vector<int>{0, 2} : std::vector<int>{0, 1, 2, 3};
  for (int s = 0; s < seats; ++s) {
    const bool bot = options.bots[static_cast<std::size_t>(s)];
    auto record = std::make_shared<PlayerObject>((bot ? "Bot " : "Player ") + std::to_string(s),
                                                 bot ? "_BOT" + std::to_string(s) : "player" + std::to_string(s), Picture{});
    const auto q = static_cast<std::size_t>(corners_[static_cast<std::size_t>(s)]);
    record->pawns = board.pawns[q];
    record->dice = board.dice[q];
    record->homeLockObjects = board.homeLocks[q];
    if (registry.needToKillOpponentToEnterHome) board.homeLocks[q]->SetActive(true);
    // Pawns are told their seat, not their corner: in a two-seat game seat 1 sits at corner 2.
    for (const ObjectHandle& p : record->pawns) pawnOf(p)->setPlayerIndex(s);
    registry.playerObjects.push_back(record);
  }
  // With no local human at corner 0 its dice is an ordinary seat's dice.
  if (options.bots.front()) need<GameDiceController>(board.dice[0]).isMyDice = false;
  match_->finished.assign(static_cast<std::size_t>(seats), false);
  registry.currentPlayer = registry.playerObjects.front();
  driver.step();  // every component starts
}

LudoGameController& BoardTable::ludo() { return need<LudoGameController>(board.controller); }

LudoPawnController& BoardTable::pawn(int s, int i) { return *pawnOf(seat(s).pawns[static_cast<std::size_t>(i)]); }

GameDiceController& BoardTable::dice(int s) { return need<GameDiceController>(seat(s).dice); }

// A seat's pawns share one route, so pawn 0 can answer for all of them.
LudoPathObjectController& BoardTable::cell(int s, int position) { return *pawn(s, 0).cellAt(position); }

void BoardTable::place(int s, int i, int position) { ludo().placePawn(s, i, position); }

void BoardTable::joint(int s, int lead, int follow, int position) {
  // The follower is placed first, so the leader comes last, as in a real landing where the
  // arriving pawn leads.
  place(s, follow, position);
  place(s, lead, position);
  ludo().joinPawns(s, lead, follow);
}

void BoardTable::setTurn(int s) {
  // The match and the registry each record the turn; both are set before the controller is told.
  match_->currentPlayerIndex = s;
  gm().currentPlayer = gm().playerObjects[static_cast<std::size_t>(s)];
  ludo().TurnStarted();
}

}  // namespace quorvana
