#include "server/referee/MatchReferee.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <set>
#include <utility>

#include "fairdice/HexBytes.h"
#include "server/referee/RefereeCodes.h"
#include "rules/PositionText.h"

namespace quorvana::server::referee {
using rules::hashText;
using rules::positionHash;
using rules::readHash;
using rules::stateText;

using rooms::EventContent;
using rooms::Outbox;
using rooms::PeerId;
using rooms::Room;

namespace {

constexpr const char* kBotPrefix = "_BOT";

std::vector<std::string_view> fields(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(';', start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

std::optional<int> integer(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The first `count` (at most 3) integer fields of a text content, or an integer content as
// one field; false when they are not there. Allocates nothing: it runs for every move.
bool numbers(const EventContent& content, std::size_t count, std::array<int, 3>& out) {
  if (const auto* value = std::get_if<std::int32_t>(&content)) {
    out[0] = *value;
    return count == 1;
  }
  const auto* text = std::get_if<std::string>(&content);
  if (!text) return false;
  std::string_view rest = *text;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t end = rest.find(';');
    auto value = integer(rest.substr(0, end));
    if (!value) return false;
    out[i] = *value;
    if (end == std::string_view::npos) return i + 1 == count;
    rest.remove_prefix(end + 1);
  }
  return true;
}

rules::Variant variantOf(const std::string& key) {
  if (key.rfind("Master", 0) == 0) return rules::Variant::Master;
  if (key.rfind("Quick", 0) == 0) return rules::Variant::Quick;
  if (key.rfind("Arrow", 0) == 0) return rules::Variant::Arrow;
  return rules::Variant::Classic;
}

std::string joined(const std::vector<std::string>& parts, char separator) {
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) text += separator;
    text += parts[i];
  }
  return text;
}

}  // namespace

const char* refusalCode(Refusal refusal) {
  switch (refusal) {
    case Refusal::NotStarted: return "NotStarted";
    case Refusal::NotYourTurn: return "NotYourTurn";
    case Refusal::ForgedSender: return "ForgedSender";
    case Refusal::RollNotAwaited: return "RollNotAwaited";
    case Refusal::MoveNotAwaited: return "MoveNotAwaited";
    case Refusal::PawnMayNotMove: return "PawnMayNotMove";
    case Refusal::WrongValue: return "WrongValue";
    case Refusal::RollValue: return "RollValue";
    case Refusal::RefereeOnly: return "RefereeOnly";
    case Refusal::Malformed: return "Malformed";
    case Refusal::ServerPlays: return "ServerPlays";
  }
  return "Malformed";
}

const char* refusalReason(Refusal refusal) {
  switch (refusal) {
    case Refusal::NotStarted: return "no match runs in this room";
    case Refusal::NotYourTurn: return "it is not your turn";
    case Refusal::ForgedSender: return "the event names another player";
    case Refusal::RollNotAwaited: return "a roll is not awaited now";
    case Refusal::MoveNotAwaited: return "a move is not awaited now";
    case Refusal::PawnMayNotMove: return "that pawn may not move by this roll";
    case Refusal::WrongValue: return "the move's value is not the roll's";
    case Refusal::RollValue: return "only the server rolls the dice";
    case Refusal::RefereeOnly: return "only the server sends this event";
    case Refusal::Malformed: return "the content does not fit the event";
    case Refusal::ServerPlays: return "the turn ran out: the server plays it";
  }
  return "";
}

MatchReferee::MatchReferee(RefereeSettings settings, Log log) : settings_(settings), log_(std::move(log)) {}

void MatchReferee::note(const std::string& event, std::vector<std::pair<std::string, std::string>> fields) const {
  if (!log_) return;
  fields.insert(fields.begin(), {"room", room_});
  log_(event, fields);
}

MatchReferee::Fate MatchReferee::onEvent(Room& room, PeerId sender, int code, const EventContent& content, Outbox& out,
                                         Clock::time_point now) {
  switch (code) {
    case kBeginPrivateGame:
    case kStartGame: {
      if (running() || sender == 0 || room.actorOf(sender) != room.masterActorNumber()) return Fate::Relay;
      const auto* list = std::get_if<std::string>(&content);
      start(room, sender, list ? *list : std::string(), out, now);
      return Fate::Relay;  // after the commitment, so every member reads it before the first roll
    }
    case kReadyToPlay:
      if (!running()) return Fate::Relay;
      readyToPlay(room, sender, content, out);
      return Fate::Handled;
    case kRollRequest:
      if (!running()) refuse(room, sender, code, Refusal::NotStarted, out);
      else rollRequest(room, sender, content, out, now);
      return Fate::Handled;
    case kDiceRoll:
      refuse(room, sender, code, Refusal::RollValue, out);
      return Fate::Handled;
    case kArrowBonus:
    case kRefused:
    case kStateSync:
    case kDiceSeed:
    case kSeatState:
    case kAutoTurn:
    case kResume:
      refuse(room, sender, code, Refusal::RefereeOnly, out);
      return Fate::Handled;
    case kPawnMove:
      if (!running()) refuse(room, sender, code, Refusal::NotStarted, out);
      else pawnMove(room, sender, content, out, now);
      return Fate::Handled;
    case kNextPlayerTurn:
      // After the end too: a finished seat's late hand-over is no fault of its device.
      if (!machine_) refuse(room, sender, code, Refusal::NotStarted, out);
      else turnEnd(room, sender, content, out, now);
      return Fate::Handled;
    case kTakeBack:
      if (!running()) refuse(room, sender, code, Refusal::NotStarted, out);
      else takeBack(room, sender, content, out);
      return Fate::Handled;
    case kChatMessage:
    case kChatEmoji:
      if (running()) noteChat(room, sender, code, content);
      return Fate::Relay;
    default: return Fate::Relay;
  }
}

bool MatchReferee::computerSeat(const std::string& name) { return name.rfind(kBotPrefix, 0) == 0; }

void MatchReferee::start(Room& room, PeerId sender, const std::string& seatList, Outbox& out, Clock::time_point now) {
  room_ = room.name();
  std::vector<std::string> names;
  std::set<std::string> unique;
  for (std::string_view part : fields(seatList)) {
    const std::string name(part);
    const bool bot = name.rfind(kBotPrefix, 0) == 0;
    bool member = false;
    for (PeerId peer : room.allPeers()) member = member || room.nameOf(peer) == name;
    if (name.empty() || (!bot && !member) || !unique.insert(name).second) {
      note("referee_start_refused", {{"why", "a seat list names a player who is not in the room"}});
      return;
    }
    names.push_back(name);
  }
  if (names.size() < 2 || names.size() > static_cast<std::size_t>(rules::kSeats)) {
    note("referee_start_refused", {{"why", "a match has 2 to 4 seats"}, {"seats", std::to_string(names.size())}});
    return;
  }
  for (PeerId peer : room.allPeers()) {
    if (unique.count(room.nameOf(peer)) == 0) {
      // A master leaving a member out (or naming a computer in his place) starts nothing.
      note("referee_start_refused", {{"why", "a member of the room has no seat"}, {"player", room.nameOf(peer)}});
      return;
    }
  }
  // The devices' turn order: ids compared byte by byte (TurnOrder.h).
  std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return a.compare(b) < 0; });
  seats_.clear();
  rules::MatchSetup setup;
  // The room's rules as its devices take them: a private room names its variant in "v", a
  // public one at the start of "m" (which starts with the variant's name too).
  const std::string named = room.property("v");
  setup.variant = variantOf(named.empty() ? room.property("m") : named);
  setup.seats = static_cast<int>(names.size());
  setup.corners = rules::gameCorners(setup.seats);
  for (std::size_t s = 0; s < names.size(); ++s) {
    Seat seat{names[s], names[s].rfind(kBotPrefix, 0) == 0, 0, {}};
    for (PeerId peer : room.allPeers())
      if (!seat.bot && room.nameOf(peer) == names[s]) seat.peer = peer;
    setup.computer[s] = seat.bot;
    seats_.push_back(std::move(seat));
  }
  const int hold = room.intProperty(kSeatHoldKey, 0);
  seatHold_ = hold >= 10 && hold <= 600 ? std::chrono::milliseconds(hold * 1000) : settings_.seatHold;
  const int first = room.intProperty("fp", 0);
  setup.first = first >= 0 && first < setup.seats ? first : 0;
  machine_.emplace(setup);
  refusals_.clear();
  closedForRefusals_.clear();
  chat_.clear();
  serverPlays_ = autoTurn_ = false;
  turnSeat_ = -1;
  stream_.reset();
  finishedTurnEndsDue_ = 0;
  ++matches_;
  seed_ = settings_.seedSource ? settings_.seedSource() : fairdice::drawSeed();
  record_ = fairdice::MatchRecord{};
  draws_.clear();
  record_.room = room.name();
  record_.matchId = std::to_string(matches_);
  const fairdice::Digest digest = fairdice::commitment(seed_, record_.room, record_.matchId);
  record_.commitment = fairdice::toHex(digest.data(), digest.size());
  replay_ = replay::MatchReplay{};
  replay_.variant = setup.variant;
  replay_.first = setup.first;
  replay_.startedAt = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch()).count();
  for (std::size_t s = 0; s < seats_.size(); ++s) replay_.seats.push_back({seats_[s].name, seats_[s].bot, setup.corners[s], 0, 0});
  startedAt_ = now;
  room.setServiceProperties({{kCommitmentKey, record_.commitment}, {kMatchIdKey, record_.matchId}}, out);
  note("referee_match_started", {{"match", record_.matchId}, {"seats", joined(names, ',')},
                                 {"commitment", record_.commitment}, {"by", std::to_string(room.actorOf(sender))}});
  awaitStep(room, out, now);
}

const rules::BoardState& MatchReferee::state() const {
  static const rules::BoardState none = rules::BoardState::start(rules::Variant::Classic, 2);
  return machine_ ? machine_->state() : none;
}

void MatchReferee::refuseUncounted(Room& room, PeerId sender, int code, Refusal refusal, Outbox& out) {
  const std::string text = std::to_string(code) + ";" + refusalCode(refusal) + ";" + refusalReason(refusal);
  out.push_back(rooms::Delivery{{sender}, rooms::EventRaised{kRefused, text, kRefereeActor}});
  const auto counted = refusals_.find(sender);
  note("referee_refused", {{"player", room.nameOf(sender)}, {"code", std::to_string(code)},
                           {"refusal", refusalCode(refusal)},
                           {"count", std::to_string(counted == refusals_.end() ? 0 : counted->second)}});
}

void MatchReferee::refuse(Room& room, PeerId sender, int code, Refusal refusal, Outbox& out) {
  const int count = ++refusals_[sender];
  refuseUncounted(room, sender, code, refusal, out);
  if (count == settings_.refusalsBeforeClose) {
    toClose_.push_back(sender);
    closedForRefusals_.push_back(sender);
  }
}

std::vector<PeerId> MatchReferee::takeDevicesToClose() { return std::exchange(toClose_, {}); }

int MatchReferee::seatOf(PeerId peer) const {
  for (std::size_t s = 0; s < seats_.size(); ++s)
    if (seats_[s].peer == peer && peer != 0) return static_cast<int>(s);
  return -1;
}

bool MatchReferee::actsFor(const Room& room, PeerId sender, int seat) const {
  if (seat < 0 || seat >= static_cast<int>(seats_.size())) return false;
  const Seat& s = seats_[static_cast<std::size_t>(seat)];
  return s.bot ? room.actorOf(sender) == room.masterActorNumber() : s.peer == sender;
}

void MatchReferee::readyToPlay(Room& room, PeerId sender, const EventContent& content, Outbox& out) {
  const int seat = seatOf(sender);
  if (seat >= 0 && !stream_) {
    const auto* text = std::get_if<std::string>(&content);
    if (text && fairdice::validClientSeed(*text)) {
      seats_[static_cast<std::size_t>(seat)].clientSeed = *text;
    } else {
      note("referee_client_seed_replaced", {{"player", room.nameOf(sender)}, {"why", text ? "malformed" : "missing"}});
    }
  }
  // The others count it as ever: the integer 0.
  relayFrom(room, sender, kReadyToPlay, std::int32_t{0}, out);
}

void MatchReferee::rollRequest(Room& room, PeerId sender, const EventContent& content, Outbox& out, Clock::time_point now) {
  std::array<int, 3> asked{};
  if (!numbers(content, 1, asked)) return refuse(room, sender, kRollRequest, Refusal::Malformed, out);
  if (!actsFor(room, sender, asked[0])) {
    return refuse(room, sender, kRollRequest, seatOf(sender) >= 0 ? Refusal::ForgedSender : Refusal::NotYourTurn, out);
  }
  if (asked[0] != machine_->turn()) return refuse(room, sender, kRollRequest, Refusal::NotYourTurn, out);
  if (serverPlays_) return refuseUncounted(room, sender, kRollRequest, Refusal::ServerPlays, out);
  if (machine_->awaiting() != rules::Awaiting::Roll) return refuse(room, sender, kRollRequest, Refusal::RollNotAwaited, out);
  if (!seats_[static_cast<std::size_t>(asked[0])].bot) playerActs(room, asked[0], out);
  draw(room, kDiceRoll, fairdice::kRollFaces, out, now);
}

void MatchReferee::draw(Room& room, int code, int faces, Outbox& out, Clock::time_point now) {
  if (!stream_) {
    std::vector<std::string> seeds;
    for (Seat& seat : seats_) {
      if (seat.clientSeed.empty()) {
        // A computer seat has none; a device that sent none (or a bad one) gets the server's.
        seat.clientSeed = fairdice::drawClientSeed();
        if (!seat.bot) note("referee_client_seed_replaced", {{"player", seat.name}, {"why", "missing at the first roll"}});
      }
      seeds.push_back(seat.clientSeed);
    }
    record_.clientSeeds = seeds;
    stream_.emplace(seed_, record_.matchId, seeds);
  }
  const int seat = machine_->turn();
  const std::uint64_t n = stream_->drawn() + 1;
  int value = stream_->next(faces);
  if (drawHook_) value = drawHook_(n, faces, value);
  draws_.push_back(static_cast<std::uint8_t>(value | (faces == fairdice::kBonusFaces ? 8 : 0) | (seat << 4)));
  std::string text = std::to_string(n);
  text.insert(0, {static_cast<char>('0' + value), ';', static_cast<char>('0' + seat), ';'});
  sendAll(room, code, std::move(text), out);
  if (!machine_->roll(seat, value).ok()) {
    note("referee_roll_not_taken", {{"seat", std::to_string(seat)}, {"value", std::to_string(value)}});
    return;
  }
  logStep(faces == fairdice::kBonusFaces ? replay::StepKind::Bonus : replay::StepKind::Roll, seat, value, now);
  afterRoll(room, out, now);
}

void MatchReferee::afterRoll(Room& room, Outbox& out, Clock::time_point now) {
  const int seat = machine_->turn();
  if (!seats_[static_cast<std::size_t>(seat)].bot) return awaitStep(room, out, now);
  // Every device makes the computer's choice alike; the referee makes it too.
  if (const int pawn = machine_->computerMove(); machine_->awaiting() == rules::Awaiting::Move && machine_->move(seat, pawn).ok()) {
    logStep(replay::StepKind::Move, seat, pawn, now);
    return afterMove(room, seat, out, now);
  }
  pass(room, seat, rules::PassReason::TurnOver, out, now, /*announce=*/false);
}

void MatchReferee::pawnMove(Room& room, PeerId sender, const EventContent& content, Outbox& out, Clock::time_point now) {
  std::array<int, 3> parts{};
  if (!numbers(content, 3, parts)) return refuse(room, sender, kPawnMove, Refusal::Malformed, out);
  const int pawn = parts[0], seat = parts[1], value = parts[2];
  const int own = seatOf(sender);
  if (own < 0) return refuse(room, sender, kPawnMove, Refusal::NotYourTurn, out);
  if (seat != own) return refuse(room, sender, kPawnMove, Refusal::ForgedSender, out);
  if (seat != machine_->turn()) return refuse(room, sender, kPawnMove, Refusal::NotYourTurn, out);
  if (serverPlays_) return refuseUncounted(room, sender, kPawnMove, Refusal::ServerPlays, out);
  if (machine_->awaiting() != rules::Awaiting::Move) return refuse(room, sender, kPawnMove, Refusal::MoveNotAwaited, out);
  if (value != machine_->state().roll) return refuse(room, sender, kPawnMove, Refusal::WrongValue, out);
  if (!machine_->move(seat, pawn).ok()) return refuse(room, sender, kPawnMove, Refusal::PawnMayNotMove, out);
  logStep(replay::StepKind::Move, seat, pawn, now);
  relayFrom(room, sender, kPawnMove, content, out);
  afterMove(room, seat, out, now);
}

void MatchReferee::afterMove(Room& room, int seat, Outbox& out, Clock::time_point now) {
  // The move finished the seat: the machine passed its turn at once (or the match is over),
  // and its device's hand-over, still to come, may come late (after other seats finished, or
  // after the end).
  const bool finished = machine_->over() || machine_->turn() != seat;
  // A turn the server played sends no hand-over from the device.
  if (finished && !seats_[static_cast<std::size_t>(seat)].bot && !serverPlays_) finishedTurnEndsDue_ |= 1u << seat;
  if (machine_->over()) return endMatch(room, out);
  if (finished) return awaitStep(room, out, now);
  switch (machine_->awaiting()) {
    case rules::Awaiting::BonusRoll: return draw(room, kArrowBonus, fairdice::kBonusFaces, out, now);
    case rules::Awaiting::TurnEnd:
      if (seats_[static_cast<std::size_t>(seat)].bot) return pass(room, seat, rules::PassReason::TurnOver, out, now, false);
      return awaitStep(room, out, now);
    default: return awaitStep(room, out, now);  // a further roll
  }
}

void MatchReferee::turnEnd(Room& room, PeerId sender, const EventContent& content, Outbox& out, Clock::time_point now) {
  std::optional<int> seat;
  std::optional<std::uint64_t> hash;
  if (const auto* value = std::get_if<std::int32_t>(&content)) {
    seat = *value;
  } else if (const auto* text = std::get_if<std::string>(&content)) {
    const auto parts = fields(*text);
    seat = integer(parts[0]);
    if (parts.size() > 1) hash = readHash(parts[1]);
    if (parts.size() > 1 && !hash) seat.reset();
  }
  if (!seat) return refuse(room, sender, kNextPlayerTurn, Refusal::Malformed, out);
  const int own = seatOf(sender);
  if (own < 0 || *seat != own) return refuse(room, sender, kNextPlayerTurn, own < 0 ? Refusal::NotYourTurn : Refusal::ForgedSender, out);
  if (finishedTurnEndsDue_ & (1u << own)) {
    // The hand-over a finished seat's device sends: its turn has passed already.
    finishedTurnEndsDue_ &= ~(1u << own);
    return relayFrom(room, sender, kNextPlayerTurn, std::int32_t{own}, out);
  }
  if (machine_->over()) return refuse(room, sender, kNextPlayerTurn, Refusal::NotStarted, out);
  if (own != machine_->turn()) return refuse(room, sender, kNextPlayerTurn, Refusal::NotYourTurn, out);
  if (serverPlays_) return refuseUncounted(room, sender, kNextPlayerTurn, Refusal::ServerPlays, out);
  if (hash && *hash != positionHash(machine_->state())) {
    // The device drifted: it adopts the referee's position (nobody is shown an error).
    note("referee_resync", {{"player", room.nameOf(sender)}, {"device_hash", hashText(*hash)},
                            {"referee_hash", hashText(positionHash(machine_->state()))},
                            {"referee_state", stateText(machine_->state())}});
    out.push_back(rooms::Delivery{{sender}, rooms::EventRaised{kStateSync, stateText(machine_->state()), kRefereeActor}});
  }
  // Relayed in the shape every device reads: the integer player index.
  relayFrom(room, sender, kNextPlayerTurn, std::int32_t{own}, out);
  // A turn end before it was due is the player giving up the rest of his turn.
  const bool due = machine_->awaiting() == rules::Awaiting::TurnEnd || machine_->state().bonusTurn;
  pass(room, own, due ? rules::PassReason::TurnOver : rules::PassReason::RingRanOut, out, now, /*announce=*/false);
}

void MatchReferee::pass(Room& room, int seat, rules::PassReason reason, Outbox& out, Clock::time_point now, bool announce) {
  auto answer = machine_->pass(seat, reason);
  if (!answer.ok() && reason == rules::PassReason::TurnOver) {
    reason = rules::PassReason::RingRanOut;
    answer = machine_->pass(seat, reason);
  }
  if (!answer.ok()) {
    note("referee_pass_refused", {{"seat", std::to_string(seat)}, {"why", std::string(answer.why())}});
    return;
  }
  logStep(replay::StepKind::Pass, seat, static_cast<int>(reason), now);
  if (announce) {
    note("referee_turn_passed", {{"seat", std::to_string(seat)}, {"why", "the server played it"}});
    sendAll(room, kNextPlayerTurn, std::int32_t{seat}, out);
  }
  if (machine_->over()) return endMatch(room, out);
  awaitStep(room, out, now);
}

void MatchReferee::endMatch(Room& room, Outbox& out) {
  deadline_.reset();
  record_.seed = fairdice::toHex(seed_.data(), seed_.size());
  sendAll(room, kDiceSeed, record_.seed + ";" + joined(record_.clientSeeds, ','), out);
  std::string order;
  for (int seat : machine_->finishedOrder()) order += (order.empty() ? "" : ",") + seats_[static_cast<std::size_t>(seat)].name;
  note("referee_match_ended", {{"match", record_.matchId}, {"order", order}, {"draws", std::to_string(draws_.size())},
                               {"seed", record_.seed}});
  if (!recorder_) return;
  // A copy: spectators are still shown the last steps (progress()).
  replay::MatchReplay finished = replay_;
  finished.room = record_.room;
  finished.matchId = record_.matchId;
  finished.commitment = record_.commitment;
  finished.seed = record_.seed;
  finished.clientSeeds = record_.clientSeeds;
  finished.order = machine_->finishedOrder();
  replay::settlePlaces(finished, 0, 0);
  recorder_(std::move(finished));
}

void MatchReferee::logStep(replay::StepKind kind, int seat, int value, Clock::time_point now) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - startedAt_).count();
  const auto at = static_cast<std::uint32_t>(std::clamp<std::int64_t>(ms, 0, UINT32_MAX) / replay::kStepTimeUnitMs * replay::kStepTimeUnitMs);
  replay_.steps.push_back(replay::Step{kind, static_cast<std::uint8_t>(seat), static_cast<std::uint8_t>(value), at});
}

void MatchReferee::onLeft(Room& room, PeerId peer, Outbox& out, Clock::time_point now) {
  const int seat = seatOf(peer);
  if (seat < 0) return;
  seats_[static_cast<std::size_t>(seat)].peer = 0;
  seats_[static_cast<std::size_t>(seat)].left = true;
  seats_[static_cast<std::size_t>(seat)].dropped = false;
  refusals_.erase(peer);
  if (!running() || !machine_->state().seats[static_cast<std::size_t>(seat)].playing) return;
  // A leaver's pawns go back to its yard and its seat stops playing; a leaver has no place.
  pass(room, seat, rules::PassReason::Left, out, now, /*announce=*/false);
}


void MatchReferee::sendAll(Room& room, int code, EventContent content, Outbox& out) {
  out.push_back(rooms::Delivery{room.allPeers(), rooms::EventRaised{code, std::move(content), kRefereeActor}});
}

void MatchReferee::relayFrom(Room& room, PeerId sender, int code, EventContent content, Outbox& out) {
  std::vector<PeerId> recipients = room.allPeers();
  std::erase(recipients, sender);
  if (recipients.empty()) return;
  out.push_back(rooms::Delivery{std::move(recipients), rooms::EventRaised{code, std::move(content), room.actorOf(sender)}});
}

fairdice::MatchRecord MatchReferee::record() const {
  fairdice::MatchRecord record = record_;
  record.draws.reserve(draws_.size());
  for (std::size_t i = 0; i < draws_.size(); ++i) {
    const std::uint8_t packed = draws_[i];
    record.draws.push_back(fairdice::RecordedDraw{i + 1, packed & 8 ? fairdice::kBonusFaces : fairdice::kRollFaces,
                                                  packed & 7, packed >> 4});
  }
  return record;
}

std::size_t MatchReferee::heldBytes() const {
  std::size_t bytes = seats_.capacity() * sizeof(Seat) + draws_.capacity() +
                      replay_.steps.capacity() * sizeof(replay::Step) + replay_.seats.capacity() * sizeof(replay::ReplaySeat) +
                      record_.clientSeeds.capacity() * (sizeof(std::string) + fairdice::kClientSeedDigits + 1) +
                      refusals_.size() * 48 + chat_.capacity() * sizeof(ChatLine) +
                      closedForRefusals_.capacity() * sizeof(PeerId);
  for (const auto& line : chat_) {
    bytes += line.sender.capacity() > 15 ? line.sender.capacity() + 1 : 0;
    if (const auto* text = std::get_if<std::string>(&line.content)) bytes += text->capacity() > 15 ? text->capacity() + 1 : 0;
  }
  for (const auto& seat : seats_) bytes += seat.name.capacity() > 15 ? seat.name.capacity() + 1 : 0;
  for (const std::string* text : {&record_.room, &record_.matchId, &record_.commitment, &record_.seed})
    bytes += text->capacity() > 15 ? text->capacity() + 1 : 0;
  // The stream's four SHA-256 states in libcrypto (a context and its state, about 160 bytes each).
  if (stream_) bytes += 4 * 160;
  return bytes;
}

}  // namespace quorvana::server::referee
