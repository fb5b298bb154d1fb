// The referee's seats between their players and the server: a dropped player's seat held for
// him and given back, the away policy (a ring that runs out has the server play the turn, AUTO;
// after a few in a row the computer plays the seat until its player acts again) and the
// match as held for a device that comes back.
#include <algorithm>

#include <nlohmann/json.hpp>

#include "server/referee/MatchReferee.h"
#include "server/referee/RefereeCodes.h"
#include "rules/PositionText.h"

namespace quorvana::server::referee {

using rooms::EventContent;
using rooms::Outbox;
using rooms::PeerId;
using rooms::Room;

namespace {

// The chat lines a device that comes back is shown.
constexpr std::size_t kChatKept = 4;

const char* awaitingName(rules::Awaiting awaiting) {
  switch (awaiting) {
    case rules::Awaiting::Roll: return "roll";
    case rules::Awaiting::Move: return "move";
    case rules::Awaiting::BonusRoll: return "bonus";
    case rules::Awaiting::TurnEnd: return "turnEnd";
    case rules::Awaiting::Over: return "over";
  }
  return "over";
}

long long secondsUntil(Clock::time_point until, Clock::time_point now) {
  if (until <= now) return 0;
  // Rounded up: a hold shows "1 s" until it is over.
  return std::chrono::ceil<std::chrono::seconds>(until - now).count();
}

}  // namespace

std::optional<Clock::time_point> MatchReferee::deadline() const {
  std::optional<Clock::time_point> due = deadline_;
  if (!running()) return due;
  for (const Seat& seat : seats_)
    if (seat.dropped && !seat.computerPlays && (!due || seat.heldUntil < *due)) due = seat.heldUntil;
  return due;
}

bool MatchReferee::onDropped(Room& room, PeerId peer, Outbox& out, Clock::time_point now) {
  const int index = seatOf(peer);
  if (index < 0) return false;
  const bool refused = std::find(closedForRefusals_.begin(), closedForRefusals_.end(), peer) != closedForRefusals_.end();
  if (!running() || refused || !machine_->state().seats[static_cast<std::size_t>(index)].playing) {
    onLeft(room, peer, out, now);
    return false;
  }
  Seat& seat = seats_[static_cast<std::size_t>(index)];
  seat.peer = 0;
  seat.dropped = true;
  seat.heldUntil = now + seatHold_;
  refusals_.erase(peer);
  note("referee_seat_held", {{"seat", std::to_string(index)}, {"player", seat.name},
                             {"seconds", std::to_string(secondsUntil(seat.heldUntil, now))}});
  sendSeatState(room, index, out, now);
  return true;
}

MatchReferee::RejoinRefusal MatchReferee::mayRejoin(const std::string& name) const {
  const auto seat = std::find_if(seats_.begin(), seats_.end(), [&](const Seat& s) { return !s.bot && s.name == name; });
  if (seat == seats_.end()) return RejoinRefusal::NotYourSeat;
  if (!running()) return RejoinRefusal::MatchOver;
  if (seat->left) return RejoinRefusal::SeatLeft;
  // Still connected: the room refuses a second member of the same name.
  return seat->dropped ? RejoinRefusal::None : RejoinRefusal::NotYourSeat;
}

void MatchReferee::onRejoined(Room& room, PeerId peer, Outbox& out, Clock::time_point now) {
  const std::string& name = room.nameOf(peer);
  if (mayRejoin(name) != RejoinRefusal::None) return;
  int index = 0;
  while (seats_[static_cast<std::size_t>(index)].bot || seats_[static_cast<std::size_t>(index)].name != name) ++index;
  Seat& seat = seats_[static_cast<std::size_t>(index)];
  seat.peer = peer;
  seat.dropped = false;
  seat.autoTurns = 0;
  seat.computerPlays = false;
  note("referee_seat_taken_back", {{"seat", std::to_string(index)}, {"player", name},
                                   {"hold_left_s", std::to_string(secondsUntil(seat.heldUntil, now))}});
  out.push_back(rooms::Delivery{{peer}, rooms::EventRaised{kResume, resumeText(index, now), kRefereeActor}});
  sendSeatState(room, index, out, now);
}

std::vector<std::string> MatchReferee::heldAccounts() const {
  std::vector<std::string> names;
  if (!running()) return names;
  for (const Seat& seat : seats_)
    if (seat.dropped && !seat.left) names.push_back(seat.name);
  return names;
}

void MatchReferee::noteChat(const Room& room, PeerId sender, int code, const EventContent& content) {
  if (!room.isMember(sender)) return;
  if (chat_.size() == kChatKept) chat_.erase(chat_.begin());
  chat_.push_back(ChatLine{code, room.nameOf(sender), content});
}

void MatchReferee::sendSeatState(Room& room, int index, Outbox& out, Clock::time_point now) {
  const Seat& seat = seats_[static_cast<std::size_t>(index)];
  const char* state = seat.computerPlays ? "computer" : seat.dropped ? "away" : "here";
  const long long seconds = seat.dropped && !seat.computerPlays ? secondsUntil(seat.heldUntil, now) : 0;
  sendAll(room, kSeatState, std::to_string(index) + ";" + state + ";" + std::to_string(seconds), out);
}

void MatchReferee::playerActs(Room& room, int index, Outbox& out) {
  Seat& seat = seats_[static_cast<std::size_t>(index)];
  seat.autoTurns = 0;
  if (!seat.computerPlays) return;
  seat.computerPlays = false;
  note("referee_player_back", {{"seat", std::to_string(index)}, {"player", seat.name}});
  sendAll(room, kSeatState, std::to_string(index) + ";here;0", out);
}

void MatchReferee::takeBack(Room& room, PeerId sender, const EventContent& content, Outbox& out) {
  const auto* seat = std::get_if<std::int32_t>(&content);
  if (!seat) return refuse(room, sender, kTakeBack, Refusal::Malformed, out);
  const int own = seatOf(sender);
  if (own < 0) return refuse(room, sender, kTakeBack, Refusal::NotYourTurn, out);
  if (*seat != own) return refuse(room, sender, kTakeBack, Refusal::ForgedSender, out);
  playerActs(room, own, out);
}

void MatchReferee::awaitStep(Room& room, Outbox& out, Clock::time_point now) {
  if (!running()) {
    deadline_.reset();
    return;
  }
  const int seat = machine_->turn();
  if (seat != turnSeat_) {
    // The turn changed hands: an AUTO turn that ended counts towards the computer's taking over.
    if (turnSeat_ >= 0 && autoTurn_) {
      Seat& previous = seats_[static_cast<std::size_t>(turnSeat_)];
      if (!previous.computerPlays && previous.autoTurns >= settings_.autoTurnsBeforeComputer) {
        previous.computerPlays = true;
        note("referee_computer_plays", {{"seat", std::to_string(turnSeat_)}, {"player", previous.name},
                                        {"why", std::to_string(previous.autoTurns) + " AUTO turns in a row"}});
        sendSeatState(room, turnSeat_, out, now);
      }
    }
    turnSeat_ = seat;
    serverPlays_ = autoTurn_ = false;
    turnBegan(room, out, now);
  }
  deadline_ = now + (serverPlays_ ? serverPace(room) : settings_.ring + settings_.grace);
}

Clock::duration MatchReferee::serverPace(const Room& room) const {
  // Its steps are paced for the devices that mirror them; with no member left to see them
  // the match is played out at once, so an abandoned room does not stay for minutes.
  return room.empty() ? Clock::duration::zero() : Clock::duration(settings_.autoStep);
}

void MatchReferee::turnBegan(Room& room, Outbox&, Clock::time_point) {
  const Seat& seat = seats_[static_cast<std::size_t>(machine_->turn())];
  // The computer plays a human seat it took over at once; a computer seat too when no member
  // is left to ask for its rolls.
  serverPlays_ = (!seat.bot && seat.computerPlays) || (seat.bot && room.empty());
}

void MatchReferee::onClock(Room& room, Outbox& out, Clock::time_point now) {
  if (!running()) return;
  for (std::size_t s = 0; s < seats_.size(); ++s) {
    Seat& seat = seats_[s];
    if (!seat.dropped || seat.computerPlays || now < seat.heldUntil) continue;
    // The hold is over: the computer plays the seat for the rest of the match (its player may
    // still take it back), with its pawns and its place.
    seat.computerPlays = true;
    note("referee_computer_plays", {{"seat", std::to_string(s)}, {"player", seat.name}, {"why", "the hold ran out"}});
    sendSeatState(room, static_cast<int>(s), out, now);
    if (static_cast<int>(s) == machine_->turn() && !serverPlays_) {
      serverPlays_ = true;
      deadline_ = now + serverPace(room);
    }
  }
  if (!deadline_ || now < *deadline_) return;
  if (!serverPlays_) {
    // The ring ran out: the server plays the rest of the turn as the computer would.
    const int seat = machine_->turn();
    Seat& player = seats_[static_cast<std::size_t>(seat)];
    serverPlays_ = true;
    if (!player.bot) {
      autoTurn_ = true;
      ++player.autoTurns;
      note("referee_auto_turn", {{"seat", std::to_string(seat)}, {"player", player.name},
                                 {"in_a_row", std::to_string(player.autoTurns)}});
      sendAll(room, kAutoTurn, std::to_string(seat) + ";" + std::to_string(player.autoTurns), out);
    }
  }
  serverStep(room, out, now);
}

void MatchReferee::serverStep(Room& room, Outbox& out, Clock::time_point now) {
  const int seat = machine_->turn();
  switch (machine_->awaiting()) {
    case rules::Awaiting::Roll: return draw(room, kDiceRoll, fairdice::kRollFaces, out, now);
    case rules::Awaiting::BonusRoll: return draw(room, kArrowBonus, fairdice::kBonusFaces, out, now);
    case rules::Awaiting::Move: {
      const int value = machine_->state().roll;
      const int pawn = machine_->computerMove();
      if (!machine_->move(seat, pawn).ok()) {
        note("referee_auto_move_refused", {{"seat", std::to_string(seat)}, {"pawn", std::to_string(pawn)}});
        return pass(room, seat, rules::PassReason::RingRanOut, out, now, /*announce=*/true);
      }
      // From the server: every device, the seat's own included, plays it as a move it was sent.
      sendAll(room, kPawnMove, std::to_string(pawn) + ";" + std::to_string(seat) + ";" + std::to_string(value), out);
      return afterMove(room, seat, out, now);
    }
    case rules::Awaiting::TurnEnd: return pass(room, seat, rules::PassReason::TurnOver, out, now, /*announce=*/true);
    case rules::Awaiting::Over: return;
  }
}

std::string MatchReferee::resumeText(int seat, Clock::time_point now) const {
  const rules::BoardState& state = machine_->state();
  nlohmann::json seats = nlohmann::json::array(), presence = nlohmann::json::array(), hold = nlohmann::json::array();
  for (const Seat& s : seats_) {
    seats.push_back(s.name);
    presence.push_back(s.left ? "left" : s.computerPlays ? "computer" : s.dropped ? "away" : "here");
    hold.push_back(s.dropped && !s.computerPlays ? secondsUntil(s.heldUntil, now) : 0);
  }
  nlohmann::json draws = nlohmann::json::array();
  for (std::uint8_t packed : draws_)
    draws.push_back({packed & 8 ? fairdice::kBonusFaces : fairdice::kRollFaces, packed & 7, packed >> 4});
  nlohmann::json chat = nlohmann::json::array();
  for (const ChatLine& line : chat_) {
    nlohmann::json content = nullptr;
    if (const auto* text = std::get_if<std::string>(&line.content)) content = *text;
    if (const auto* number = std::get_if<std::int32_t>(&line.content)) content = *number;
    chat.push_back({{"code", line.code}, {"sender", line.sender}, {"content", content}});
  }
  nlohmann::json finished = nlohmann::json::array();
  for (int place = 0; place < state.finishedSeats; ++place) finished.push_back(state.finishOrder[static_cast<std::size_t>(place)]);
  // The order pawns arrived on shared cells (who a capture or a joint takes), where it is not the seat order.
  nlohmann::json stacked = nlohmann::json::array();
  for (int cell = 0; cell < rules::kCells; ++cell) {
    const rules::CellPawns& pawns = state.cell(cell);
    if (pawns.size() < 2) continue;
    nlohmann::json order = nlohmann::json::array();
    for (const rules::PawnId& pawn : pawns) order.push_back({pawn.seat, pawn.pawn});
    stacked.push_back({cell, order});
  }
  long long ringMs = 0;
  if (deadline_ && !serverPlays_ && *deadline_ - settings_.grace > now)
    ringMs = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline_ - settings_.grace - now).count();
  nlohmann::json resume = {
      {"match", record_.matchId},   {"seat", seat},
      {"seats", seats},             {"presence", presence},
      {"holdSeconds", hold},        {"state", rules::stateText(state)},
      {"turn", state.turn},         {"awaiting", awaitingName(state.awaiting)},
      {"roll", state.roll},         {"bonusTurn", state.bonusTurn},
      {"sixesInRow", state.sixesInRow}, {"extraRoll", state.extraRoll},
      {"finished", finished},       {"cells", stacked},
      {"ringMs", ringMs},           {"serverPlays", serverPlays_},
      {"draws", draws},             {"clientSeeds", record_.clientSeeds},
      {"chat", chat},
  };
  return resume.dump();
}

}  // namespace quorvana::server::referee
