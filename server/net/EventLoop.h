#pragma once
// The server's event loops: one io_context per thread, each thread pinned to nothing but its
// own loop, so what runs on one loop needs no lock. Connections and rooms live on one loop;
// a connection queues its frames during a pass of its loop and the loop writes them at the
// end of the pass (one gathered write per socket). A pass reads every ready socket before it
// writes; a busy loop lets its passes' reads gather for up to a millisecond before it writes,
// so each socket still gets one write for all they brought. Deadlines (authentication, idle, pings,
// closes) are checked by a coarse sweep of each loop instead of a timer per connection, and
// memory is given back when the loop goes quiet after connections left.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/steady_timer.hpp>

#include "server/net/LoopFrame.h"
#include "server/net/QuietTrim.h"

namespace quorvana::server::net {

// Something with frames queued in the current pass of its loop.
class Corked {
 public:
  virtual ~Corked() = default;
  virtual void flush() = 0;
};

// Something whose deadlines its loop's sweep checks. False: stop watching it (it is gone or
// moved to another loop).
class Swept {
 public:
  virtual ~Swept() = default;
  virtual bool sweep(const class EventLoop& loop, std::chrono::steady_clock::time_point now) = 0;
};

// A socket the loop watches itself (edge-triggered, registered once): told when data or an
// end arrived (`ended`: the peer's end or an error is there, maybe behind data) and when it
// can take bytes again. Loop only.
class ReadySocket {
 public:
  virtual ~ReadySocket() = default;
  virtual void socketReady(bool readable, bool writable, bool ended) = 0;
};

class EventLoop {
 public:
  EventLoop(int index, std::chrono::milliseconds sweepPeriod);
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;
  ~EventLoop();

  boost::asio::io_context& io() { return io_; }
  int index() const { return index_; }
  bool inThisThread() const { return current_ == this; }
  FramePool& frames() { return frames_; }

  // `corked` is written at the end of this pass. Loop only.
  void cork(std::shared_ptr<Corked> corked);
  // `swept` is checked by every sweep from now on. Loop only.
  void watch(std::weak_ptr<Swept> swept);
  // Watches `fd` until unwatchSocket, holding `socket` meanwhile. Returns the key to unwatch
  // it with, 0 when the socket cannot be watched. A socket drained once is told of the next
  // data without a call per read. Loop only.
  std::uint64_t watchSocket(int fd, std::shared_ptr<ReadySocket> socket);
  void unwatchSocket(int fd, std::uint64_t key);
  // A connection of this loop is gone: memory is given back once the loop is quiet (QuietTrim).
  // Any thread.
  void noteClosed() { closed_.fetch_add(1, std::memory_order_relaxed); }
  // Frames written by this loop, for the quiet test of the sweep. Loop only.
  void noteWritten(std::size_t frames) { writtenSinceSweep_ += frames; }
  // A read completed; a pass with many of them is a busy one. Loop only.
  void noteRead() { ++readsSinceCork_; }
  // When the loop last took its ready sockets (or swept): the time the reads of this pass are
  // stamped with, one clock read per batch instead of one per read. Loop only.
  std::chrono::steady_clock::time_point passStarted() const { return passStarted_; }
  // The time for the relay's latency figures: a clock read every kClockEvery calls, the
  // previous reading in between (a few relayed events late at most, far below the
  // histogram's finest bucket). Loop only.
  std::chrono::steady_clock::time_point sampledNow() {
    if (clockCalls_++ % kClockEvery == 0 || sampledNow_ < passStarted_) sampledNow_ = std::chrono::steady_clock::now();
    return sampledNow_;
  }

  // Runs on this loop when it gives memory back (quiet after closes): for what lives beside the
  // loops, such as caches of the accounts that left. Set before start.
  void onQuietTrim(std::function<void()> release) { quietTrim_ = std::move(release); }

  void start();  // the thread and the sweeps
  void stop();   // the sweeps end, then the thread once its work is done
  void halt();   // the thread ends after the handler it runs (a shutdown past its deadline)
  void join();

 private:
  void flushCorked();
  void armSockets();
  void takeReadySockets();
  void sweep();
  void scheduleSweep();
  // Every slot not given back holds a watched socket.
  std::size_t socketsWatched() const { return socketSlots_.size() - freeSocketSlots_.size(); }

  static thread_local const EventLoop* current_;  // the loop this thread runs

  int index_;
  std::chrono::milliseconds sweepPeriod_;
  FramePool frames_;  // before io_: frames held by pending handlers come back here
  boost::asio::io_context io_{1};
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_;
  boost::asio::steady_timer sweepTimer_;
  std::vector<std::shared_ptr<Corked>> corked_;
  std::vector<std::shared_ptr<Corked>> flushing_;
  bool flushPosted_ = false;
  std::chrono::steady_clock::time_point corkedAt_;  // the pass of the first frame waiting
  std::size_t readsSinceCork_ = 0;
  std::chrono::steady_clock::time_point passStarted_ = std::chrono::steady_clock::now();
  static constexpr unsigned kClockEvery = 8;
  unsigned clockCalls_ = 0;
  std::chrono::steady_clock::time_point sampledNow_;
  std::vector<std::weak_ptr<Swept>> watched_;
  // The sockets this loop watches; a key is the slot's index and its generation, so an event
  // read for a slot that was given back meanwhile finds nothing.
  struct SocketSlot {
    std::shared_ptr<ReadySocket> socket;
    std::uint32_t generation = 1;
  };
  // The slot `key` names, null when it was given back since.
  SocketSlot* slotOf(std::uint64_t key);

  boost::asio::posix::stream_descriptor readySet_;
  std::vector<SocketSlot> socketSlots_;
  std::vector<std::uint32_t> freeSocketSlots_;
  bool socketsArmed_ = false;
  std::atomic<std::uint64_t> closed_{0};
  QuietTrim trim_;
  std::function<void()> quietTrim_;
  std::size_t writtenSinceSweep_ = 0;
  bool stopped_ = false;
  std::thread thread_;
};

// The sweep period for a server's timeouts: fine enough for the shortest of them.
std::chrono::milliseconds sweepPeriodFor(std::chrono::milliseconds shortestTimeout);

class EventLoops {
 public:
  EventLoops(int count, std::chrono::milliseconds sweepPeriod);

  std::size_t size() const { return loops_.size(); }
  EventLoop& operator[](std::size_t index) { return *loops_[index]; }
  // The loop for the next new connection (round robin).
  EventLoop& next();
  // The loop that accepts connections, beside the others. What a socket keeps in the reactor
  // for as long as the server runs is made there, so it is packed together instead of
  // pinning pages among the connections' memory, which then goes back when they leave. (A
  // plain WebSocket leaves the reactor once open, and moves between loops without it.)
  EventLoop& acceptor() { return *acceptor_; }

  // EventLoop::onQuietTrim for every loop. Before start.
  void onQuietTrim(const std::function<void()>& release);

  void start();
  void stop();
  void halt();
  void join();

 private:
  // `step` on the accepting loop, then on every other.
  void forEach(void (EventLoop::*step)());

  std::vector<std::unique_ptr<EventLoop>> loops_;
  std::unique_ptr<EventLoop> acceptor_;
  std::atomic<std::size_t> next_{0};
};

}  // namespace quorvana::server::net
