#pragma once
// Devices for the online tests: a World with the online manager's services (a FakeBackend on
// accounts shared by the test, preferences and a credential store kept in memory, and, when a
// hub is given, the in-process room service), the login, menu and match scenes registered.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "online/FakeBackend.h"
#include "platform/core/World.h"
#include "platform/services/CredentialStore.h"
#include "platform/services/FilePrefs.h"

namespace quorvana {
class OnlineManager;
class GameDevice;
class StartScriptController;
class LocalRoomHub;
class LocalRoomClient;
}

namespace quorvana::testing {

class MemoryCredentials : public CredentialStore {
 public:
  std::optional<std::string> get(std::string_view name) const override {
    auto it = secrets.find(std::string(name));
    if (it == secrets.end()) return std::nullopt;
    return it->second;
  }
  bool set(std::string_view name, std::string_view secret) override {
    secrets[std::string(name)] = std::string(secret);
    return true;
  }
  void remove(std::string_view name) override { secrets.erase(std::string(name)); }
  std::map<std::string, std::string> secrets;
};

// What survives a restart of the program on one device: its preferences and secrets.
struct Profile {
  std::shared_ptr<FilePrefs> prefs = std::make_shared<FilePrefs>(std::filesystem::path{});
  std::shared_ptr<MemoryCredentials> credentials = std::make_shared<MemoryCredentials>();
  std::shared_ptr<CredentialStore> sealed;  // when set, used instead of `credentials` (files of a profile folder)
};

struct OnlineDevice {
  std::unique_ptr<GameDevice> device;  // built by the game's composition root with stand-in services
  World* world = nullptr;
  std::shared_ptr<FakeBackend> backend;
  Profile profile;

  std::shared_ptr<LocalRoomClient> rooms;  // with a hub

  OnlineDevice(const std::string& name, std::shared_ptr<FakeAccounts> accounts, Profile profile = {}, std::uint64_t seed = 1,
               LocalRoomHub* hub = nullptr);
  ~OnlineDevice();
  // Loads "LoginSplash" (its manager logs in by itself when a login type is stored).
  void start();
  OnlineManager* online() const;
  StartScriptController* startScreen() const;
  const std::string& scene() const { return world->sceneName(); }
  bool logHas(const std::string& line) const { return world->log().has(line); }
};

}  // namespace quorvana::testing
