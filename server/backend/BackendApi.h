#pragma once
// The seam between the network layer of quorvana-server and the backend: one blocking,
// thread-safe entry point for every /backend/... and /social/... request. No Beast, no JSON
// library, no database header here, so the net layer compiles against it cheaply.

#include <filesystem>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorvana::server {

struct HttpRequest {
  std::string method;          // "GET", "POST", ...
  std::string path;            // e.g. "/backend/login/custom" (no query)
  std::string query;           // text after '?', may be empty
  std::string body;            // at most 256 KiB; the net layer refuses bigger with 413
  std::string authorization;   // value of the Authorization header, may be empty
  std::string remoteAddress;   // peer IP text, for per-address throttling
};

struct HttpResponse {
  int status = 200;
  std::string body;
  std::string contentType = "application/json";
  std::vector<std::pair<std::string, std::string>> headers;  // e.g. {"Retry-After","30"}
};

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
};

struct BackendSettings {
  std::filesystem::path dataDir;
  std::string dbUrl;       // "sqlite:" (file in dataDir) or "sqlite:PATH"; later "postgresql://..."
  std::string tokenKey;    // raw key bytes for signing tokens (see ServiceTokens)
  std::string smtpUrl;     // empty: recovery mail goes to the Maildir outbox dataDir/outbox
  std::string mailFrom;
  int hashingThreads = 2;  // bounded concurrency of argon2id
  // The social-network stand-in hands out access tokens for its test users without any
  // password, so it is for the game's own embedded server and for tests only. Off: /social/...
  // answers 404 and social logins are refused.
  bool socialStandIn = false;
};

// Opens the store and builds the backend; nullptr and a one-line reason in `error` on failure.
std::unique_ptr<BackendApi> openBackend(const BackendSettings& settings, std::string& error);

}  // namespace quorvana::server
