/*
 * Connects the room service to the event loops and keeps the room lists of lobby members current.
 * A timer on the first loop sends each app version's collected changes, while every connection
 * gets a handler that passes its messages to a session. Shutdown goes in order: stop ends the
 * timer and tells the booking desk, the loops end, then afterLoopsStopped drains the desks and
 * releases the rooms.
 */
#include "server/net/RoomsGateway.h"

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include "server/backend/BackendApi.h"
#include "server/net/RoomsService.h"
#include "server/net/RoomsSession.h"
#include "server/net/RoomsWire.h"

namespace quorvana::server::net {

namespace asio = boost::asio;
using namespace quorvana::server::rooms;

void RoomsService::joinLobby(const std::string& version, PeerId peer, const std::shared_ptr<Connection>& connection) {
  std::lock_guard lock(lobbyMutex_);
  lobbyMembers_[version][peer] = connection;
  connection->send(makeFrame(writeNotice(RoomList{lobby().list(version)})));
}

void RoomsService::leaveLobby(const std::string& version, PeerId peer) {
  std::lock_guard lock(lobbyMutex_);
  auto it = lobbyMembers_.find(version);
  if (it == lobbyMembers_.end()) return;
  it->second.erase(peer);
  // A version's entry goes with its last member, so versions nobody uses any more do not pile up
  // in the map.
  if (it->second.empty()) lobbyMembers_.erase(it);
}

void RoomsService::flushLobby() {
  auto byVersion = updatesByVersion(lobby().takeChanges());
  std::lock_guard lock(lobbyMutex_);
  for (auto& [version, update] : byVersion) {
    auto members = lobbyMembers_.find(version);
    if (members == lobbyMembers_.end()) continue;
    // One frame is built per version and shared by its members. A connection that has gone no
    // longer locks and is passed over; its entry stays until leaveLobby erases it.
    Frame frame = makeFrame(writeNotice(update));
    for (auto& [peer, weak] : members->second) {
      if (auto connection = weak.lock()) connection->send(frame);
    }
  }
}

// The room list updates, on the first loop.
struct RoomsGateway::LobbyTimer : std::enable_shared_from_this<LobbyTimer> {
  LobbyTimer(EventLoop& loop, std::shared_ptr<RoomsService> s) : timer(loop.io()), service(std::move(s)) {}

  void schedule() {
    timer.expires_after(service->config.lobbyInterval);
    timer.async_wait([self = shared_from_this()](boost::system::error_code ec) {
      // A cancelled wait arrives with an error, but a wait that had already expired when stop ran
      // arrives without one; the flag keeps that one from arming the timer again.
      if (ec || self->stopped) return;
      self->service->flushLobby();
      self->schedule();
    });
  }

  asio::steady_timer timer;
  std::shared_ptr<RoomsService> service;
  bool stopped = false;
};

namespace {

// The connection's handler: its session, which outlives it while room work is under way.
class RoomsClient final : public ConnectionHandler {
 public:
  RoomsClient(std::shared_ptr<RoomsSession> session, Connection& connection)
      : session_(std::move(session)), connection_(connection) {}

  void onMessage(std::string_view text) override { session_->onMessage(text, connection_); }
  void onClosed() override { session_->onClosed(); }

 private:
  std::shared_ptr<RoomsSession> session_;
  Connection& connection_;  // owns this handler
};

}  // namespace

RoomsGateway::RoomsGateway(EventLoops& loops, const ServerConfig& config, Metrics& metrics, TokenCheck tokens,
                           Lobby& lobby, RoomLimits limits)
    : service_(std::make_shared<RoomsService>(config, metrics, tokens, lobby, limits)),
      lobbyTimer_(std::make_shared<LobbyTimer>(loops[0], service_)) {
  service_->hosts.spreadOver(loops);
  service_->hosts.refereeMatches(config.refereeMatches);
  service_->hosts.refereeTimes(config.turnRing, config.seatHold, config.autoStep);
  service_->hosts.alterDraws(config.refereeDrawHook);
  // The desk is made only when there are books and matches are refereed. Otherwise the pointer
  // stays null, which stop skips and afterLoopsStopped counts as fully booked.
  if (MatchBooks* books = tokens.backend ? tokens.backend->matchBooks() : nullptr; books && config.refereeMatches) {
    service_->books = std::make_unique<MatchBookingDesk>(*books);
    service_->hosts.bookMatches(service_->books.get());
  }
  if (records::MatchRecords* kept = tokens.backend ? tokens.backend->matchRecords() : nullptr; kept && config.refereeMatches) {
    service_->records = std::make_unique<MatchRecordDesk>(*kept);
    service_->hosts.recordMatches(service_->records.get());
  }
}

bool RoomsGateway::afterLoopsStopped(std::chrono::steady_clock::time_point deadline) {
  // Both desks share one deadline, so the records get the time the books left over. Only the
  // booking result is reported to the caller.
  const bool booked = !service_->books || service_->books->drain(deadline);
  if (service_->records) service_->records->drain(deadline);
  service_->hosts.releaseAll();
  return booked;
}

RoomsGateway::~RoomsGateway() = default;

std::unique_ptr<ConnectionHandler> RoomsGateway::open(std::shared_ptr<Connection> connection) {
  return std::make_unique<RoomsClient>(std::make_shared<RoomsSession>(service_, connection), *connection);
}

void RoomsGateway::start() {
  // Posted rather than called, so that the timer is touched only on its own loop; the captured
  // pointer keeps it alive until then.
  asio::post(lobbyTimer_->timer.get_executor(), [timer = lobbyTimer_] { timer->schedule(); });
}

void RoomsGateway::stop() {
  if (service_->books) service_->books->stop();
  asio::post(lobbyTimer_->timer.get_executor(), [timer = lobbyTimer_] {
    timer->stopped = true;
    timer->timer.cancel();
  });
}

}  // namespace quorvana::server::net
