#pragma once
// One quorvana-server for a whole test binary (started on 127.0.0.1:0 on first use, killed by
// its pid at exit) and guest accounts on it with their room and chat tokens.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/core/World.h"
#include "platform/headless/HeadlessDriver.h"
#include "platform/net/NetBackend.h"
#include "platform/net/NetLoop.h"
#include "support/ServerProcess.h"

namespace quorvana::testing {

class LiveServer {
 public:
  // The server of this binary; port() is 0 when it did not start.
  static LiveServer& get() {
    static LiveServer server;
    return server;
  }
  int port() const { return port_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

  struct Account {
    std::string accountId;
    std::string roomsToken;
    std::string chatToken;
    bool ok() const { return !accountId.empty() && !roomsToken.empty() && !chatToken.empty(); }
  };

  // Logs a guest in with `customId` (making the account on first use) and fetches both
  // tokens, on a world and I/O thread of its own. Empty fields when a step failed.
  Account guest(const std::string& customId) const {
    World world;
    HeadlessDriver driver(world, 0.01);
    NetLoop loop;
    NetBackend backend(loop, world, url());
    Account account;
    int pending = 1;
    backend.loginWithCustomId(customId, true, [&](BackendResult r, LoginResult login) {
      if (!r.ok) return void(pending = 0);
      account.accountId = login.accountId;
      pending = 2;
      for (const char* service : {"rooms", "chat"}) {
        backend.getServiceToken(service, [&, name = std::string(service)](BackendResult t, std::string token) {
          if (t.ok) (name == "rooms" ? account.roomsToken : account.chatToken) = token;
          --pending;
        });
      }
    });
    for (int i = 0; i < 5000 && pending > 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      driver.step();
    }
    return account;
  }

 private:
  LiveServer() : folder_(std::filesystem::temp_directory_path() / ("quorvana-live-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(folder_ / "data");
    // The store stand-in signs receipts and video rewards: the coin packs and ads of the tests.
    // The relay alone: these tests raise the game's codes as plain events, with no match.
    process_ = std::make_unique<ServerProcess>(QUORVANA_SERVER_BINARY, folder_ / "data",
                                               std::vector<std::string>{"--store-standin", "--no-referee"});
    port_ = process_->waitForPort();
  }
  ~LiveServer() {
    process_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  std::filesystem::path folder_;
  std::unique_ptr<ServerProcess> process_;
  int port_ = 0;
};

}  // namespace quorvana::testing
