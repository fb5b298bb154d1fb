#pragma once
// The calls of a logged-in player about his own account and others': the display name, user
// data (anyone's public entries are readable; only one's own are writable), the atomic coin
// change, the friends list, and tokens for the room and chat services. Every call here runs
// with a checked session: BackendCall::accountId is the caller.

#include <nlohmann/json.hpp>

#include "server/backend/BackendParts.h"

namespace quorvana::server {

class PlayerDataEndpoints {
 public:
  explicit PlayerDataEndpoints(BackendParts& parts) : parts_(parts) {}

  nlohmann::json setDisplayName(const BackendCall& call);
  nlohmann::json getUserData(const BackendCall& call);
  nlohmann::json updateUserData(const BackendCall& call);
  nlohmann::json addCoins(const BackendCall& call);
  nlohmann::json listFriends(const BackendCall& call);
  nlohmann::json addFriend(const BackendCall& call);
  nlohmann::json removeFriend(const BackendCall& call);
  nlohmann::json serviceToken(const BackendCall& call);

  // The caller's coins + amount; with the body's optional "transactionId", at most once per id.
  IntegerChangeResult changeCoins(const BackendCall& call, std::int64_t amount);

 private:
  BackendParts& parts_;
};

// The reply of a coin change ({"coins", "applied"}), or the ApiError of a refused one.
nlohmann::json coinChangeReply(const IntegerChangeResult& result);

}  // namespace quorvana::server
