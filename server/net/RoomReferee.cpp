#include "server/net/RoomReferee.h"

#include <boost/asio/steady_timer.hpp>

#include "server/net/Log.h"
#include "server/net/MatchBooking.h"
#include "server/net/MatchRecording.h"
#include "server/net/RoomRematch.h"
#include "server/referee/MatchReferee.h"
#include "server/referee/RefereeCodes.h"

namespace quorvana::server::net {

using namespace quorvana::server::rooms;
namespace referee = quorvana::server::referee;

namespace {

referee::RefereeSettings settingsOf(const RoomHost& host) {
  referee::RefereeSettings settings;
  settings.ring = host.turnRing;
  settings.seatHold = host.seatHold;
  settings.autoStep = host.autoStep;
  return settings;
}

}  // namespace

struct RoomReferee {
  explicit RoomReferee(const RoomHost& host)
      : match(settingsOf(host),
              [](const std::string& event, const std::vector<std::pair<std::string, std::string>>& fields) {
                std::vector<LogField> line;
                line.reserve(fields.size());
                for (const auto& [key, value] : fields) line.push_back(LogField{key, value});
                logLine(LogLevel::Info, event, line);
              }),
        clock(host.loop.io()) {}

  referee::MatchReferee match;
  boost::asio::steady_timer clock;
  std::optional<referee::Clock::time_point> armedFor;
  // The match the books know of: its stakes were asked for, its end not yet.
  int bookedNumber = 0;
  bool bookedOpen = false;
  MatchStart booked;
  std::optional<replay::MatchReplay> ended;  // the record of the match that ended, kept once booked
  std::vector<std::string> listedHeld;  // the held seats the room's set lists
  RematchVotes rematch;  // the answers to a rematch of the last match
};

namespace {

// What the books decide for the match they close goes into its record, which is then kept;
// nothing to do when no record waits.
BookedThen keepRecordThen(RoomHost& host, RoomReferee& referee) {
  if (!referee.ended || !host.records) return {};
  BookedThen then = [desk = host.records, record = std::move(*referee.ended)](const BookedFigures& figures) {
    keepBooked(*desk, record, figures);
  };
  referee.ended.reset();
  return then;
}

// After every step of the referee: a match that began takes its stakes, one that ended pays
// its prizes. Each is posted to the booking desk once; the loop never waits for the books.
void bookSteps(const std::shared_ptr<RoomHost>& host, Metrics& metrics) {
  RoomReferee* referee = host->referee.get();
  if (!host->books || !referee) return;
  referee::MatchReferee& match = referee->match;
  if (referee->bookedOpen && (!match.running() || match.matchNumber() != referee->bookedNumber)) {
    referee->bookedOpen = false;
    // The leaves of a stopping server end no match: nobody won it.
    BookedThen then = keepRecordThen(*host, *referee);
    if (match.matchNumber() == referee->bookedNumber && !host->books->stopping())
      host->books->finished(host, host->room.name(), referee->booked, placesOrder(match), metrics, std::move(then));
    else
      host->books->abandoned(referee->booked, std::move(then));
  }
  // A match that ended without a booking open took no stake.
  if (BookedThen then = keepRecordThen(*host, *referee)) then(BookedFigures{});
  if (match.running() && match.matchNumber() != referee->bookedNumber) {
    const RoomStake stake = roomStake(host->room);
    MatchStart start;
    start.matchId = host->books->nextMatchId();
    start.stake = stake.stake;
    start.privateRoom = stake.privateRoom;
    for (const auto& name : match.seatNames())
      start.seats.push_back({referee::MatchReferee::computerSeat(name) ? std::string() : name});
    logLine(LogLevel::Info, "match_booked",
            {{"room", host->room.name()}, {"room_match", std::to_string(match.matchNumber())},
             {"match", start.matchId}, {"stake", std::to_string(start.stake)}});
    referee->bookedNumber = match.matchNumber();
    referee->bookedOpen = true;
    referee->booked = start;
    host->books->started(host, host->room.name(), std::move(start), metrics);
  }
}

}  // namespace

void RoomRefereeDeleter::operator()(RoomReferee* referee) const { delete referee; }

std::vector<std::string> placesOrder(const referee::MatchReferee& match) {
  std::vector<std::string> order;
  const auto names = match.seatNames();
  for (int seat : match.finishingOrder()) {
    const std::string& name = names[static_cast<std::size_t>(seat)];
    order.push_back(referee::MatchReferee::computerSeat(name) ? std::string() : name);
  }
  return order;
}

const referee::MatchReferee* refereeOf(const RoomHost& host) { return host.referee ? &host.referee->match : nullptr; }

bool refereesCode(int code) {
  switch (code) {
    case referee::kDiceRoll:
    case referee::kPawnMove:
    case referee::kRollRequest:
    case referee::kArrowBonus:
    case referee::kRefused:
    case referee::kStateSync:
    case referee::kDiceSeed:
    case referee::kBeginPrivateGame:
    case referee::kNextPlayerTurn:
    case referee::kStartGame:
    case referee::kReadyToPlay:
    case kStakeBooked:
    case kPrizeBooked:
    case kStakeRefused:
    case referee::kSeatState:
    case referee::kAutoTurn:
    case referee::kTakeBack:
    case referee::kResume:
    case referee::kChatMessage:  // kept for a player who comes back
    case referee::kChatEmoji:
    case kRematch:
    case kRematchStart: return true;
    default: return false;
  }
}

bool refereeEvent(const std::shared_ptr<RoomHost>& host, PeerId peer, int code, const EventContent& content, Outbox& out) {
  if (!host->refereed || !refereesCode(code)) return false;
  if (bookingCode(code)) {
    // Only the server books: a device's stake or prize figure reaches nobody.
    out.push_back(rooms::Delivery{{peer}, rooms::EventRaised{referee::kRefused,
                                                             std::to_string(code) + ";RefereeOnly;only the server books coins",
                                                             referee::kRefereeActor}});
    return true;
  }
  if (code == kRematchStart) {
    out.push_back(rooms::Delivery{{peer}, rooms::EventRaised{referee::kRefused, std::to_string(code) + ";RefereeOnly;only the server starts a rematch",
                                                             referee::kRefereeActor}});
    return true;
  }
  if (!host->referee) {
    host->referee.reset(new RoomReferee(*host));
    if (host->records)
      host->referee->match.setRecorder([host = host.get()](replay::MatchReplay record) {
        record.privateRoom = roomStake(host->room).privateRoom;
        // Kept once the books decided its stake and prizes (bookSteps).
        if (host->books) return void(host->referee->ended = std::move(record));
        keepBooked(*host->records, std::move(record), BookedFigures{});
      });
    if (host->drawHook) host->referee->match.setDrawHook(host->drawHook);
  }
  if (code == kRematch) {
    host->referee->rematch.answer(host->room, host->referee->match, peer, content, out);
    return true;
  }
  return host->referee->match.onEvent(host->room, peer, code, content, out, referee::Clock::now()) ==
         referee::MatchReferee::Fate::Handled;
}

void refereeLeave(const std::shared_ptr<RoomHost>& host, PeerId peer, Outbox& out) {
  if (!host->referee) return;
  host->referee->rematch.left(host->room, host->referee->match, peer, out);
  host->referee->match.onLeft(host->room, peer, out, referee::Clock::now());
}

bool refereeDrop(const std::shared_ptr<RoomHost>& host, PeerId peer, Outbox& out) {
  if (!host->referee) return false;
  if (host->books && host->books->stopping()) {
    refereeLeave(host, peer, out);
    return false;
  }
  return host->referee->match.onDropped(host->room, peer, out, referee::Clock::now());
}

bool refereeHoldsRoom(const RoomHost& host) { return host.referee && !host.referee->match.heldAccounts().empty(); }

std::pair<std::string, std::string> refereeRejoinRefusal(const RoomHost& host, const std::string& account) {
  using Refusal = referee::MatchReferee::RejoinRefusal;
  const Refusal refusal = host.referee ? host.referee->match.mayRejoin(account) : Refusal::NotYourSeat;
  switch (refusal) {
    case Refusal::None: return {};
    case Refusal::NotYourSeat: return {"NotYourSeat", "no seat of this match waits for this account"};
    case Refusal::MatchOver: return {"MatchOver", "the match has ended"};
    case Refusal::SeatLeft: return {"SeatLeft", "this account left the match"};
  }
  return {"NotYourSeat", ""};
}

void refereeRejoined(const std::shared_ptr<RoomHost>& host, PeerId peer, Outbox& out) {
  if (host->referee) host->referee->match.onRejoined(host->room, peer, out, referee::Clock::now());
}

void refereeRoomGone(RoomHost& host, Metrics& metrics) {
  RoomReferee* referee = host.referee.get();
  if (!host.books || !referee || !referee->bookedOpen) return;
  referee->bookedOpen = false;
  if (host.books->stopping()) {
    // The server closed the room, not its players: the match is lost and the stakes go back.
    logLine(LogLevel::Warn, "match_lost", {{"room", host.room.name()}, {"match", referee->booked.matchId}});
    return host.books->abandoned(referee->booked, keepRecordThen(host, *referee));
  }
  // Every player left: those who had finished keep their places, the leavers lose their
  // stakes (leaving while losing must not undo a match).
  host.books->finished({}, host.room.name(), referee->booked, placesOrder(referee->match), metrics,
                       keepRecordThen(host, *referee));
}

void afterReferee(const std::shared_ptr<RoomHost>& host, Metrics& metrics) {
  RoomReferee* referee = host->referee.get();
  if (!referee) return;
  bookSteps(host, metrics);
  for (PeerId peer : referee->match.takeDevicesToClose()) {
    if (auto connection = host->member(peer)) {
      logLine(LogLevel::Warn, "referee_closed_device", {{"room", host->room.name()}, {"conn", std::to_string(peer)}});
      connection->close(CloseCode::PolicyViolation, "too many refused events");
    }
  }
  if (auto held = referee->match.heldAccounts(); held != referee->listedHeld && host->hosts) {
    const bool released = held.empty();
    host->hosts->listHeldSeats(host->appVersion, host->room.name(), held);
    referee->listedHeld = std::move(held);
    // An empty room kept for a held seat goes once its match no longer holds one.
    if (released && host->room.empty()) return host->hosts->afterChange(*host);
  }
  // The clock's timer is set only when nothing is armed or the deadline came earlier: every
  // step of a match moves its deadline later, and setting a timer on each step would cost a
  // system call a step. A timer that fires early sets itself again for the later deadline.
  const auto deadline = referee->match.deadline();
  if (!deadline || (referee->armedFor && *referee->armedFor <= *deadline)) return;
  referee->armedFor = deadline;
  referee->clock.expires_at(*deadline);
  referee->clock.async_wait([weak = std::weak_ptr<RoomHost>(host), &metrics](boost::system::error_code ec) {
    auto room = weak.lock();
    if (ec || !room || room->gone || !room->referee) return;
    room->referee->armedFor.reset();
    Outbox out;
    room->referee->match.onClock(room->room, out, referee::Clock::now());
    room->deliver(out, metrics);
    afterReferee(room, metrics);
  });
}

}  // namespace quorvana::server::net
