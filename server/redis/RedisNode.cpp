/*
 * Holds a Redis key alive for as long as the process runs. start() sets the key once on the
 * caller's thread, so an unreachable Redis is reported there, and then hands over to renewLoop(),
 * which sets it again with a connection of its own. mutex_ guards only the stop flag, while
 * listenersMutex_ guards the listeners and is held during their calls.
 */
#include "server/redis/RedisNode.h"

#include <random>

#include "server/log/Log.h"
#include "server/redis/RedisConnection.h"

namespace quorvana::server::redis {

namespace {

std::string freshId() {
  std::random_device random;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  for (int i = 0; i < 16; ++i) id += kHex[random() % 16];
  return id;
}

std::string leaseKey(const std::string& id) { return std::string(kKeyPrefix) + "node:" + id; }

}  // namespace

RedisNode::RedisNode(RedisAddress address, std::string publicUrl, std::chrono::milliseconds lease)
    : address_(std::move(address)), id_(freshId()), roomsUrl_(std::move(publicUrl) + "/rooms"), lease_(lease) {}

RedisNode::~RedisNode() {
  // No thread means start() never succeeded, so there is no lease to give up.
  if (!renewer_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  // The thread must end before the key is deleted, or a last renewal could set it again. If the
  // delete fails, the key still expires by itself.
  renewer_.join();
  RedisConnection connection(address_, std::chrono::milliseconds(500));
  connection.command({"DEL", leaseKey(id_)});
}

int RedisNode::onLeaseRegained(std::function<void()> listener) {
  std::lock_guard lock(listenersMutex_);
  regained_.emplace(nextListener_, std::move(listener));
  return nextListener_++;
}

void RedisNode::forget(int listener) {
  std::lock_guard lock(listenersMutex_);
  regained_.erase(listener);
}

bool RedisNode::start(std::string& error) {
  RedisConnection connection(address_);
  auto reply = connection.command({"SET", leaseKey(id_), roomsUrl_, "PX", std::to_string(lease_.count())});
  if (!reply || reply->isError()) {
    error = reply ? "redis refused the node's lease: " + reply->text : connection.lastError();
    return false;
  }
  renewer_ = std::thread([this] { renewLoop(); });
  return true;
}

void RedisNode::renewLoop() {
  RedisConnection connection(address_, lease_ / 3);
  bool failing = false;
  std::unique_lock lock(mutex_);
  // The wait doubles as the renewal timer: a lease of 9 s is renewed after every 3 s of waiting,
  // and the destructor's notify ends the wait early.
  while (!wake_.wait_for(lock, lease_ / 3, [this] { return stopping_; })) {
    // Released during the Redis call, so the destructor can set stopping_ without waiting for the
    // network.
    lock.unlock();
    // GET answers the value the key held: none means the lease had run out (Redis was down
    // or this process stood still) and other nodes may have dropped this node's entries.
    auto reply = connection.command({"SET", leaseKey(id_), roomsUrl_, "PX", std::to_string(lease_.count()), "GET"});
    lock.lock();
    if (!reply || reply->isError()) {
      if (!failing) {
        logLine(LogLevel::Warn, "redis_lease_failed", {{"node", id_}, {"error", reply ? reply->text : connection.lastError()}});
      }
      failing = true;
      continue;
    }
    if (reply->kind == Reply::Kind::Nil) {
      logLine(LogLevel::Warn, "redis_lease_lost", {{"node", id_}});
      lock.unlock();
      {
        std::lock_guard calls(listenersMutex_);
        // Runs with listenersMutex_ held, so a listener must not call onLeaseRegained() or
        // forget() from here: it would wait for itself.
        for (const auto& [id, listener] : regained_) listener();
      }
      lock.lock();
    }
    if (failing) logLine(LogLevel::Info, "redis_lease_renewed", {{"node", id_}});
    failing = false;
  }
}

}  // namespace quorvana::server::redis
