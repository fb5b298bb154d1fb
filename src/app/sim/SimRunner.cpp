/*
 * Drives a LocalMatch through the steps of a scenario and turns what its devices report into lines
 * of JSON. Setting up places the scenario's position and then gives each device one Heard; after
 * that frame() repeats one cycle: advance the match, account for arrow draws, write the reference
 * device's news, compare the devices' turn starts. A step passes time, takes a player out, or
 * waits until a human device needs a decision and taps there with the scenario's value. The first
 * divergence or refused step ends the run with its own exit code.
 */
#include "app/sim/SimRunner.h"

#include <cmath>
#include <iostream>
#include <map>
#include <memory>
#include <ostream>
#include <set>

#include <nlohmann/json.hpp>

#include "app/LocalMatch.h"
#include "board/BoardListener.h"
#include "board/LudoGameController.h"
#include "board/LudoPawnController.h"
#include "match/GameGUIController.h"
#include "match/PlayerAvatarController.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "state/GameManager.h"
#include "state/PlayerObject.h"

namespace quorvana::sim {
namespace {

using Json = nlohmann::ordered_json;

constexpr int kHome = 56;

// What one device's board and match told since the lines were last written.
struct Heard final : BoardListener {
  std::vector<std::pair<int, int>> rolls;           // (player, value) in order
  // Only the last position of an interval is kept: a pawn shown at 10 and then at 14 before the
  // lines are written gives one move, to 14. The key order is also the order of the move lines.
  std::map<std::pair<int, int>, int> shown;         // (player, pawn) -> its latest position
  std::vector<std::tuple<int, int, int, bool>> joints;  // (player, a < b, formed) in order
  // A running total that clear() leaves alone, because frame() subtracts what it has already
  // counted.
  std::size_t ownArrowDraws = 0;                    // arrow bonuses drawn by the device itself
  bool finished = false;                            // a player took a place

  void diceRolled(int seat, int value) override {
    if (seat >= 0) rolls.emplace_back(seat, value);
  }
  void pawnShown(int seat, int pawn, int /*from*/, int to) override { shown[{seat, pawn}] = to; }
  // The smaller pawn comes first, so a joint formed as 2 and 0 and ended as 0 and 2 is the same
  // entry.
  void jointChanged(int seat, int a, int b, bool formed) override { joints.emplace_back(seat, std::min(a, b), std::max(a, b), formed); }
  void arrowBonusDrawn(int /*seat*/, int /*value*/, bool drawnHere) override { ownArrowDraws += drawnHere ? 1 : 0; }
  void clear() {
    rolls.clear();
    shown.clear();
    joints.clear();
    finished = false;
  }
};

class Runner {
 public:
  Runner(const Scenario& scenario, std::ostream& out, double patience, bool eventClock)
      : scenario_(scenario), out_(out), patience_(patience), match_(seats(scenario), options(scenario, eventClock)), arrows_(scenario.arrowValues) {}

  int run();

 private:
  static std::vector<MatchSeat> seats(const Scenario& s) {
    std::vector<MatchSeat> out;
    for (bool bot : s.bots) out.push_back({bot});
    return out;
  }
  static LocalMatchOptions options(const Scenario& s, bool eventClock) {
    LocalMatchOptions o;
    o.eventClock = eventClock;
    o.mode = s.variant;
    o.privateRoom = s.privateRoom;
    o.stake = s.stake;
    o.coins = s.coins;
    o.first = s.first;
    o.botDiceValues = s.botDiceValues;
    o.botDelays = s.botDelays;
    o.seed = s.seed;
    o.step = kFrameSeconds;
    o.rollAnimationSeconds = 0.5;
    return o;
  }

  // The device whose view the lines report: the first one still in the match.
  std::size_t referenceIndex() {
    for (std::size_t d = 0; d < match_.devices().size(); ++d)
      if (!match_.device(d).left) return d;
    return 0;
  }
  LocalMatch::Device& reference() { return match_.device(referenceIndex()); }
  // Virtual seconds since the match began; every device's clock shows the same time.
  double now() { return std::round((reference().world->time() - startedAt_) * 1000.0) / 1000.0; }
  Json line(const char* event) {
    Json j;
    j["event"] = event;
    j["t"] = now();
    return j;
  }
  void emit(const Json& j) { out_ << j.dump() << "\n"; }

  void emitState() {
    Json state = line("state");
    const Json now = stateOf(reference(), true);
    for (const auto& [key, value] : now.items()) state[key] = value;
    emit(state);
  }
  void setUp();
  Json stateOf(LocalMatch::Device& device, bool forOutput);
  // The next frame where something happens, within `maxFrames`; false when the run must stop
  // (divergence).
  bool frame(std::int64_t maxFrames);
  void observe();
  void checkDivergence();
  LocalMatch::Device* deciding();
  bool runUntilDecision();
  int refuse(std::size_t step, const std::string& message);
  void afterTap(LocalMatch::Device& device);

  const Scenario& scenario_;
  std::ostream& out_;
  double patience_;
  LocalMatch match_;
  std::vector<int> arrows_;
  std::size_t nextArrow_ = 0;
  std::vector<std::size_t> arrowDraws_;  // per device: its own arrow draws already counted
  double startedAt_ = 0.0;

  // What each device told (its board's and match's listener), since the last lines.
  std::vector<std::unique_ptr<Heard>> heard_;
  std::size_t lastReference_ = 0;
  // What the reference device showed when the lines were last written.
  std::vector<std::array<int, 4>> positions_;
  std::set<std::tuple<int, int, int>> joints_;
  std::size_t finished_ = 0;
  int lastMover_ = -1;
  bool ended_ = false;

  std::vector<std::vector<Json>> turnStates_;  // per device, at each turn start
  std::size_t compared_ = 0;
  bool diverged_ = false;
};

// Without forOutput the result is what checkDivergence() compares, so it leaves out the finished
// pawns and coins, which the devices may count differently. A pawn that is missing reads -1, and a
// device without a controller gives a null value.
Json Runner::stateOf(LocalMatch::Device& device, bool forOutput) {
  Json state;
  GameGUIController* gui = match_.controller(device);
  if (!gui) return state;
  const int count = static_cast<int>(gui->playerObjects.size());
  state["turn"] = gui->currentPlayerIndex;
  Json pawns = Json::array(), joints = Json::array(), finished = Json::array(), open = Json::array(), coins = Json::array();
  for (int p = 0; p < count; ++p) {
    Json four = Json::array();
    for (int k = 0; k < 4; ++k) {
      LudoPawnController* pawn = LocalMatch::pawnOf(device, p, k);
      four.push_back(pawn ? pawn->currentPosition : -1);
      // Both pawns of a joint know their partner, so only the leading one lists it: leader 3 with
      // partner 1 appears once, as the player, 1 and 3.
      if (pawn && pawn->isInJoint() && pawn->mainInJoint)
        if (LudoPawnController* other = pawn->partner()) joints.push_back({p, std::min(k, other->index), std::max(k, other->index)});
    }
    pawns.push_back(four);
    open.push_back(gui->playerObjects[static_cast<std::size_t>(p)]->canEnterHome);
    if (!forOutput) continue;
    // A human's finished pawns and coins are his own device's: the others do not count them.
    LocalMatch::Device* own = scenario_.bots[static_cast<std::size_t>(p)] ? nullptr : match_.deviceOfSeat(p);
    GameGUIController* ownGui = own ? match_.controller(*own) : nullptr;
    const GameGUIController& source = ownGui ? *ownGui : *gui;
    finished.push_back(source.playerObjects[static_cast<std::size_t>(p)]->finishedPawns);
    if (scenario_.bots[static_cast<std::size_t>(p)]) {
      coins.push_back(nullptr);
    } else {
      World* world = own ? own->world : nullptr;
      // This search ignores the left flag, so a player whose device has left still has his coins
      // read from its own world.
      for (auto& d : match_.devices())
        if (d.seat == p) world = d.world;
      coins.push_back(world ? GameManager::Instance(*world).myPlayerData.GetCoins() : 0);
    }
  }
  state["pawns"] = pawns;
  state["joints"] = joints;
  if (forOutput) state["finishedPawns"] = finished;
  state["canEnterHome"] = open;
  if (forOutput) state["coins"] = coins;
  return state;
}

// The order matters: the first step runs the match setup before pawns are placed, positions_ and
// joints_ then take the starting position, and the board listeners come last, so that placing the
// pieces writes no lines.
void Runner::setUp() {
  match_.start();
  match_.step();  // every device runs its match setup
  startedAt_ = reference().world->time();
  for (int p = 0; p < static_cast<int>(scenario_.pawns.size()); ++p) match_.placePawns(p, scenario_.pawns[static_cast<std::size_t>(p)]);
  for (const auto& joint : scenario_.joints) match_.joinPawns(joint.player, joint.pawnA, joint.pawnB);
  for (int p = 0; p < static_cast<int>(scenario_.canEnterHome.size()); ++p)
    match_.setCanEnterHome(p, scenario_.canEnterHome[static_cast<std::size_t>(p)]);

  turnStates_.resize(match_.devices().size());
  for (std::size_t d = 0; d < match_.devices().size(); ++d) {
    GameGUIController* gui = match_.controller(match_.device(d));
    if (!gui) continue;
    // Each device records its own turn starts, but only the reference writes lines. The reference
    // is looked up at the call, so after it leaves the next device takes over the writing.
    gui->turnStartedListener = [this, d](int player) {
      turnStates_[d].push_back(stateOf(match_.device(d), false));
      if (d != referenceIndex()) return;
      observe();  // what happened earlier in this frame comes first
      Json turn = line("turn");
      turn["player"] = player;
      emit(turn);
      emitState();
    };
  }
  const int count = static_cast<int>(scenario_.bots.size());
  positions_.assign(static_cast<std::size_t>(count), {-1, -1, -1, -1});
  for (int p = 0; p < count; ++p)
    for (int k = 0; k < 4; ++k)
      if (LudoPawnController* pawn = LocalMatch::pawnOf(reference(), p, k))
        positions_[static_cast<std::size_t>(p)][static_cast<std::size_t>(k)] = pawn->currentPosition;
  for (const auto& joint : scenario_.joints) joints_.insert({joint.player, std::min(joint.pawnA, joint.pawnB), std::max(joint.pawnA, joint.pawnB)});
  // From here on the devices tell what happens.
  arrowDraws_.assign(match_.devices().size(), 0);
  lastReference_ = referenceIndex();
  for (std::size_t d = 0; d < match_.devices().size(); ++d) {
    // The boards keep raw pointers to these, so each is allocated on its own and stays put while
    // the vector grows. A device without a controller gets one too, which keeps the indices equal
    // to the device indices.
    heard_.push_back(std::make_unique<Heard>());
    Heard* heard = heard_.back().get();
    GameGUIController* gui = match_.controller(match_.device(d));
    if (!gui) continue;
    if (LudoGameController* board = gui->board()) board->listener = heard;
    gui->finishListener = [heard](int) { heard->finished = true; };
  }
  for (auto& device : match_.devices()) afterTap(device);
}

// Writes what changed since its last call: rolls, moves, captures, joints, finishes, then the end.
// It runs after each frame and also from the reference's turn start inside a frame; since it
// empties the listeners, the second call of a frame writes only what came later.
void Runner::observe() {
  const std::size_t referenceAt = referenceIndex();
  LocalMatch::Device& ref = match_.device(referenceAt);
  GameGUIController* gui = match_.controller(ref);
  if (!gui || referenceAt >= heard_.size()) return;
  Heard& heard = *heard_[referenceAt];
  // The next device takes over from what it told since the lines were last written, so a
  // roll tapped on it at the instant the previous one left is still reported.
  const bool takenOver = referenceAt != lastReference_;
  lastReference_ = referenceAt;
  for (const auto& [p, value] : heard.rolls) {
    Json roll = line("roll");
    roll["player"] = p;
    roll["value"] = value;
    emit(roll);
  }
  // Moves first (a capture happens on the mover's arrival), then the pawns sent home; each in
  // player and pawn order, from where the pawn stood when the lines were last written.
  std::vector<std::tuple<int, int, int, int>> moved, sentHome;
  for (const auto& [pawn, is] : heard.shown) {
    const auto [p, k] = pawn;
    if (p < 0 || p >= static_cast<int>(positions_.size()) || k < 0 || k >= 4) continue;
    // A pawn going from 12 to -1 is sent home, one going from -1 to 0 has moved, and one that is
    // back where the lines left it gives nothing.
    int& was = positions_[static_cast<std::size_t>(p)][static_cast<std::size_t>(k)];
    if (is == was) continue;
    (is < 0 ? sentHome : moved).emplace_back(p, k, was, is);
    was = is;
  }
  for (const auto& [p, k, from, to] : moved) {
    // A move is told as it starts and its capture only on arrival, maybe frames later, so the
    // mover is kept between calls.
    lastMover_ = p;
    Json move = line("move");
    move["player"] = p;
    move["pawn"] = k;
    move["from"] = from;
    move["to"] = to;
    emit(move);
    if (to == kHome) {
      Json home = line("home");
      home["player"] = p;
      home["pawn"] = k;
      emit(home);
    }
  }
  for (const auto& [p, k, from, to] : sentHome) {
    const PlayerAvatarController* frame = gui->avatarOf(p);
    if (frame && frame->hasLeft()) continue;  // a player who left takes his pawns off the board
    Json capture = line("capture");
    capture["player"] = p;
    capture["pawn"] = k;
    capture["by"] = lastMover_;
    emit(capture);
  }
  // The events are replayed on a copy, so a joint that formed and ended within the interval writes
  // nothing. An ended joint gets no line but leaves the set, so the same pair is reported again if
  // it forms later.
  std::set<std::tuple<int, int, int>> joints = joints_;
  for (const auto& [p, a, b, formed] : heard.joints) {
    if (formed)
      joints.insert({p, a, b});
    else
      joints.erase({p, a, b});
  }
  for (const auto& joint : joints)
    if (!joints_.count(joint)) {
      Json j = line("joint");
      j["player"] = std::get<0>(joint);
      j["pawns"] = {std::get<1>(joint), std::get<2>(joint)};
      emit(j);
    }
  joints_ = joints;
  // The count in finished_, not the flag, decides what is new, so a place the previous reference
  // already reported is not written twice.
  if (heard.finished || takenOver)
    while (finished_ < gui->playersFinished.size()) {
      Json finish = line("finish");
      finish["player"] = gui->GetPlayerPosition(gui->playersFinished[finished_]->id);
      finish["place"] = finished_ + 1;
      emit(finish);
      ++finished_;
    }
  for (auto& other : heard_) other->clear();
  if (!ended_ && match_.allFinished()) {
    ended_ = true;
    Json end = line("end");
    Json order = Json::array();
    for (const auto& player : gui->playersFinished) order.push_back(gui->GetPlayerPosition(player->id));
    end["order"] = order;
    emit(end);
  }
}

// Compares the turn starts in order, each once all devices still in the match have reached it.
// With 5 starts on one device, 4 on another and 3 compared, the fourth is checked now and the
// fifth waits.
void Runner::checkDivergence() {
  while (true) {
    std::vector<std::size_t> live;
    for (std::size_t d = 0; d < match_.devices().size(); ++d)
      if (!match_.device(d).left) live.push_back(d);
    if (live.empty()) return;  // nobody left to compare
    for (std::size_t d : live)
      if (turnStates_[d].size() <= compared_) return;
    for (std::size_t d : live) {
      if (turnStates_[d][compared_] == turnStates_[live[0]][compared_]) continue;
      Json j = line("divergence");
      j["turnStart"] = compared_;
      j["devices"] = {live[0], d};
      j["states"] = {turnStates_[live[0]][compared_], turnStates_[d][compared_]};
      emit(j);
      diverged_ = true;
      return;
    }
    ++compared_;
  }
}

void Runner::afterTap(LocalMatch::Device& device) {
  // The next draw of a human's device is his arrow bonus, unless he rolls first (a roll is
  // forced before its tap): set it up from the scenario's list.
  if (device.seat < 0 || scenario_.variant != MyGameMode::Arrow || nextArrow_ >= arrows_.size()) return;
  // Forcing does not use the value up; nextArrow_ moves on only when frame() sees the draw.
  LocalMatch::forceNextDraw(*device.world, 1, 5, arrows_[nextArrow_]);
}

bool Runner::frame(std::int64_t maxFrames) {
  match_.advance(maxFrames);
  for (std::size_t d = 0; d < match_.devices().size() && d < heard_.size(); ++d) {
    LocalMatch::Device& device = match_.device(d);
    if (device.seat < 0 || scenario_.variant != MyGameMode::Arrow) continue;
    const std::size_t seen = heard_[d]->ownArrowDraws;
    std::size_t& before = arrowDraws_[d];
    if (seen > before) {
      nextArrow_ += seen - before;
      before = seen;
      // All human devices were set up with the same value, so after one draws it each needs the
      // next: with a list of 3 and 5, a draw of 3 sets them all to 5.
      for (auto& other : match_.devices()) afterTap(other);
    }
  }
  observe();
  checkDivergence();
  return !diverged_;
}

LocalMatch::Device* Runner::deciding() {
  for (auto& device : match_.devices()) {
    if (device.left || device.seat < 0 || !match_.controller(device)) continue;
    if (LocalMatch::diceAwaitsTap(device) || !LocalMatch::highlightedPawns(device).empty()) return &device;
  }
  return nullptr;
}

// False means that the match ended, the patience ran out or the devices diverged; the caller tells
// these apart by ended_ and diverged_.
bool Runner::runUntilDecision() {
  const double end = match_.time() + patience_;
  while (!deciding()) {
    // The small margin absorbs rounding in the summed frame times, which could otherwise ask for
    // one more frame at the end.
    if (ended_ || match_.time() >= end - 1e-9) return false;
    if (!frame(match_.framesUntil(end))) return false;
  }
  return true;
}

int Runner::refuse(std::size_t step, const std::string& message) {
  Json j = line("error");
  j["step"] = step;
  j["message"] = message;
  emit(j);
  // The line of the stream says where the run stopped; stderr says that it failed.
  std::cerr << "sim: step " << step << ": " << message << "\n";
  return kExitStepRefused;
}

int Runner::run() {
  setUp();
  for (std::size_t i = 0; i < scenario_.steps.size(); ++i) {
    const Step& step = scenario_.steps[i];
    if (step.kind == Step::Kind::Wait) {
      const double end = match_.time() + step.seconds;
      // A wait does not stop for a decision: unless the devices diverge, its whole time passes
      // even when a human is on turn.
      while (match_.time() < end - 1e-9)
        if (!frame(match_.framesUntil(end))) return kExitDivergence;
      continue;
    }
    if (step.kind == Step::Kind::Leave) {
      // Leaving needs no decision, so a player may go while another is on turn. A computer has no
      // device to leave with, so it is refused.
      LocalMatch::Device* device = scenario_.bots[static_cast<std::size_t>(step.value)] ? nullptr : match_.deviceOfSeat(step.value);
      if (!device) return refuse(i, "player " + std::to_string(step.value) + " is not a human still in the match");
      match_.leave(*device);
      continue;
    }
    if (!runUntilDecision()) {
      if (diverged_) return kExitDivergence;
      return refuse(i, ended_ ? "the match is over"
                              : "no human decision came within " + std::to_string(static_cast<int>(patience_)) +
                                    " virtual seconds");
    }
    // Never null here, as runUntilDecision() returned true and nothing has run since.
    LocalMatch::Device& device = *deciding();
    const auto lit = LocalMatch::highlightedPawns(device);
    if (step.kind == Step::Kind::Roll) {
      if (!lit.empty()) return refuse(i, "player " + std::to_string(device.seat) + " must tap a highlighted pawn");
      LocalMatch::forceNextDraw(*device.world, 1, 6, step.value);
      LocalMatch::tapDice(device);
    } else {
      if (lit.empty()) return refuse(i, "player " + std::to_string(device.seat) + " must roll the dice");
      if (!LocalMatch::tapPawn(device, step.value))
        return refuse(i, "pawn " + std::to_string(step.value) + " of player " + std::to_string(device.seat) + " is not highlighted");
    }
    // A roll used the device's next draw, so the arrow value is set up again for the landing that
    // may follow.
    afterTap(device);
  }
  // Plays on to the next human decision, the end or the patience limit, so the computers' turns
  // after the last step are written too. Stopping without a decision is no error here.
  runUntilDecision();
  if (diverged_) return kExitDivergence;
  emitState();
  return kExitOk;
}

}  // namespace

int runScenario(const Scenario& scenario, std::ostream& out, double patienceSeconds, bool eventClock) {
  Runner runner(scenario, out, patienceSeconds, eventClock);
  return runner.run();
}

}  // namespace quorvana::sim
