#pragma once
// A backend kept in memory that records every request: the stand-in for tests and for play
// without a server. Replies are posted to the world, so they arrive at its next frame.
#include <map>
#include <string>
#include <vector>

#include "platform/services/BackendService.h"

namespace quorvana {

class World;

class RecordingBackend : public BackendService {
 public:
  struct Request {
    std::string kind;       // "getUserData" | "updateUserData"
    std::string accountId;  // for getUserData
    UserData data;          // for updateUserData
  };

  RecordingBackend(World& world, std::string loggedInAccount);

  void getUserData(const std::string& accountId, std::function<void(BackendResult, std::optional<UserData>)> done) override;
  void updateUserData(const UserData& changes, std::function<void(BackendResult)> done) override;
  // A wheel spin answered by `spinner` (the server's draw in a test, which answers when it
  // likes); without one, refused at the next frame.
  void spinWheel(bool free, std::function<void(BackendResult, WheelSpin)> done) override;
  std::string loggedInAccount() const override { return account_; }

  std::vector<Request> requests;
  std::map<std::string, UserData> accounts;  // account id -> stored data
  std::string failWith;                      // when set, every request fails with this message
  std::function<void(bool free, std::function<void(BackendResult, WheelSpin)>)> spinner;

 private:
  World& world_;
  std::string account_;
};

}  // namespace quorvana
