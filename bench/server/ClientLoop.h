#pragma once
// One epoll loop on a thread of its own, driving the sockets of whole rooms of qs_load. Each
// pass reads every ready socket until it is empty, lets the traffic react (a delivery may
// free a sender's window), fires due match ticks, and then writes each socket that has frames
// once: everything it queued in the pass goes out in one send().

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "LoadTraffic.h"

namespace quorvana::bench {

class ClientLoop {
 public:
  ClientLoop(const LoadTraffic& traffic, const LoadControl& control);
  ClientLoop(const ClientLoop&) = delete;
  ClientLoop& operator=(const ClientLoop&) = delete;
  ~ClientLoop();

  // Before start(): the client's socket is non-blocking from here on.
  void add(LoadClient& client);
  void start();
  void join();  // after control.stopping was set

  pid_t threadId() const { return threadId_.load(); }
  // Sending has stopped and the server owes this loop's senders no delivery.
  bool drained() const { return drained_.load(); }
  // Read after join().
  const LoadFigures& figures() const { return state_.figures; }

 private:
  void run();
  void onReady(LoadClient& client, std::uint32_t events);
  void fireDueTicks(std::int64_t now);
  int waitMs(std::int64_t now) const;
  void flushDirty();
  void lose(LoadClient& client);
  bool owesNothing() const;

  struct Due {
    std::int64_t at;
    LoadClient* client;
    bool operator>(const Due& other) const { return at > other.at; }
  };

  const LoadTraffic& traffic_;
  const LoadControl& control_;
  int epoll_ = -1;
  std::vector<LoadClient*> clients_;
  std::vector<Due> ticks_;  // a min-heap of match ticks
  LoopState state_;
  std::thread thread_;
  std::atomic<pid_t> threadId_{0};
  std::atomic<bool> drained_{false};
};

}  // namespace quorvana::bench
