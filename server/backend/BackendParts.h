#pragma once
// Everything the endpoints share, owned by Backend: the store, the token signer, the password
// hasher, the social directory, the mailer and the attempt limiters, with the limits and
// lifetimes the endpoints apply. Each part is thread-safe on its own.

#include <chrono>
#include <memory>
#include <string>

#include "server/backend/AttemptLimiter.h"
#include "server/backend/BackendApi.h"
#include "server/backend/MatchBooks.h"
#include "server/common/JsonRequest.h"
#include "server/backend/Mailer.h"
#include "server/backend/PasswordHasher.h"
#include "server/common/ServiceTokens.h"
#include "server/common/SocialNetwork.h"
#include "server/backend/TokenGenerations.h"
#include "server/backend/TurnsPerKey.h"
#include "server/records/MatchRecords.h"
#include "server/store/Store.h"

namespace quorvana::server {

constexpr std::chrono::seconds kSessionLifetime{24 * 3600};
// Room and chat tokens are checked once, when a connection opens: short, so a revoked session
// cannot open new connections for long. Clients fetch a fresh one for every connection.
constexpr std::chrono::seconds kServiceTokenLifetime{10 * 60};
constexpr std::chrono::seconds kDeviceTokenLifetime{180 * 24 * 3600};
constexpr std::chrono::seconds kRecoveryLifetime{3600};
constexpr std::size_t kMaxDataKeys = 100;
constexpr std::size_t kMaxFriends = 500;
constexpr std::size_t kMaxAccountIdBytes = 64;
constexpr std::int64_t kMaxCoinChange = 1000000000;

struct BackendParts {
  BackendParts(std::unique_ptr<Store> storeIn, const std::string& tokenKey, int hashingThreads,
               std::unique_ptr<SocialNetwork> socialIn, std::unique_ptr<Mailer> mailerIn, std::string mailFromIn,
               int guestAccountsPerAddressPerHour = 30)
      : store(std::move(storeIn)),
        generations(*store),
        tokens(tokenKey),
        hasher(hashingThreads, 64, std::chrono::seconds(10)),
        social(std::move(socialIn)),
        mailer(std::move(mailerIn)),
        mailFrom(std::move(mailFromIn)),
        guestAccountsPerAddress(guestAccountsPerAddressPerHour, std::chrono::hours(1)) {}

  std::unique_ptr<Store> store;
  TokenGenerations generations;
  ServiceTokens tokens;
  PasswordHasher hasher;
  std::unique_ptr<SocialNetwork> social;  // null unless the stand-in runs
  std::unique_ptr<Mailer> mailer;
  std::string mailFrom;
  // Failed logins: 5 per account and 20 per address within 5 minutes.
  AttemptLimiter failedLoginsPerAccount{5, std::chrono::minutes(5)};
  AttemptLimiter failedLoginsPerAddress{20, std::chrono::minutes(5)};
  // Recovery mails, sent or not: 3 per address and e-mail, 10 per network address, per hour.
  AttemptLimiter recoveriesPerEmail{3, std::chrono::hours(1)};
  AttemptLimiter recoveriesPerAddress{10, std::chrono::hours(1)};
  // Guest accounts made per network address: free accounts must not buy fresh allowances
  // (room-code guesses are limited per account too).
  AttemptLimiter guestAccountsPerAddress;
  // Password hashes of one account run one at a time, with at most 3 more waiting.
  TurnsPerKey hashTurns{3, std::chrono::seconds(5)};
  // The store stand-in (receipts without payment, the ad network's rewards): tests and local play only.
  bool storeStandIn = false;
  // Checks the rewards the ad network signs for a video watched to its end; null: no video pays.
  std::unique_ptr<ServiceTokens> adRewards;
  std::int64_t videoReward = 100;  // coins for one rewarded video
  std::unique_ptr<MatchBooks> matchBooks;
  // The records of refereed matches (replays, history, face counts); null: none are kept.
  std::unique_ptr<records::MatchRecords> matchRecords;
};

// One call as an endpoint sees it: the request, its parsed body and, for calls that need a
// session, the caller's account id and the session's token generation (checked by Backend
// before the endpoint runs).
struct BackendCall {
  const HttpRequest& request;
  const JsonRequest& body;
  std::string accountId;
  std::int64_t generation = 0;
};

}  // namespace quorvana::server
