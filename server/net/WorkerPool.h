#pragma once
// A fixed set of threads for blocking work (backend requests: database, password hashing)
// with a bounded queue, so the I/O threads never block and a flood of requests is refused
// instead of piling up.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quorvana::server::net {

class WorkerPool {
 public:
  WorkerPool(int threads, std::size_t maxQueued);
  ~WorkerPool();  // drains with no deadline; call drain() first to refuse what waits too long

  // Queues `job`; false (and `job` dropped) when the queue is full or the pool is draining.
  bool submit(std::function<void()> job);

  // Stops taking jobs and runs what is queued until `deadline`. Past it the jobs still queued
  // are refused (dropped unstarted) and the running ones are waited for: a job is never cut
  // off, since what it uses (the store, its session) is freed once the pool is drained.
  // Returns false when the deadline refused jobs or found some still running.
  bool drain(std::chrono::steady_clock::time_point deadline);

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> threads_;
  std::size_t maxQueued_;
  std::size_t running_ = 0;
  bool stopping_ = false;
};

}  // namespace quorvana::server::net
