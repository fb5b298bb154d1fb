#pragma once
// Listens on one Redis pub/sub channel on a thread of its own and hands each message to a
// callback. A lost connection is opened again after a short pause (messages published
// meanwhile are missed, and the gap is logged).

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "server/redis/RedisUrl.h"

namespace quorvana::server::redis {

class RedisSubscriber {
 public:
  using Handler = std::function<void(const std::string& message)>;
  RedisSubscriber(RedisAddress address, std::string channel, Handler handler);
  ~RedisSubscriber();  // stops within a quarter second
  RedisSubscriber(const RedisSubscriber&) = delete;
  RedisSubscriber& operator=(const RedisSubscriber&) = delete;

  void start();
  // True once the subscription stands (tests wait for it before publishing).
  bool listening() const { return listening_; }

 private:
  void loop();
  // One connection's life: subscribes and reads until it fails or the subscriber stops.
  void listenOnce();

  RedisAddress address_;
  std::string channel_;
  Handler handler_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> listening_{false};
  std::thread thread_;
};

}  // namespace quorvana::server::redis
