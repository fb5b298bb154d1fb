#pragma once
// Presence shared by several chat servers through Redis. Each user's entry names the nodes
// holding a connection of his that set a status, and his latest status; a change is published
// on one channel that every node listens to, so friends connected to other nodes hear of it
// at once. A node whose lease ran out no longer counts: its users are taken offline (and
// their friends told) by the first node that notices, within one lease and a half.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "server/chat/Presence.h"
#include "server/redis/RedisConnection.h"
#include "server/redis/RedisNode.h"
#include "server/redis/RedisSubscriber.h"

namespace quorvana::server::chat {

class RedisPresence final : public Presence {
 public:
  // `node` must outlive the presence.
  explicit RedisPresence(const redis::RedisNode& node);
  ~RedisPresence() override;

  void setStatus(const std::string& user, int status) override;
  int status(const std::string& user) const override;
  void clear(const std::string& user) override;
  void onRemoteChange(RemoteListener listener) override;

  // True once changes of other nodes are heard (tests wait for it).
  bool listening() const { return subscriber_ && subscriber_->listening(); }

 private:
  // Runs a script that changes presence; a failure is logged.
  void write(const redis::Script& script, const std::vector<std::string>& args);
  void heard(const std::string& message);
  void reapLoop();

  const redis::RedisNode& node_;
  mutable std::mutex mutex_;  // the connection
  mutable redis::RedisConnection connection_;
  std::mutex listenerMutex_;
  RemoteListener listener_;
  std::unique_ptr<redis::RedisSubscriber> subscriber_;
  std::mutex reapMutex_;
  std::condition_variable reapWake_;
  bool stopping_ = false;
  std::thread reaper_;
};

}  // namespace quorvana::server::chat
