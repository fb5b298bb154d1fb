/*
 * Hashes and checks passwords with Argon2id while bounding how many computations run at once. Both
 * hash() and verify() take a Slot, which gets its place from acquire() and gives it back through
 * release(). When no place comes free in time, the caller gets nullopt or Busy.
 */
#include "server/backend/PasswordHasher.h"

#include <sodium.h>

#include <algorithm>

namespace quorvana::server {

// Holds one of the running places for the lifetime of one hash.
class PasswordHasher::Slot {
 public:
  explicit Slot(PasswordHasher& hasher) : hasher_(hasher), held_(hasher.acquire()) {}
  // A copy would release the same place twice and let running_ fall below the true count.
  Slot(const Slot&) = delete;
  Slot& operator=(const Slot&) = delete;
  ~Slot() {
    if (held_) hasher_.release();
  }
  bool held() const { return held_; }

 private:
  PasswordHasher& hasher_;
  bool held_;
};

PasswordHasher::PasswordHasher(int threads, int maxWaiting, std::chrono::milliseconds maxWait)
    : threads_(std::max(1, threads)), maxWaiting_(std::max(0, maxWaiting)), maxWait_(maxWait) {
  usable_ = sodium_init() >= 0;  // otherwise every hash below fails and reports Busy
}

// Made on first use and kept; if hashing was busy it stays empty and the next call tries again.
std::string PasswordHasher::decoy() {
  std::lock_guard lock(decoyMutex_);
  if (decoy_.empty() && usable_) {
    char random[32];
    randombytes_buf(random, sizeof random);
    decoy_ = hash(std::string_view(random, sizeof random)).value_or("");
  }
  return decoy_;
}

bool PasswordHasher::acquire() {
  std::unique_lock lock(mutex_);
  if (running_ < threads_) {
    ++running_;
    return true;
  }
  // With 2 threads and 64 waiting places, a 67th simultaneous caller is refused at once instead of
  // queueing.
  if (waiting_ >= maxWaiting_) return false;
  ++waiting_;
  const bool got = freed_.wait_for(lock, maxWait_, [&] { return running_ < threads_; });
  --waiting_;
  if (got) ++running_;
  return got;
}

void PasswordHasher::release() {
  {
    std::lock_guard lock(mutex_);
    --running_;
  }
  freed_.notify_one();
}

std::optional<std::string> PasswordHasher::hash(std::string_view password) {
  Slot slot(*this);
  if (!slot.held()) return std::nullopt;
  char encoded[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str_alg(encoded, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                            crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0) {
    return std::nullopt;  // out of memory: as good as busy
  }
  return std::string(encoded);
}

PasswordHasher::Check PasswordHasher::verify(std::string_view encoded, std::string_view password) {
  // The decoy must be fetched before the Slot below is taken: decoy() may hash and needs a place
  // itself, so with one thread it would wait on its own caller.
  const std::string stored = encoded.empty() ? decoy() : std::string(encoded);
  // No decoy (hashing is busy): answered busy too, never with a quick mismatch.
  if (encoded.empty() && stored.empty()) return Check::Busy;
  if (stored.empty() || stored.size() >= crypto_pwhash_STRBYTES) return Check::Mismatch;  // not a hash of ours
  Slot slot(*this);
  if (!slot.held()) return Check::Busy;
  const bool match = crypto_pwhash_str_verify(stored.c_str(), password.data(), password.size()) == 0;
  // An account without a hash costs a full verification too, yet can never match, even if the
  // decoy did.
  return match && !encoded.empty() ? Check::Match : Check::Mismatch;
}

}  // namespace quorvana::server
