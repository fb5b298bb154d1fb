#pragma once
// This server as one node of several sharing one Redis: a fresh id per process, the public
// address clients of other nodes are sent to, and a lease (a key that expires) renewed by a
// thread of its own while the process lives. What the node puts into Redis (rooms, presence)
// names its id; other nodes treat it as gone once its lease key has expired, so a node that
// dies takes its entries with it within one lease.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/redis/RedisUrl.h"

namespace quorvana::server::redis {

// Every key this system puts into Redis starts with this.
inline constexpr const char* kKeyPrefix = "quorvana:";

class RedisNode {
 public:
  RedisNode(RedisAddress address, std::string publicUrl, std::chrono::milliseconds lease);
  ~RedisNode();  // stops renewing and gives the lease up
  RedisNode(const RedisNode&) = delete;
  RedisNode& operator=(const RedisNode&) = delete;

  // The address may be set until start() (a node on a port chosen when it began listening).
  void setPublicUrl(const std::string& publicUrl) { roomsUrl_ = publicUrl + "/rooms"; }

  // Takes the lease and starts renewing it (every third of the lease). False with a one-line
  // reason when Redis cannot be reached.
  bool start(std::string& error);

  const std::string& id() const { return id_; }
  // The room service's address for clients of other nodes, e.g. "ws://10.0.0.7:8470/rooms".
  const std::string& roomsUrl() const { return roomsUrl_; }
  const RedisAddress& address() const { return address_; }
  std::chrono::milliseconds lease() const { return lease_; }

  // Called (on the renewing thread) when a renewal finds the lease had run out while this
  // node lived, after taking it again: what other nodes dropped meanwhile is put back.
  // Several may listen; the id returned ends the listening (forget waits for a call under
  // way, so a listener that forgets in its destructor is never called after).
  int onLeaseRegained(std::function<void()> listener);
  void forget(int listener);

 private:
  void renewLoop();

  RedisAddress address_;
  std::string id_;
  std::string roomsUrl_;
  std::chrono::milliseconds lease_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread renewer_;
  std::mutex listenersMutex_;  // held while listeners are called
  std::map<int, std::function<void()>> regained_;
  int nextListener_ = 0;
};

}  // namespace quorvana::server::redis
