#pragma once
// argon2id password hashing (libsodium's interactive limits: 2 passes over 64 MiB) with bounded
// concurrency: at most `threads` hashes run at once, so a burst of logins costs bounded memory
// and CPU. Callers beyond the running ones wait in line; when the line is full, or the wait
// passes `maxWait`, the call answers Busy instead of piling up threads.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace quorvana::server {

class PasswordHasher {
 public:
  enum class Check { Match, Mismatch, Busy };

  PasswordHasher(int threads, int maxWaiting, std::chrono::milliseconds maxWait);

  // The encoded hash (salt and limits included), or nullopt when busy.
  std::optional<std::string> hash(std::string_view password);
  // Compares `password` with an encoded hash. An empty `encoded` runs a comparison with a
  // throw-away hash, so an unknown e-mail costs as long as a wrong password. That hash is made
  // on the first such call (its 64 MiB are not spent at start for a server that never needs it).
  Check verify(std::string_view encoded, std::string_view password);

 private:
  class Slot;
  bool acquire();
  void release();
  // The decoy hash, made on first need; empty while hashing is busy or unusable.
  std::string decoy();

  const int threads_;
  const int maxWaiting_;
  const std::chrono::milliseconds maxWait_;
  std::mutex mutex_;
  std::condition_variable freed_;
  int running_ = 0;
  int waiting_ = 0;
  bool usable_ = false;  // the hashing library started
  std::mutex decoyMutex_;
  std::string decoy_;  // a hash of random bytes for verify("")
};

}  // namespace quorvana::server
