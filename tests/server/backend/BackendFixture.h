#pragma once
// A backend over a fresh data folder, called directly through BackendApi::handle, with small
// helpers to post JSON and to log players in. Its store is SQLite, or PostgreSQL when the
// test program runs with QUORVANA_TEST_STORE=postgresql.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "server/backend/BackendApi.h"
#include "server/common/ServiceTokens.h"
#include "server/store/Store.h"
#include "server/store/TempDir.h"
#include "support/StoreImplementations.h"

namespace quorvana::server::testing {

struct Reply {
  int status = 0;
  // Mutable so that reading a field of a const reply takes json's non-const operator[]: a
  // missing field reads as null and fails its check, where the const one is undefined (and
  // crashed the whole test program after the failed check before it).
  mutable nlohmann::json body;
  std::vector<std::pair<std::string, std::string>> headers;

  std::string header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
      if (key == name) return value;
    }
    return {};
  }
};

class BackendFixture : public ::testing::Test {
 protected:
  BackendFixture() : key_(32, 'k') {
    for (std::size_t i = 0; i < key_.size(); ++i) key_[i] = static_cast<char>(i * 37 + 11);
    settings_.dataDir = dir_.path();
    settings_.dbUrl = storeFromEnvironment().url(dir_.path());
    settings_.allowNotDurable = true;  // the test databases run without fsync
    settings_.tokenKey = key_;
    settings_.mailFrom = "no-reply@quorvana.test";
    settings_.socialStandIn = true;
    settings_.storeStandIn = true;
    std::string error;
    backend_ = openBackend(settings_, error);
    if (!backend_) ADD_FAILURE() << error;
  }

  Reply send(const std::string& method, const std::string& path, const std::string& body,
             const std::string& session = "", const std::string& address = "127.0.0.1") {
    HttpRequest request;
    request.method = method;
    const auto question = path.find('?');
    request.path = path.substr(0, question);
    if (question != std::string::npos) request.query = path.substr(question + 1);
    request.body = body;
    if (!session.empty()) request.authorization = "Bearer " + session;
    request.remoteAddress = address;
    const HttpResponse response = backend_->handle(request);
    Reply reply{response.status, nlohmann::json::parse(response.body, nullptr, false), response.headers};
    if (response.contentType == "application/json") {
      EXPECT_FALSE(reply.body.is_discarded()) << path << " answered no JSON: " << response.body.substr(0, 200);
    }
    return reply;
  }

  Reply post(const std::string& path, const nlohmann::json& body, const std::string& session = "",
             const std::string& address = "127.0.0.1") {
    return send("POST", path, body.is_null() ? "{}" : body.dump(), session, address);
  }

  struct Player {
    std::string accountId;
    std::string session;
  };

  // A guest account of its own for `device`.
  Player guest(const std::string& device) {
    const auto reply = post("/backend/login/custom", {{"customId", device}, {"createAccount", true}});
    EXPECT_EQ(reply.status, 200) << reply.body.dump();
    return {reply.body.value("accountId", ""), reply.body.value("sessionToken", "")};
  }

  // A guest whose coins the server set to `coins` (a booking of the difference to his first coins).
  Player guestWithCoins(const std::string& device, std::int64_t coins) {
    Player player = guest(device);
    const auto rows = books().ledger(player.accountId, "Coins");
    const std::int64_t now = rows.empty() ? 0 : rows.back().balanceAfter;
    EXPECT_EQ(books().book({player.accountId, "test", "", "", "Coins", coins - now, INT64_MIN, INT64_MAX}).outcome,
              IntegerChange::Changed);
    return player;
  }

  // The backend's database through a store of its own, as a second server would see it.
  Store& books() {
    if (!books_) {
      std::string error;
      books_ = openStore(settings_.dbUrl, settings_.dataDir, error, {.allowNotDurable = true});
      EXPECT_TRUE(books_) << error;
    }
    return *books_;
  }

  // The coins the caller reads.
  std::int64_t coinsOf(const Player& player) {
    const auto reply = post("/backend/userData/get", {{"keys", {"Coins"}}}, player.session);
    return std::stoll(reply.body["data"]["Coins"]["value"].get<std::string>());
  }

  TempDir dir_;
  std::string key_;
  BackendSettings settings_;
  std::unique_ptr<BackendApi> backend_;
  std::unique_ptr<Store> books_;
};

}  // namespace quorvana::server::testing
