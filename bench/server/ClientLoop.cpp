/*
 * Drives a set of load clients from one thread, which sleeps in epoll until a socket is ready or a
 * match tick falls due. Clients are added first, then start() runs the loop, and join() returns
 * once the shared stopping flag is set. Reads, ticks and the first sends all meet in state_, whose
 * dirty list names the clients that flushDirty() must write at the end of the pass. The sending
 * flag starts the traffic and later opens the check for drained_.
 */
#include "ClientLoop.h"

#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <random>

#include "ThreadCpu.h"

namespace quorvana::bench {

ClientLoop::ClientLoop(const LoadTraffic& traffic, const LoadControl& control)
    : traffic_(traffic), control_(control), epoll_(::epoll_create1(EPOLL_CLOEXEC)) {}

ClientLoop::~ClientLoop() {
  // The destructor only waits. Unless control_.stopping is set, run() does not return and this
  // join blocks.
  if (thread_.joinable()) thread_.join();
  if (epoll_ >= 0) ::close(epoll_);
}

void ClientLoop::add(LoadClient& client) {
  client.ws.makeNonBlocking();
  // Edge-triggered for both directions: registered once, never changed on the hot path.
  epoll_event event{};
  event.events = EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLET;
  // The raw pointer comes back with each event, so the client must stay at its address while the
  // loop runs.
  event.data.ptr = &client;
  ::epoll_ctl(epoll_, EPOLL_CTL_ADD, client.ws.fd(), &event);
  clients_.push_back(&client);
}

void ClientLoop::start() {
  thread_ = std::thread([this] { run(); });
}

void ClientLoop::join() {
  if (thread_.joinable()) thread_.join();
}

void ClientLoop::run() {
  // Set from inside the new thread, so a nonzero threadId() also tells the starter that the loop
  // is running.
  threadId_ = currentThreadId();
  const LoadSettings& settings = traffic_.settings();
  const std::int64_t startedAt = nowNs();
  std::mt19937 random{static_cast<unsigned>(startedAt)};
  for (LoadClient* client : clients_) {
    onReady(*client, EPOLLIN);  // what came in during set-up
    if (settings.mode == LoadMode::Match) {
      // Spread the clients' ticks over the interval, as real turns are.
      const std::int64_t interval = std::int64_t{settings.intervalMs} * 1000000;
      ticks_.push_back({startedAt + static_cast<std::int64_t>(random() % static_cast<unsigned>(interval)), client});
    }
  }
  std::make_heap(ticks_.begin(), ticks_.end(), std::greater<>{});
  bool started = false;
  std::vector<epoll_event> events(1024);
  while (!control_.stopping.load(std::memory_order_relaxed)) {
    if (!started && control_.sending.load(std::memory_order_relaxed)) {
      started = true;
      for (LoadClient* client : clients_) traffic_.start(*client, state_);
    }
    const int ready = ::epoll_wait(epoll_, events.data(), static_cast<int>(events.size()), waitMs(nowNs()));
    for (int i = 0; i < ready; ++i) onReady(*static_cast<LoadClient*>(events[i].data.ptr), events[i].events);
    if (started && !ticks_.empty()) fireDueTicks(nowNs());
    flushDirty();
    if (started && !control_.sending.load(std::memory_order_relaxed) && !drained_.load(std::memory_order_relaxed)) {
      drained_ = owesNothing();
    }
  }
}

void ClientLoop::onReady(LoadClient& client, std::uint32_t events) {
  if (client.gone) return;
  if (events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) {
    const std::int64_t now = nowNs();
    const bool open = client.ws.drain([&](std::string_view text) { traffic_.onText(client, text, now, state_); });
    if (!open) return lose(client);
  }
  // An event with EPOLLOUT alone skips the drain and comes straight here, which is how output left
  // by a full socket gets sent later.
  if (client.ws.hasOutput()) state_.markDirty(client);
}

void ClientLoop::fireDueTicks(std::int64_t now) {
  const std::int64_t interval = std::int64_t{traffic_.settings().intervalMs} * 1000000;
  while (!ticks_.empty() && ticks_.front().at <= now) {
    std::pop_heap(ticks_.begin(), ticks_.end(), std::greater<>{});
    Due& due = ticks_.back();
    if (control_.sending.load(std::memory_order_relaxed)) traffic_.tick(*due.client, state_);
    // The next tick counts from the planned time, not from now, so delays do not add up: with a
    // 1000 ms interval, a tick planned for 5.000 s and fired at 5.030 s is next due at 6.000 s.
    // The time may change here because pop_heap has already moved the entry out of the heap.
    due.at += interval;
    std::push_heap(ticks_.begin(), ticks_.end(), std::greater<>{});
  }
}

int ClientLoop::waitMs(std::int64_t now) const {
  // Bounded so the loop sees the control flags change within 10 ms.
  constexpr std::int64_t kMaxWaitNs = 10000000;
  std::int64_t wait = kMaxWaitNs;
  if (!ticks_.empty()) wait = std::clamp<std::int64_t>(ticks_.front().at - now, 0, kMaxWaitNs);
  // Rounds up to whole milliseconds, so 2300000 ns waits 3 ms. Rounding down would turn the last
  // fraction before a tick into zero timeouts and a busy loop.
  return static_cast<int>((wait + 999999) / 1000000);
}

void ClientLoop::flushDirty() {
  // A flush never queues more frames, so the list does not grow while it is walked.
  for (LoadClient* client : state_.dirty) {
    client->dirty = false;
    if (!client->gone && !client->ws.flush()) lose(*client);
  }
  state_.dirty.clear();
}

void ClientLoop::lose(LoadClient& client) {
  // Reading and flushing can both report the same client, and this keeps it to one disconnect.
  if (client.gone) return;
  client.gone = true;
  ++state_.figures.disconnects;
  if (state_.figures.firstError.empty()) state_.figures.firstError = client.ws.closeReason();
  ::epoll_ctl(epoll_, EPOLL_CTL_DEL, client.ws.fd(), nullptr);
}

bool ClientLoop::owesNothing() const {
  for (const LoadClient* client : clients_) {
    if (client->room && !client->gone && LoadTraffic::owed(*client) > 0) return false;
  }
  return true;
}

}  // namespace quorvana::bench
