#pragma once
// The reference wallet service: the twelve form-POST endpoints under /api/ that the game's wallet
// client calls, on a port of their own. The protocol names a player by his wallet id alone (no
// session, no signature), so whoever can reach the port can act for any id: an operator keeps it
// on loopback or behind a proxy that authenticates callers (see docs/protocol.md).
//
// Replies the client reads are lists written as a JSON array without blanks
// (["Login Success","42","ann","0123456789","ann@example.com",""]); the others are one line of
// text. A refusal (bad input, unknown id, not enough money) has a 4xx status and its text in the
// body, so the client's failure path books nothing and can show why.

#include <memory>

#include "server/backend/BackendApi.h"

namespace quorvana::server {
class PasswordHasher;
}

namespace quorvana::server::wallet {

class WalletStore;

class WalletService final : public BackendApi {
 public:
  WalletService(std::unique_ptr<WalletStore> store, int hashingThreads);
  ~WalletService() override;

  // Thread-safe; blocks on the database and on password hashing (call it off the I/O threads).
  HttpResponse handle(const HttpRequest& request) override;

  WalletStore& store();

 private:
  struct Endpoints;
  std::unique_ptr<WalletStore> store_;
  std::unique_ptr<PasswordHasher> hasher_;
  std::unique_ptr<Endpoints> endpoints_;
};

}  // namespace quorvana::server::wallet
