#pragma once
// The calls of a logged-in player about his own account and others': the display name, user
// data (anyone's public entries are readable; only one's own are writable, and never the values
// the server keeps), the friends list, and tokens for the room and chat services. Every call here runs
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
  // Closed to clients: answers 403 server_only (coins change only through the server's books).
  [[noreturn]] nlohmann::json addCoins(const BackendCall& call);
  nlohmann::json listFriends(const BackendCall& call);
  nlohmann::json addFriend(const BackendCall& call);
  nlohmann::json removeFriend(const BackendCall& call);
  nlohmann::json serviceToken(const BackendCall& call);

 private:
  BackendParts& parts_;
};

// The reply of a coin change ({"coins", "applied"}), or the ApiError of a refused one.
nlohmann::json coinChangeReply(const IntegerChangeResult& result);
// Throws 403 server_only for a client's write of the server-kept `key`.
[[noreturn]] void refuseServerKept(const std::string& key);

}  // namespace quorvana::server
