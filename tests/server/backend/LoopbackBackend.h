/*
 * Builds a data folder, a backend and a server for each test, in that order, and tears them down
 * in reverse. Calls go through post, which writes one raw request on a new socket and reads until
 * the connection closes, so threads of a test can call it at the same time. A session from a login
 * reply is passed back to post, or exchanged for a service token that is then tried on a room or
 * chat path. Recovery codes are picked out of the mail files in the data folder's outbox.
 */
#pragma once
// A backend over a fresh data folder behind the real server on a loopback port, with helpers
// to call it over HTTP and to open its room and chat services. Its store is SQLite, or
// PostgreSQL when the test program runs with QUORVANA_TEST_STORE=postgresql.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "server/backend/BackendApi.h"
#include "server/net/TestClient.h"
#include "server/store/TempDir.h"
#include "support/StoreImplementations.h"

namespace quorvana::server::testing {

using quorvana::testing::RawSocket;
using quorvana::testing::TestClient;
using quorvana::testing::TestServer;
using namespace std::chrono_literals;

class LoopbackBackend : public ::testing::Test {
 protected:
  explicit LoopbackBackend(net::ServerConfig config = TestServer::shortTimeouts()) {
    BackendSettings settings;
    settings.dataDir = dir_.path();
    settings.dbUrl = storeFromEnvironment().url(dir_.path());
    settings.allowNotDurable = true;  // the test databases run without fsync
    settings.tokenKey = std::string(32, 'k');  // the key of TestServer's own tokens
    std::string error;
    backend_ = openBackend(settings, error);
    // Fatal assertions cannot be used in a constructor, so a backend that did not open is recorded
    // as a failure with its error text.
    if (!backend_) ADD_FAILURE() << error;
    server_ = std::make_unique<TestServer>(config, backend_.get());
  }

  struct Answer {
    // Stays 0 when no HTTP/1.1 status line came back, so a dropped connection never equals an
    // expected status.
    int status = 0;
    nlohmann::json body;
  };

  Answer post(const std::string& path, const nlohmann::json& body, const std::string& session = "") {
    RawSocket socket(server_->port());
    // An argument of {} becomes a null json value, which would be sent as "null"; the calls expect
    // an object, so "{}" goes out instead.
    const std::string text = body.is_null() ? "{}" : body.dump();
    std::string request = "POST " + path + " HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n";
    if (!session.empty()) request += "Authorization: Bearer " + session + "\r\n";
    // "Connection: close" has the server end the connection after its reply, so readAll ends there
    // and does not wait out its ten seconds.
    request += "Content-Length: " + std::to_string(text.size()) + "\r\nConnection: close\r\n\r\n" + text;
    socket.write(request);
    bool closed = false;
    const std::string answer = socket.readAll(10s, closed);
    Answer result;
    // The prefix is nine characters long, so the three digits of the status start at index 9.
    if (answer.rfind("HTTP/1.1 ", 0) == 0) result.status = std::stoi(answer.substr(9, 3));
    const auto bodyStart = answer.find("\r\n\r\n");
    // Parsing without exceptions turns a body that is not JSON into a discarded value, and the
    // test can still check the status.
    if (bodyStart != std::string::npos) result.body = nlohmann::json::parse(answer.substr(bodyStart + 4), nullptr, false);
    return result;
  }

  bool sessionWorks(const std::string& session) { return post("/backend/userData/get", {}, session).status == 200; }

  std::string serviceToken(const std::string& service, const std::string& session) {
    const auto reply = post("/backend/token", {{"service", service}}, session);
    EXPECT_EQ(reply.status, 200) << reply.body.dump();
    EXPECT_LE(reply.body.value("expiresIn", 0), 15 * 60) << "room and chat tokens live minutes";
    return reply.body.value("token", "");
  }

  bool serviceAccepts(const char* path, const std::string& account, const std::string& token) {
    TestClient client(server_->port(), path);
    return client.authenticate(account, token);
  }

  // Returns the text between the marker and the next line end in the first mail that has the
  // marker, or an empty string if none has. Directory order is unspecified, so a test with several
  // such mails cannot choose which one it gets.
  std::string recoveryCode() {
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path() / "outbox" / "new")) {
      std::stringstream text;
      text << std::ifstream(entry.path()).rdbuf();
      const std::string mail = text.str();
      const std::string marker = "for one use:\r\n\r\n";
      const auto start = mail.find(marker);
      if (start == std::string::npos) continue;
      const auto codeStart = start + marker.size();
      return mail.substr(codeStart, mail.find("\r\n", codeStart) - codeStart);
    }
    return {};
  }

  // The order of these members matters: the server holds a plain pointer to the backend, and the
  // backend has its files in the folder, so destruction must run server, backend, folder.
  TempDir dir_;
  std::unique_ptr<BackendApi> backend_;
  std::unique_ptr<TestServer> server_;
};

}  // namespace quorvana::server::testing
