#include "server/net/EventLoop.h"

#include <malloc.h>
#include <sys/epoll.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <optional>
#include <system_error>

#include <boost/asio/post.hpp>

#include "server/net/Log.h"

namespace quorvana::server::net {

namespace asio = boost::asio;

namespace {

// A pass that completed this many reads is busy: the writes wait for the next pass, for as
// long as the passes stay busy, up to kGatherFor after the first frame was queued. Bounded by
// time, not by passes, so a frame waits no longer in a loop with many short passes.
constexpr std::size_t kBusyReads = 32;
constexpr std::chrono::microseconds kGatherFor{1000};

// Ready sockets taken from the readiness set at a time, and batches taken in one pass: a loop
// serves all its ready sockets before it writes, so each gets one write for what they all
// brought and none waits a pass behind the others.
constexpr int kReadyBatch = 1024;
constexpr int kBatchesPerPass = 16;

// A sweep that saw fewer frames written than this since the previous one finds its loop quiet.
constexpr std::size_t kQuietFrames = 1000;

// After the last close a loop waits this long, quiet, before it gives memory back, and trims
// once more this long after that.
constexpr std::chrono::milliseconds kTrimSettle{500};
constexpr std::chrono::milliseconds kTrimFollowUp{5000};

// The allocator's free pages go back to the system at most this often, from any loop.
constexpr std::chrono::seconds kTrimEvery{2};

// Gives the free pages of every arena back, unless that was done since `dueSince` (which
// covers this loop too). False when it has to wait (another loop trimmed a moment ago, or is
// trimming): the loop asks again at its next sweep.
bool trimProcessHeap(std::chrono::steady_clock::time_point dueSince) {
  static std::mutex mutex;
  static std::optional<std::chrono::steady_clock::time_point> last;
  std::unique_lock lock(mutex, std::try_to_lock);
  if (!lock.owns_lock()) return false;
  if (last && *last >= dueSince) return true;
  const auto now = std::chrono::steady_clock::now();
  if (last && now - *last < kTrimEvery) return false;
  malloc_trim(0);
  last = std::chrono::steady_clock::now();
  return true;
}

}  // namespace

thread_local const EventLoop* EventLoop::current_ = nullptr;

std::chrono::milliseconds sweepPeriodFor(std::chrono::milliseconds shortestTimeout) {
  return std::clamp(shortestTimeout / 8, std::chrono::milliseconds(20), std::chrono::milliseconds(1000));
}

EventLoop::EventLoop(int index, std::chrono::milliseconds sweepPeriod)
    : index_(index),
      sweepPeriod_(sweepPeriod),
      work_(asio::make_work_guard(io_)),
      sweepTimer_(io_),
      readySet_(io_),
      trim_(kTrimSettle, kTrimFollowUp) {
  const int set = ::epoll_create1(EPOLL_CLOEXEC);
  if (set < 0) throw std::system_error(errno, std::generic_category(), "epoll_create1");
  readySet_.assign(set);
}

std::uint64_t EventLoop::watchSocket(int fd, std::shared_ptr<ReadySocket> socket) {
  std::uint32_t index;
  if (freeSocketSlots_.empty()) {
    index = static_cast<std::uint32_t>(socketSlots_.size());
    socketSlots_.emplace_back();
  } else {
    index = freeSocketSlots_.back();
    freeSocketSlots_.pop_back();
  }
  SocketSlot& slot = socketSlots_[index];
  const std::uint64_t key = (static_cast<std::uint64_t>(slot.generation) << 32) | index;
  epoll_event event{};
  event.events = EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLET;
  event.data.u64 = key;
  if (::epoll_ctl(readySet_.native_handle(), EPOLL_CTL_ADD, fd, &event) != 0) {
    freeSocketSlots_.push_back(index);
    return 0;
  }
  slot.socket = std::move(socket);
  if (!socketsArmed_) armSockets();
  return key;
}

EventLoop::SocketSlot* EventLoop::slotOf(std::uint64_t key) {
  const auto index = static_cast<std::uint32_t>(key);
  if (index >= socketSlots_.size() || socketSlots_[index].generation != key >> 32) return nullptr;
  return &socketSlots_[index];
}

void EventLoop::unwatchSocket(int fd, std::uint64_t key) {
  SocketSlot* slot = slotOf(key);
  if (!slot) return;
  ::epoll_ctl(readySet_.native_handle(), EPOLL_CTL_DEL, fd, nullptr);
  ++slot->generation;
  // Released last: this may be the socket's last holder, and the call may come from it.
  auto socket = std::move(slot->socket);
  freeSocketSlots_.push_back(static_cast<std::uint32_t>(key));
  // With nothing watched the loop waits for no socket, so a stopped loop can end.
  if (socketsWatched() == 0 && socketsArmed_) readySet_.cancel();
}

void EventLoop::armSockets() {
  socketsArmed_ = true;
  readySet_.async_wait(asio::posix::descriptor_base::wait_read, [this](boost::system::error_code ec) {
    socketsArmed_ = false;
    if (!ec) {
      takeReadySockets();
    } else if (socketsWatched() > 0) {
      armSockets();  // cancelled as the last socket went, and a new one came meanwhile
    }
  });
}

void EventLoop::takeReadySockets() {
  epoll_event events[kReadyBatch];
  int count = 0;
  for (int batch = 0; batch < kBatchesPerPass && (batch == 0 || count == kReadyBatch); ++batch) {
    count = ::epoll_wait(readySet_.native_handle(), events, kReadyBatch, 0);
    if (batch == 0) passStarted_ = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
      const SocketSlot* slot = slotOf(events[i].data.u64);
      if (!slot) continue;
      const std::shared_ptr<ReadySocket> socket = slot->socket;
      const std::uint32_t what = events[i].events;
      socket->socketReady((what & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) != 0,
                          (what & (EPOLLOUT | EPOLLHUP | EPOLLERR)) != 0,
                          (what & (EPOLLRDHUP | EPOLLHUP | EPOLLERR)) != 0);
    }
  }
  if (count == kReadyBatch) {
    // More may be ready: taken after the work this batch queued.
    socketsArmed_ = true;
    asio::post(io_, [this] {
      socketsArmed_ = false;
      takeReadySockets();
    });
  } else if (socketsWatched() > 0) {
    armSockets();
  }
}

EventLoop::~EventLoop() {
  stop();
  join();
}

void EventLoop::cork(std::shared_ptr<Corked> corked) {
  corked_.push_back(std::move(corked));
  if (flushPosted_) return;
  flushPosted_ = true;
  readsSinceCork_ = 0;
  corkedAt_ = passStarted_;
  // Posted behind every completion already queued in this pass: they all queue their frames
  // first, and each socket is then written once.
  asio::post(io_, [this] { flushCorked(); });
}

void EventLoop::flushCorked() {
  if (readsSinceCork_ >= kBusyReads && passStarted_ - corkedAt_ < kGatherFor) {
    readsSinceCork_ = 0;
    asio::post(io_, [this] { flushCorked(); });
    return;
  }
  flushPosted_ = false;
  flushing_.swap(corked_);
  for (auto& corked : flushing_) corked->flush();
  flushing_.clear();
}

void EventLoop::watch(std::weak_ptr<Swept> swept) { watched_.push_back(std::move(swept)); }

void EventLoop::sweep() {
  const auto now = std::chrono::steady_clock::now();
  passStarted_ = now;  // so a read between batches is never stamped more than a sweep late
  std::erase_if(watched_, [&](const std::weak_ptr<Swept>& weak) {
    auto swept = weak.lock();
    return !swept || !swept->sweep(*this, now);
  });
  const bool quiet = writtenSinceSweep_ < kQuietFrames;
  writtenSinceSweep_ = 0;
  if (const auto due = trim_.due(closed_.load(std::memory_order_relaxed), quiet, now)) {
    if (watched_.capacity() > 2 * watched_.size() + 64) watched_.shrink_to_fit();
    corked_.shrink_to_fit();
    flushing_.shrink_to_fit();
    frames_.trim();
    if (quietTrim_) quietTrim_();
    if (trimProcessHeap(*due)) trim_.trimmed(now);
  }
}

void EventLoop::scheduleSweep() {
  sweepTimer_.expires_after(sweepPeriod_);
  sweepTimer_.async_wait([this](boost::system::error_code ec) {
    if (ec || stopped_) return;
    sweep();
    scheduleSweep();
  });
}

void EventLoop::start() {
  asio::post(io_, [this] { scheduleSweep(); });
  thread_ = std::thread([this] {
    current_ = this;
    for (;;) {
      try {
        io_.run();
        return;
      } catch (const std::exception& e) {
        // A handler must never throw; if one does, log it and keep serving.
        logLine(LogLevel::Error, "io_handler_threw", {{"what", e.what()}});
      }
    }
  });
}

void EventLoop::stop() {
  asio::post(io_, [this] {
    stopped_ = true;
    sweepTimer_.cancel();
  });
  work_.reset();
}

void EventLoop::halt() { io_.stop(); }

void EventLoop::join() {
  if (thread_.joinable()) thread_.join();
}

EventLoops::EventLoops(int count, std::chrono::milliseconds sweepPeriod)
    : acceptor_(std::make_unique<EventLoop>(-1, sweepPeriod)) {
  for (int i = 0; i < std::max(1, count); ++i) loops_.push_back(std::make_unique<EventLoop>(i, sweepPeriod));
}

EventLoop& EventLoops::next() { return *loops_[next_.fetch_add(1, std::memory_order_relaxed) % loops_.size()]; }

void EventLoops::forEach(void (EventLoop::*step)()) {
  (acceptor_.get()->*step)();
  for (auto& loop : loops_) (loop.get()->*step)();
}

void EventLoops::onQuietTrim(const std::function<void()>& release) {
  acceptor_->onQuietTrim(release);
  for (auto& loop : loops_) loop->onQuietTrim(release);
}

void EventLoops::start() { forEach(&EventLoop::start); }

void EventLoops::stop() { forEach(&EventLoop::stop); }

void EventLoops::halt() { forEach(&EventLoop::halt); }

void EventLoops::join() { forEach(&EventLoop::join); }

}  // namespace quorvana::server::net
