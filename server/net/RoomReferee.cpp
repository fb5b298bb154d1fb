#include "server/net/RoomReferee.h"

#include <boost/asio/steady_timer.hpp>

#include "server/net/Log.h"
#include "server/referee/MatchReferee.h"
#include "server/referee/RefereeCodes.h"

namespace quorvana::server::net {

using namespace quorvana::server::rooms;
namespace referee = quorvana::server::referee;

struct RoomReferee {
  explicit RoomReferee(EventLoop& loop)
      : match(referee::RefereeSettings{},
              [](const std::string& event, const std::vector<std::pair<std::string, std::string>>& fields) {
                std::vector<LogField> line;
                line.reserve(fields.size());
                for (const auto& [key, value] : fields) line.push_back(LogField{key, value});
                logLine(LogLevel::Info, event, line);
              }),
        clock(loop.io()) {}

  referee::MatchReferee match;
  boost::asio::steady_timer clock;
  std::optional<referee::Clock::time_point> armedFor;
};

void RoomRefereeDeleter::operator()(RoomReferee* referee) const { delete referee; }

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
    case referee::kReadyToPlay: return true;
    default: return false;
  }
}

bool refereeEvent(const std::shared_ptr<RoomHost>& host, PeerId peer, int code, const EventContent& content, Outbox& out) {
  if (!host->refereed || !refereesCode(code)) return false;
  if (!host->referee) host->referee.reset(new RoomReferee(host->loop));
  return host->referee->match.onEvent(host->room, peer, code, content, out, referee::Clock::now()) ==
         referee::MatchReferee::Fate::Handled;
}

void refereeLeave(const std::shared_ptr<RoomHost>& host, PeerId peer, Outbox& out) {
  if (host->referee) host->referee->match.onLeft(host->room, peer, out, referee::Clock::now());
}

void afterReferee(const std::shared_ptr<RoomHost>& host, Metrics& metrics) {
  RoomReferee* referee = host->referee.get();
  if (!referee) return;
  (void)metrics;
  for (PeerId peer : referee->match.takeDevicesToClose()) {
    if (auto connection = host->member(peer)) {
      logLine(LogLevel::Warn, "referee_closed_device", {{"room", host->room.name()}, {"conn", std::to_string(peer)}});
      connection->close(CloseCode::PolicyViolation, "too many refused events");
    }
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
