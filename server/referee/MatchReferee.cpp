#include "server/referee/MatchReferee.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <set>
#include <utility>

#include "board/BoardRules.h"
#include "fairdice/HexBytes.h"
#include "server/referee/RefereeCodes.h"
#include "server/referee/StateText.h"
#include "server/referee/StuckLocks.h"

namespace quorvana::server::referee {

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
      refuse(room, sender, code, Refusal::RefereeOnly, out);
      return Fate::Handled;
    case kPawnMove:
      if (!running()) refuse(room, sender, code, Refusal::NotStarted, out);
      else pawnMove(room, sender, content, out, now);
      return Fate::Handled;
    case kNextPlayerTurn:
      if (!running()) refuse(room, sender, code, Refusal::NotStarted, out);
      else turnEnd(room, sender, content, out, now);
      return Fate::Handled;
    default: return Fate::Relay;
  }
}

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
  // The devices' turn order: ids compared byte by byte (TurnOrder.h).
  std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return a.compare(b) < 0; });
  seats_.clear();
  for (const auto& name : names) {
    Seat seat{name, name.rfind(kBotPrefix, 0) == 0, 0, {}};
    for (PeerId peer : room.allPeers())
      if (!seat.bot && room.nameOf(peer) == name) seat.peer = peer;
    seats_.push_back(std::move(seat));
  }
  const int count = static_cast<int>(seats_.size());
  board_ = rules::BoardState::start(variantOf(room.property("m")), count);
  for (int s = 0; s < count; ++s) board_.seats[static_cast<std::size_t>(s)].bot = seats_[static_cast<std::size_t>(s)].bot;
  const int first = room.intProperty("fp", 0);
  board_.turn = first >= 0 && first < count ? first : 0;
  finished_.clear();
  refusals_.clear();
  stream_.reset();
  bonusPending_ = false;
  ++matches_;
  seed_ = fairdice::drawSeed();
  record_ = fairdice::MatchRecord{};
  draws_.clear();
  record_.room = room.name();
  record_.matchId = std::to_string(matches_);
  const fairdice::Digest digest = fairdice::commitment(seed_, record_.room, record_.matchId);
  record_.commitment = fairdice::toHex(digest.data(), digest.size());
  room.setServiceProperties({{kCommitmentKey, record_.commitment}, {kMatchIdKey, record_.matchId}}, out);
  note("referee_match_started", {{"match", record_.matchId}, {"seats", joined(names, ',')},
                                 {"commitment", record_.commitment}, {"by", std::to_string(room.actorOf(sender))}});
  await(Phase::Roll, now);
}

void MatchReferee::refuse(Room& room, PeerId sender, int code, Refusal refusal, Outbox& out) {
  const std::string text = std::to_string(code) + ";" + refusalCode(refusal) + ";" + refusalReason(refusal);
  out.push_back(rooms::Delivery{{sender}, rooms::EventRaised{kRefused, text, kRefereeActor}});
  const int count = ++refusals_[sender];
  note("referee_refused", {{"player", room.nameOf(sender)}, {"code", std::to_string(code)},
                           {"refusal", refusalCode(refusal)}, {"count", std::to_string(count)}});
  if (count == settings_.refusalsBeforeClose) toClose_.push_back(sender);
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
  if (asked[0] != board_.turn) return refuse(room, sender, kRollRequest, Refusal::NotYourTurn, out);
  if (phase_ != Phase::Roll) return refuse(room, sender, kRollRequest, Refusal::RollNotAwaited, out);
  const int value = draw(room, kDiceRoll, fairdice::kRollFaces, out);
  afterDraw(room, value, /*bonus=*/false, out, now);
}

int MatchReferee::draw(Room& room, int code, int faces, Outbox& out) {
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
  const std::uint64_t n = stream_->drawn() + 1;
  int value = stream_->next(faces);
  if (drawHook_) value = drawHook_(n, faces, value);
  draws_.push_back(static_cast<std::uint8_t>(value | (faces == fairdice::kBonusFaces ? 8 : 0) | (board_.turn << 4)));
  std::string text = std::to_string(n);
  text.insert(0, {static_cast<char>('0' + value), ';', static_cast<char>('0' + board_.turn), ';'});
  sendAll(room, code, std::move(text), out);
  return value;
}

void MatchReferee::afterDraw(Room& room, int value, bool bonus, Outbox& out, Clock::time_point now) {
  rolled_ = value;
  bonusPending_ = bonus;
  const int seat = board_.turn;
  const bool thirdSix = !bonus && rules::afterRoll(board_, value).kind == rules::RollStep::Kind::ThirdSix;
  movable_.clear();
  for (int k = 0; k < rules::kPawns && !thirdSix; ++k)
    if (rules::canMove(board_, rules::PawnId{seat, k}, value)) movable_.push_back(k);
  if (movable_.empty()) {
    if (board_.seats[static_cast<std::size_t>(seat)].bot) return passTurn(room, out, now, /*announce=*/false);
    return await(Phase::TurnEnd, now);
  }
  if (board_.seats[static_cast<std::size_t>(seat)].bot) {
    // Every device makes the computer's choice alike; the referee makes it too.
    return move(room, rules::chooseMove(board_, seat, movable_, value), value, out, now);
  }
  await(bonus ? Phase::BonusMove : Phase::Move, now);
}

void MatchReferee::pawnMove(Room& room, PeerId sender, const EventContent& content, Outbox& out, Clock::time_point now) {
  std::array<int, 3> parts{};
  if (!numbers(content, 3, parts)) return refuse(room, sender, kPawnMove, Refusal::Malformed, out);
  const int pawn = parts[0], seat = parts[1], value = parts[2];
  const int own = seatOf(sender);
  if (own < 0) return refuse(room, sender, kPawnMove, Refusal::NotYourTurn, out);
  if (seat != own) return refuse(room, sender, kPawnMove, Refusal::ForgedSender, out);
  if (seat != board_.turn) return refuse(room, sender, kPawnMove, Refusal::NotYourTurn, out);
  if (phase_ != Phase::Move && phase_ != Phase::BonusMove) return refuse(room, sender, kPawnMove, Refusal::MoveNotAwaited, out);
  if (value != rolled_) return refuse(room, sender, kPawnMove, Refusal::WrongValue, out);
  if (std::find(movable_.begin(), movable_.end(), pawn) == movable_.end()) {
    return refuse(room, sender, kPawnMove, Refusal::PawnMayNotMove, out);
  }
  relayFrom(room, sender, kPawnMove, content, out);
  move(room, pawn, value, out, now);
}

void MatchReferee::move(Room& room, int pawn, int value, Outbox& out, Clock::time_point now) {
  const int seat = board_.turn;
  const bool bonus = bonusPending_;
  const rules::MoveOutcome outcome = rules::applyMove(board_, rules::PawnId{seat, pawn}, value);
  bonusPending_ = false;
  if (outcome.seatFinished) {
    seatDone(seat);
    if (phase_ == Phase::Over) return endMatch(room, out);
  }
  const bool bot = board_.seats[static_cast<std::size_t>(seat)].bot;
  if (!outcome.seatFinished && !bonus && outcome.extraRoll) return await(Phase::Roll, now);
  if (!outcome.seatFinished && !bonus && outcome.arrowBonus) {
    const int extra = draw(room, kArrowBonus, fairdice::kBonusFaces, out);
    return afterDraw(room, extra, /*bonus=*/true, out, now);
  }
  if (bot) return passTurn(room, out, now, /*announce=*/false);
  await(Phase::TurnEnd, now);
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
  if (own != board_.turn) return refuse(room, sender, kNextPlayerTurn, Refusal::NotYourTurn, out);
  if (hash && *hash != stateHash(board_)) {
    // The device drifted: it adopts the referee's position (nobody is shown an error).
    note("referee_resync", {{"player", room.nameOf(sender)}, {"device_hash", hashText(*hash)},
                            {"referee_hash", hashText(stateHash(board_))}, {"referee_state", stateText(board_)}});
    out.push_back(rooms::Delivery{{sender}, rooms::EventRaised{kStateSync, stateText(board_), kRefereeActor}});
  }
  // Relayed in the shape every device reads: the integer player index.
  relayFrom(room, sender, kNextPlayerTurn, std::int32_t{own}, out);
  passTurn(room, out, now, /*announce=*/false);
}

void MatchReferee::passTurn(Room& room, Outbox& out, Clock::time_point now, bool announce) {
  const int from = board_.turn;
  if (announce) {
    note("referee_turn_passed", {{"seat", std::to_string(from)}, {"why", "the turn clock ran out"}});
    sendAll(room, kNextPlayerTurn, std::int32_t{from}, out);
  }
  board_.sixesInRow = 0;
  board_.extraRoll = false;
  const int count = board_.seatCount;
  for (int step = 1; step <= count; ++step) {
    const int next = (from + step) % count;
    if (board_.seats[static_cast<std::size_t>(next)].playing) {
      board_.turn = next;
      break;
    }
  }
  if (openHomeLocksIfStuck(board_)) note("referee_home_locks_opened", {{"why", "no playing seat can move"}});
  await(Phase::Roll, now);
}

void MatchReferee::await(Phase phase, Clock::time_point now) {
  phase_ = phase;
  deadline_ = now + settings_.ring + settings_.grace;
}

void MatchReferee::seatDone(int seat) {
  board_.seats[static_cast<std::size_t>(seat)].playing = false;
  finished_.push_back(seat);
  overWhenDecided();
}

bool MatchReferee::overWhenDecided() {
  int playing = 0, last = -1;
  for (int s = 0; s < board_.seatCount; ++s)
    if (board_.seats[static_cast<std::size_t>(s)].playing) {
      ++playing;
      last = s;
    }
  if (playing > 1) return false;
  if (last >= 0) finished_.push_back(last);  // the last one playing comes last
  phase_ = Phase::Over;
  deadline_.reset();
  return true;
}

void MatchReferee::endMatch(Room& room, Outbox& out) {
  record_.seed = fairdice::toHex(seed_.data(), seed_.size());
  sendAll(room, kDiceSeed, record_.seed + ";" + joined(record_.clientSeeds, ','), out);
  std::string order;
  for (int seat : finished_) order += (order.empty() ? "" : ",") + seats_[static_cast<std::size_t>(seat)].name;
  note("referee_match_ended", {{"match", record_.matchId}, {"order", order}, {"draws", std::to_string(draws_.size())},
                               {"seed", record_.seed}});
}

void MatchReferee::onLeft(Room& room, PeerId peer, Outbox& out, Clock::time_point now) {
  const int seat = seatOf(peer);
  if (seat < 0) return;
  seats_[static_cast<std::size_t>(seat)].peer = 0;
  refusals_.erase(peer);
  if (!running() || !board_.seats[static_cast<std::size_t>(seat)].playing) return;
  // A leaver's pawns go back to its yard and its seat stops playing; a leaver finishes last.
  for (int k = 0; k < rules::kPawns; ++k) rules::sendToYard(board_, rules::PawnId{seat, k});
  board_.seats[static_cast<std::size_t>(seat)].playing = false;
  if (overWhenDecided()) return endMatch(room, out);
  if (seat == board_.turn) passTurn(room, out, now, /*announce=*/false);
}

void MatchReferee::onClock(Room& room, Outbox& out, Clock::time_point now) {
  if (!running() || !deadline_ || now < *deadline_) return;
  passTurn(room, out, now, /*announce=*/true);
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
  std::size_t bytes = seats_.capacity() * sizeof(Seat) + movable_.capacity() * sizeof(int) +
                      finished_.capacity() * sizeof(int) + draws_.capacity() +
                      record_.clientSeeds.capacity() * (sizeof(std::string) + fairdice::kClientSeedDigits + 1) +
                      refusals_.size() * 48;
  for (const auto& cell : board_.cells) bytes += cell.capacity() * sizeof(rules::PawnId);
  for (const auto& seat : seats_) bytes += seat.name.capacity() > 15 ? seat.name.capacity() + 1 : 0;
  for (const std::string* text : {&record_.room, &record_.matchId, &record_.commitment, &record_.seed})
    bytes += text->capacity() > 15 ? text->capacity() + 1 : 0;
  // The stream's four SHA-256 states in libcrypto (a context and its state, about 160 bytes each).
  if (stream_) bytes += 4 * 160;
  return bytes;
}

}  // namespace quorvana::server::referee
