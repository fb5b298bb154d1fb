#pragma once
// The reference wallet service: the twelve form-POST endpoints under /api/ that the game's wallet
// client calls, on a port of their own. Every call but the login and the registration names the
// player by the session the login answered (a signed token; the id alone opens nothing), every
// money call carries a request id and is handled once per id, and a prize is paid only against
// the claim code the game's server registered for it, its amount, once (see docs/protocol.md).
//
// Replies the client reads are lists written as a JSON array without blanks
// (["Login Success","42","ann","0123456789","ann@example.com",""]); the others are one line of
// text. A refusal (bad input, unknown id, not enough money) has a 4xx status and its text in the
// body, so the client's failure path books nothing and can show why.

#include <memory>

#include "server/backend/BackendApi.h"

namespace quorvana::server {
class PasswordHasher;
class ServiceTokens;
}

namespace quorvana::server::wallet {

class WalletStore;

class WalletService final : public BackendApi {
 public:
  // `sessionKey` signs the wallet's sessions (at least 16 bytes; shorter or empty: a key of this
  // run only, so sessions end with it).
  WalletService(std::unique_ptr<WalletStore> store, int hashingThreads, std::string sessionKey = {});
  ~WalletService() override;

  // Thread-safe; blocks on the database and on password hashing (call it off the I/O threads).
  HttpResponse handle(const HttpRequest& request) override;

  WalletStore& store();

 private:
  struct Endpoints;
  std::unique_ptr<WalletStore> store_;
  std::unique_ptr<PasswordHasher> hasher_;
  std::unique_ptr<ServiceTokens> sessions_;
  std::unique_ptr<Endpoints> endpoints_;
};

}  // namespace quorvana::server::wallet
