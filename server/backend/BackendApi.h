#pragma once
// The seam between the network layer of quorvana-server and the backend: one blocking,
// thread-safe entry point for every /backend/... and /social/... request. No Beast, no JSON
// library, no database header here, so the net layer compiles against it cheaply.

#include <filesystem>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "server/common/HttpExchange.h"
#include <utility>
#include <vector>

namespace quorvana::server {

class MatchBooks;
namespace records {
class MatchRecords;
}

// The backend and the social stand-in behind one entry point. handle() may block (password
// hashing, database), is thread-safe, and must be called off the I/O threads.
class BackendApi {
 public:
  virtual ~BackendApi() = default;
  virtual HttpResponse handle(const HttpRequest& request) = 0;  // paths /backend/... and /social/...
  // The account's token generation: a room or chat token naming another one was revoked.
  // nullopt when there is no such account. Fast enough for an I/O thread (cached). A backend
  // without accounts of its own issues every token with generation 0.
  virtual std::optional<std::int64_t> tokenGeneration(const std::string& /*accountId*/) { return 0; }
  // Whether calls of `path` hash a password (tens of milliseconds of CPU and 64 MiB): the net
  // layer runs them apart from every other request.
  virtual bool hashesPassword(const std::string& /*path*/) const { return false; }
  // The books of refereed matches (stakes, prizes, returns), for the server's referee; null for
  // a backend that keeps no accounts. Thread-safe, blocking: call it off the I/O threads.
  virtual MatchBooks* matchBooks() { return nullptr; }
  // Where the referee's finished matches are kept and served from; null for a backend that
  // keeps none. Thread-safe, blocking: call it off the I/O threads.
  virtual records::MatchRecords* matchRecords() { return nullptr; }
  // The server went quiet after connections left: what is cached of their accounts may go
  // (and its memory back). Thread-safe.
  virtual void releaseIdleMemory() {}
};

struct BackendSettings {
  std::filesystem::path dataDir;
  std::string dbUrl;       // "sqlite:" (file in dataDir), "sqlite:PATH" or "postgresql://..."
  int dbPoolSize = 8;      // connections to a PostgreSQL database
  std::string tokenKey;    // raw key bytes for signing tokens (see ServiceTokens)
  std::string smtpUrl;     // empty: recovery mail goes to the Maildir outbox dataDir/outbox
  std::string mailFrom;
  int hashingThreads = 2;  // bounded concurrency of argon2id
  bool allowNotDurable = false;  // a PostgreSQL server with fsync off is accepted (StoreOptions)
  // New guest accounts (custom-id logins that make one) one network address may make an hour.
  int guestAccountsPerAddressPerHour = 30;
  // The social-network stand-in hands out access tokens for its test users without any
  // password, so it is for the game's own embedded server and for tests only. Off: /social/...
  // answers 404 and social logins are refused.
  bool socialStandIn = false;
  // The store stand-in signs receipts without any payment and stands in for the ad network's
  // reward signing, so it is for the embedded server and tests only. Off: /backend/store/purchase
  // and /backend/ads/standin/reward answer 403 `store_unavailable`.
  bool storeStandIn = false;
  // The secret the ad network signs video rewards with (at least 16 bytes). Empty: the stand-in
  // makes one for the run when it is on, else no video reward is paid.
  std::string adRewardSecret;
  std::int64_t videoReward = 100;
  // This server's name among the nodes of one database: the matches it booked carry it, and its
  // start returns the stakes of its own matches that never finished. Unique per node.
  std::string nodeName = "main";
};

// Opens the store and builds the backend (with the stand-in when asked for); nullptr and a
// one-line reason in `error` on failure. Defined in server/services, which wires the two.
std::unique_ptr<BackendApi> openBackend(const BackendSettings& settings, std::string& error);

}  // namespace quorvana::server
