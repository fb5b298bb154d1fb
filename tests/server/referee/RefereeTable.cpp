#include "RefereeTable.h"

#include <algorithm>
#include <random>

#include "fairdice/DiceStream.h"
#include "server/referee/RefereeCodes.h"
#include "rules/PositionText.h"

namespace quorvana::server::referee::test {
namespace {

std::vector<int> numbersOf(const rooms::EventContent& content) {
  std::vector<int> out;
  if (const auto* value = std::get_if<std::int32_t>(&content)) return {*value};
  const auto* text = std::get_if<std::string>(&content);
  if (!text) return out;
  std::size_t start = 0;
  while (start <= text->size()) {
    const std::size_t end = std::min(text->find(';', start), text->size());
    try {
      out.push_back(std::stoi(text->substr(start, end - start)));
    } catch (...) {
      out.push_back(-99);
    }
    start = end + 1;
  }
  return out;
}

std::string textOf(const rooms::EventContent& content) {
  const auto* text = std::get_if<std::string>(&content);
  return text ? *text : std::string();
}

rooms::RoomOptions roomOptions(int seats, const std::string& variant) {
  rooms::RoomOptions options;
  options.maxPlayers = seats;
  options.customProperties["m"] = variant + (seats == 2 ? "TwoPlayer" : "FourPlayer") + "500";
  options.customProperties["fp"] = std::int32_t{0};
  return options;
}

// The match's seed drawn from the network's seed, so a table replays the same dice each run.
RefereeSettings replayedSeeds(std::uint32_t netSeed) {
  RefereeSettings settings;
  settings.seedSource = [random = std::mt19937(netSeed * 2654435761u)]() mutable {
    fairdice::Seed seed;
    for (auto& byte : seed) byte = static_cast<std::uint8_t>(random());
    return seed;
  };
  return settings;
}

}  // namespace

// A device's client seed from the table's own random source, so a table replays its matches.
std::string RefereeTable::clientSeed() {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string seed;
  for (int i = 0; i < 32; ++i) seed += kHex[random_() % 16];
  return seed;
}

RefereeTable::RefereeTable(int humans, int bots, const std::string& variant, std::uint32_t netSeed)
    : room_("a1b2c3d4e5f60718", roomOptions(humans + bots, variant), limits_),
      referee_(replayedSeeds(netSeed), [this](const std::string& event, const auto& fields) {
        std::string line = event;
        for (const auto& [key, value] : fields) line += " " + key + "=" + value;
        log_.push_back(line);
      }),
      random_(netSeed),
      variant_(variant) {
  rooms::Outbox out;
  for (int i = 0; i < humans; ++i) {
    Device d;
    d.name = std::string(1, static_cast<char>('A' + i)) + "0F0F0F0F0F0F0F0";
    d.peer = static_cast<rooms::PeerId>(i + 1);
    room_.join(d.peer, d.name, out, i == 0);
    devices_.push_back(std::move(d));
    seatNames_.push_back(devices_.back().name);
  }
  for (int k = humans - 1; k < humans - 1 + bots; ++k) seatNames_.push_back("_BOT" + std::to_string(k));
  deliver(out);
}

Clock::time_point RefereeTable::clock() const {
  return epoch_ + std::chrono::microseconds(static_cast<long long>(now_ * 1000));
}

double RefereeTable::delay() {
  // Mostly a quick network, sometimes a slow message.
  std::uniform_real_distribution<double> quick(5, 250);
  return random_() % 20 == 0 ? 1500 + quick(random_) : quick(random_);
}

void RefereeTable::deliver(rooms::Outbox& out) {
  for (auto& delivery : out) {
    for (rooms::PeerId peer : delivery.recipients) {
      const int to = static_cast<int>(peer) - 1;
      double due = std::max(lastDue_[to], now_ + delay());
      if (auto held = heldUntil_.find(to); held != heldUntil_.end() && held->second > due) due = held->second;
      lastDue_[to] = due;
      queue_.push_back(Message{due, order_++, to, -1, delivery.notice, 0, {}});
    }
  }
  out.clear();
}

void RefereeTable::toServer(int from, int code, rooms::EventContent content, double afterMs) {
  const int link = 100 + from;
  const double due = std::max(lastDue_[link], now_ + afterMs + delay());
  lastDue_[link] = due;
  queue_.push_back(Message{due, order_++, -1, from, rooms::LeftRoom{}, code, std::move(content)});
}

void RefereeTable::send(int device, int code, rooms::EventContent content) { toServer(device, code, std::move(content)); }

void RefereeTable::hold(int device, double ms) { heldUntil_[device] = now_ + ms; }

void RefereeTable::start(const std::vector<int>& badSeed) {
  std::string list;
  for (const auto& name : seatNames_) list += (list.empty() ? "" : ";") + name;
  toServer(0, kStartGame, list);
  sortedNames_ = seatNames_;
  std::stable_sort(sortedNames_.begin(), sortedNames_.end(), [](const std::string& a, const std::string& b) { return a.compare(b) < 0; });
  const std::vector<std::string>& sorted = sortedNames_;
  rules::MatchSetup setup;
  setup.variant = variant_ == "Master" ? rules::Variant::Master
                  : variant_ == "Quick" ? rules::Variant::Quick
                  : variant_ == "Arrow" ? rules::Variant::Arrow
                                        : rules::Variant::Classic;
  setup.seats = static_cast<int>(sorted.size());
  setup.corners = rules::gameCorners(setup.seats);  // as the game's devices show them
  for (std::size_t s = 0; s < sorted.size(); ++s) setup.computer[s] = sorted[s].rfind("_BOT", 0) == 0;
  for (int i = 0; i < devices(); ++i) {
    Device& d = device(i);
    d.match = rules::MatchMachine(setup);
    d.bot.assign(setup.computer.begin(), setup.computer.begin() + setup.seats);
    for (std::size_t s = 0; s < sorted.size(); ++s)
      if (sorted[s] == d.name) d.seat = static_cast<int>(s);
    const bool bad = std::find(badSeed.begin(), badSeed.end(), i) != badSeed.end();
    // Sent at match set-up, once the start reached the device.
    toServer(i, kReadyToPlay, bad ? rooms::EventContent{std::string("not a seed")} : rooms::EventContent{clientSeed()},
             kStartReachedMs);
  }
  // The first player (room property fp = 0) begins after the devices' readiness wait.
  for (int i = 0; i < devices(); ++i) turnBegins(device(i), kReadinessWaitMs);
}

void RefereeTable::runUntil(const std::function<bool()>& until, double limitMs) {
  while (!until() && now_ < limitMs) {
    auto next = std::min_element(queue_.begin(), queue_.end(), [](const Message& a, const Message& b) {
      return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    const auto deadline = referee_.deadline();
    const double clockDue = deadline ? std::chrono::duration<double, std::milli>(*deadline - epoch_).count() : 1e300;
    if (next == queue_.end() && !deadline) return;
    if (next == queue_.end() || clockDue < next->due) {
      now_ = std::max(now_, clockDue + 0.001);  // past the deadline on the clock's microseconds
      rooms::Outbox out;
      referee_.onClock(room_, out, clock());
      deliver(out);
      continue;
    }
    Message message = std::move(*next);
    queue_.erase(next);
    now_ = std::max(now_, message.due);
    if (message.to < 0) {
      atServer(message);
    } else {
      atDevice(message.to, message.notice);
    }
  }
}

void RefereeTable::run(double limitMs) {
  runUntil([this] {
    for (const Device& d : devices_)
      if (!d.over || d.verdict.empty()) return false;
    return true;
  }, limitMs);
}

void RefereeTable::atServer(const Message& message) {
  const rooms::PeerId peer = device(message.from).peer;
  if (!room_.isMember(peer)) return;
  trace_.push_back(ServerEvent{peer, message.code, message.content});
  rooms::Outbox out;
  if (referee_.onEvent(room_, peer, message.code, message.content, out, clock()) == MatchReferee::Fate::Relay) {
    room_.raiseEvent(peer, message.code, message.content, out);
  }
  for (rooms::PeerId closed : referee_.takeDevicesToClose()) {
    referee_.onLeft(room_, closed, out, clock());
    room_.leave(closed, out);
    log_.push_back("closed " + device(static_cast<int>(closed) - 1).name);
  }
  deliver(out);
}

void RefereeTable::atDevice(int index, const rooms::RoomNotice& notice) {
  Device& d = device(index);
  if (const auto* changed = std::get_if<rooms::PropertiesChanged>(&notice)) {
    std::string commitment, matchId;
    for (const auto& [key, value] : changed->properties) {
      if (key == kCommitmentKey) commitment = textOf(value);
      if (key == kMatchIdKey) matchId = textOf(value);
    }
    if (!commitment.empty()) d.dice.matchStarted(room_.name(), matchId, commitment);
    return;
  }
  if (const auto* left = std::get_if<rooms::PlayerLeft>(&notice)) return playerLeft(d, left->player.name);
  const auto* event = std::get_if<rooms::EventRaised>(&notice);
  if (!event) return;
  d.seen.push_back(Received{event->code, event->content, event->senderActorNumber});
  onEvent(d, event->code, event->content, event->senderActorNumber);
}

void RefereeTable::onEvent(Device& d, int code, const rooms::EventContent& content, int sender) {
  const std::vector<int> f = numbersOf(content);
  switch (code) {
    case kDiceRoll:
    case kArrowBonus: {
      if (sender != kRefereeActor || f.size() < 3) return;  // only the referee's dice count
      d.dice.draw(code == kArrowBonus ? fairdice::kBonusFaces : fairdice::kRollFaces, textOf(content));
      if (!d.match.roll(f[1], f[0]).ok()) return;  // a copy gone wrong: the referee will resync it
      afterRoll(d, f[1], f[0]);
      return;
    }
    case kPawnMove:
      if (f.size() >= 3 && d.match.move(f[1], f[0]).ok()) afterMove(d, f[1]);
      return;
    case kNextPlayerTurn:
      if (!f.empty()) passTurn(d, f[0]);
      return;
    case kStateSync: {
      rules::BoardState adopted = d.match.state();
      if (rules::adoptStateText(textOf(content), adopted)) {
        d.match = rules::MatchMachine(adopted);
        ++d.resyncs;
      }
      return;
    }
    case kRefused: {
      const std::string text = textOf(content);
      const auto first = text.find(';');
      d.refusals.push_back(text.substr(first + 1, text.find(';', first + 1) - first - 1));
      return;
    }
    case kDiceSeed:
      if (d.dice.reveal(textOf(content))) d.verdict = fairdice::verdictText(*d.dice.verdict());
      return;
    default: return;
  }
}

void RefereeTable::afterRoll(Device& d, int seat, int value) {
  const bool bot = d.bot[static_cast<std::size_t>(seat)];
  if (!bot && seat != d.seat) return;  // another device's move follows as its PawnMove
  if (d.match.awaiting() != rules::Awaiting::Move) {
    if (bot) d.match.pass(seat, rules::PassReason::TurnOver), turnBegins(d);
    else endMyTurn(d);
    return;
  }
  if (seat == d.seat && d.onOwnRoll) d.onOwnRoll(d, value, d.match.legalMoves());
  const int pawn = d.match.computerMove();
  if (!bot) toServer(static_cast<int>(d.peer) - 1, kPawnMove, std::to_string(pawn) + ";" + std::to_string(seat) + ";" + std::to_string(value));
  if (d.match.move(seat, pawn).ok()) afterMove(d, seat);
}

void RefereeTable::afterMove(Device& d, int seat) {
  if (d.match.over()) {
    d.over = true;
    return;
  }
  const bool bot = d.bot[static_cast<std::size_t>(seat)];
  if (d.match.turn() != seat) {
    // The move finished the seat and its turn passed: its device still hands the turn over.
    if (seat == d.seat) toServer(static_cast<int>(d.peer) - 1, kNextPlayerTurn, std::int32_t{seat});
    return turnBegins(d);
  }
  switch (d.match.awaiting()) {
    case rules::Awaiting::Roll:
      if (seat == d.seat || (bot && isMaster(d))) toServer(static_cast<int>(d.peer) - 1, kRollRequest, std::int32_t{seat});
      return;
    case rules::Awaiting::TurnEnd:
      if (bot) {
        d.match.pass(seat, rules::PassReason::TurnOver);
        return turnBegins(d);
      }
      if (seat == d.seat) endMyTurn(d);
      return;
    default: return;  // the referee draws the Arrow bonus
  }
}

void RefereeTable::endMyTurn(Device& d) {
  toServer(static_cast<int>(d.peer) - 1, kNextPlayerTurn, std::to_string(d.seat) + ";" + rules::hashText(rules::positionHash(d.board())));
  passTurn(d, d.seat);
}

void RefereeTable::passTurn(Device& d, int from) {
  if (d.match.over() || d.match.turn() != from) return;
  if (!d.match.pass(from, rules::PassReason::TurnOver).ok()) d.match.pass(from, rules::PassReason::RingRanOut);
  d.over = d.match.over();
  turnBegins(d);
}

void RefereeTable::turnBegins(Device& d, double afterMs) {
  if (d.match.over() || d.match.awaiting() != rules::Awaiting::Roll) return;
  const int seat = d.match.turn();
  const bool mine = seat == d.seat && !d.silent;
  if (mine || (d.bot[static_cast<std::size_t>(seat)] && isMaster(d)))
    toServer(static_cast<int>(d.peer) - 1, kRollRequest, std::int32_t{seat}, afterMs);
}

// As the match does when a player leaves: his pawns go home, his seat stops playing and, on
// turn, the turn moves on.
void RefereeTable::playerLeft(Device& d, const std::string& name) {
  const auto it = std::find(sortedNames_.begin(), sortedNames_.end(), name);
  if (it == sortedNames_.end() || d.match.over()) return;
  const int seat = static_cast<int>(it - sortedNames_.begin());
  const bool onTurn = d.match.turn() == seat;
  if (!d.match.pass(seat, rules::PassReason::Left).ok()) return;
  d.over = d.match.over();
  if (onTurn) turnBegins(d);
}

bool RefereeTable::isMaster(const Device& d) const { return room_.actorOf(d.peer) == room_.masterActorNumber(); }

}  // namespace quorvana::server::referee::test
