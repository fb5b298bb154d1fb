/*
 * Answers backend requests from the in-memory accounts map. Each call is recorded before anything
 * else, so refused calls appear in requests too, and a non-empty failWith then overrides the
 * normal answer. Reads may name any account, updates go to the logged-in one, and replies pass
 * through world_.post, except for a spin handed to spinner.
 */
#include "platform/services/RecordingBackend.h"

#include "platform/core/World.h"

namespace quorvana {

RecordingBackend::RecordingBackend(World& world, std::string loggedInAccount)
    : world_(world), account_(std::move(loggedInAccount)) {}

void RecordingBackend::getUserData(const std::string& accountId,
                                   std::function<void(BackendResult, std::optional<UserData>)> done) {
  requests.push_back({"getUserData", accountId, {}});
  if (!failWith.empty()) {
    world_.post([done, error = failWith] { done({false, error}, std::nullopt); });
    return;
  }
  auto it = accounts.find(accountId);
  if (it == accounts.end()) {
    world_.post([done] { done({false, "User not found"}, std::nullopt); });
    return;
  }
  // The reply holds a copy taken now, so an update made before delivery does not show in it.
  world_.post([done, data = it->second] { done({true, {}}, data); });
}

void RecordingBackend::updateUserData(const UserData& changes, std::function<void(BackendResult)> done) {
  requests.push_back({"updateUserData", account_, changes});
  if (!failWith.empty()) {
    world_.post([done, error = failWith] {
      if (done) done({false, error});
    });
    return;
  }
  // Merges key by key: keys absent from changes keep their value, and empty changes create no
  // account entry.
  for (const auto& [key, value] : changes) accounts[account_][key] = value;
  world_.post([done] {
    if (done) done({true, {}});
  });
}

void RecordingBackend::spinWheel(bool free, std::function<void(BackendResult, WheelSpin)> done) {
  requests.push_back({free ? "spinWheel free" : "spinWheel paid", account_, {}});
  if (spinner && failWith.empty()) {
    spinner(free, std::move(done));
    return;
  }
  world_.post([done, error = failWith.empty() ? std::string("no server draws the wheel") : failWith] {
    done({false, error, "unsupported"}, {});
  });
}

}  // namespace quorvana
