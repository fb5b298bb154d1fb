#pragma once
// The token generation of each account as last read from or written to the store, so the
// room and chat services can check a token on their I/O threads without waiting for the
// database. Thread-safe; bounded: entries live in two generations, each in a pool of its own,
// and a turn (when the young one is full, or when the server went quiet after connections
// left) drops the old one whole, memory and all; an entry used since the last turn moves to
// the young one.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <memory_resource>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "server/store/Store.h"

namespace quorvana::server {

class TokenGenerations {
 public:
  explicit TokenGenerations(Store& store, std::size_t maxAccounts = 200000) : store_(store), max_(maxAccounts) {}

  // The account's generation; nullopt when there is no such account.
  std::optional<std::int64_t> current(const std::string& accountId);
  // Revokes every token of the account (and with `alsoDevices` its device tokens) in the store.
  std::optional<std::int64_t> revoke(const std::string& accountId, bool alsoDevices);
  // Forgets what is cached for the account (after the store changed it in another way).
  void forget(const std::string& accountId);
  // Drops the old generation and starts a young one, at most once every two seconds (several
  // loops going quiet at once turn once).
  void turn(std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

 private:
  void remember(const std::string& accountId, std::int64_t generation, std::uint64_t seen);
  void turnLocked();

  Store& store_;
  const std::size_t max_;
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
  };
  struct KeyEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return a == b; }
  };

  // Entries outlive the connections that made them and are made on whichever thread asked
  // first. From the general heap they would sit one or two to a page among the memory of
  // those connections and keep those pages from going back when the connections leave; from
  // a pool of their own (used under the lock) they sit together and go back together.
  struct Generation {
    std::pmr::unsynchronized_pool_resource pool;
    std::pmr::unordered_map<std::pmr::string, std::int64_t, KeyHash, KeyEqual> known{&pool};
  };

  std::mutex mutex_;
  std::unique_ptr<Generation> young_ = std::make_unique<Generation>();
  std::unique_ptr<Generation> old_ = std::make_unique<Generation>();
  std::chrono::steady_clock::time_point lastTurn_{};
  std::uint64_t changes_ = 0;  // forgets so far
};

}  // namespace quorvana::server
