#pragma once
// The hosted backend as the game sees it: accounts, per-user key/value data, friends, tokens.
// Replies arrive later, on the world's main thread (never inside the call).
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace quorvana {

using UserData = std::map<std::string, std::string>;

struct BackendResult {
  bool ok = false;
  std::string error;  // the service's message when !ok
};

class BackendService {
 public:
  virtual ~BackendService() = default;

  // The public user data of any account (all keys).
  virtual void getUserData(const std::string& accountId,
                           std::function<void(BackendResult, std::optional<UserData>)> done) = 0;
  // Writes `changes` into the logged-in account's data with public read permission.
  virtual void updateUserData(const UserData& changes, std::function<void(BackendResult)> done) = 0;
};

}  // namespace quorvana
