/*
 * Worker threads take jobs from one queue in the order they were submitted. A single mutex guards
 * the queue, the running count and the stop flag; jobs themselves run outside it. Stopping only
 * bars new jobs, so workers leave once the queue is empty.
 */
#include "server/net/WorkerPool.h"

#include "server/net/Log.h"

namespace quorvana::server::net {

WorkerPool::WorkerPool(int threads, std::size_t maxQueued) : maxQueued_(maxQueued) {
  if (threads < 1) threads = 1;
  threads_.reserve(static_cast<std::size_t>(threads));
  // Started in the body, when every member, even those declared after threads_, is initialized.
  for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { run(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
}

bool WorkerPool::submit(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    // Running jobs don't count: 4 busy threads and a limit of 10 make 14 accepted jobs.
    if (stopping_ || queue_.size() >= maxQueued_) return false;
    queue_.push_back(std::move(job));
  }
  wake_.notify_one();
  return true;
}

void WorkerPool::run() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping and nothing left
      job = std::move(queue_.front());
      queue_.pop_front();
      // Counted under the lock that popped it, so drain() can't see an empty queue and miss this
      // job.
      ++running_;
    }
    try {
      job();
    } catch (const std::exception& e) {
      logLine(LogLevel::Error, "worker_job_failed", {{"what", e.what()}});
    } catch (...) {
      logLine(LogLevel::Error, "worker_job_failed");
    }
    job = nullptr;  // what it holds (its session) goes before drain() can return
    {
      std::lock_guard lock(mutex_);
      --running_;
    }
    idle_.notify_all();
  }
}

bool WorkerPool::drain(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  stopping_ = true;
  wake_.notify_all();
  if (idle_.wait_until(lock, deadline, [&] { return queue_.empty() && running_ == 0; })) return true;
  std::deque<std::function<void()>> refused;
  // Emptied under the lock, so no worker can start a refused job.
  refused.swap(queue_);
  idle_.wait(lock, [&] { return running_ == 0; });
  // The refused jobs are destroyed after this, without the mutex held.
  lock.unlock();
  if (!refused.empty()) logLine(LogLevel::Warn, "worker_jobs_refused", {{"count", std::to_string(refused.size())}});
  return false;
}

}  // namespace quorvana::server::net
