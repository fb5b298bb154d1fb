/*
 * Prepares load clients with blocking calls, before any client loop owns their sockets. An account
 * id from guestAccount() becomes the user in the auth message that both roomNode() and
 * setUpClient() send first on a new connection. Answers are searched as plain text for known
 * fields instead of being parsed as JSON. Each function reports failure through its return value
 * and leaves the reason in error.
 */
#include "ClientSetUp.h"

#include <chrono>
#include <cstdlib>

#include <boost/asio/io_context.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace beast = boost::beast;
namespace asio = boost::asio;

namespace quorvana::bench {
namespace {

std::string authRequest(const server::ServiceTokens& tokens, const std::string& user) {
  return "{\"type\":\"auth\",\"username\":\"" + user + "\",\"Token\":\"" + tokens.issue("rooms", user, std::chrono::hours(1)) +
         "\",\"appVersion\":\"1.4\"}";
}

}  // namespace

std::string guestAccount(const std::string& host, unsigned short port, const std::string& customId, std::string& error) {
  namespace http = beast::http;
  // The context only gives the stream its executor. The calls below are synchronous, so nothing
  // has to run it.
  static asio::io_context io;  // the set-up runs on one thread
  beast::tcp_stream stream(io);
  beast::error_code ec;
  // A failure stays in ec, skips the write and the read, and is reported by the check after them.
  stream.connect(asio::ip::tcp::endpoint(asio::ip::make_address(host), port), ec);
  http::request<http::string_body> request{http::verb::post, "/backend/login/custom", 11};
  request.set(http::field::host, host);
  request.set(http::field::content_type, "application/json");
  request.body() = "{\"customId\":\"" + customId + "\",\"createAccount\":true}";
  request.prepare_payload();
  if (!ec) http::write(stream, request, ec);
  beast::flat_buffer buffer;
  http::response<http::string_body> response;
  if (!ec) http::read(stream, buffer, response, ec);
  const std::string& body = response.body();
  const auto at = body.find("\"accountId\":\"");
  if (ec || at == std::string::npos) {
    error = ec ? "login: " + ec.message() : "login: " + body.substr(0, 200);
    return {};
  }
  // 13 is the length of the searched text, quotes and colon included, so begin is the first
  // character of the id.
  const auto begin = at + 13;
  return body.substr(begin, body.find('"', begin) - begin);
}

unsigned short roomNode(const std::string& host, unsigned short port, const server::ServiceTokens& tokens, const std::string& user,
                        const std::string& name, std::string& error) {
  RawWsClient probe;
  std::string answer;
  if (!probe.connect(host, port, "/rooms", error) ||
      !probe.exchange(authRequest(tokens, user), {"\"type\":\"authenticated\""}, answer, error) ||
      !probe.exchange("{\"type\":\"joinRoom\",\"name\":\"" + name + "\"}", {"\"type\":\"joined\"", "\"url\":\"ws://"},
                      answer, error)) {
    return 0;
  }
  if (answer.find("\"type\":\"joined\"") != std::string::npos) return port;
  const auto at = answer.find("\"url\":\"ws://");
  const auto end = answer.find("/rooms", at);
  const auto colon = answer.rfind(':', end);
  const int node = colon == std::string::npos || colon < at ? 0 : std::atoi(answer.c_str() + colon + 1);
  if (node <= 0 || node > 65535) error = "bad redirect: " + answer;
  return static_cast<unsigned short>(node > 0 && node <= 65535 ? node : 0);
}

bool setUpClient(LoadClient& client, const std::string& host, unsigned short port, const server::ServiceTokens& tokens, const std::string& user,
           const std::string& roomRequest, std::string& error) {
  std::string answer;
  if (!client.ws.connect(host, port, "/rooms", error) ||
      !client.ws.exchange(authRequest(tokens, user), {"\"type\":\"authenticated\""}, answer, error)) {
    return false;
  }
  // Idle clients pass no room request, so they stop here, authenticated but without an actor
  // number.
  if (roomRequest.empty()) return true;
  if (!client.ws.exchange(roomRequest, {"\"type\":\"joined\""}, answer, error)) return false;
  const auto at = answer.find("\"myActor\":");
  client.actor = at == std::string::npos ? 0 : std::atoi(answer.c_str() + at + 10);
  // The caller uses the number as an index into the room's byActor, so it is checked here first. A
  // missing field has become 0 and fails too.
  if (client.actor < 1 || client.actor > 16) {
    error = "joined without a usable actor number: " + answer.substr(0, 200);
    return false;
  }
  return true;
}

}  // namespace quorvana::bench
