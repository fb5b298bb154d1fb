#include "wallet/WalletRequest.h"

#include <algorithm>
#include <cstdint>
#include <random>

#include "platform/core/Component.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/services/DeviceServices.h"
#include "wallet/WalletEndpoints.h"
#include "wallet/WalletListReply.h"
#include "wallet/WalletPlayer.h"

namespace quorvana {

namespace {

constexpr std::size_t kLoginElements = 6;

// Reply text from outside goes to the log on one line of bounded length.
std::string oneLine(std::string_view text) {
  constexpr std::size_t kMaxLogged = 2000;
  std::string out;
  // substr clamps to the text's length, so shorter texts pass whole; 2001 bytes give the first
  // 2000 and "...".
  for (char c : text.substr(0, kMaxLogged)) out += (c == '\n' || c == '\r') ? ' ' : c;
  if (text.size() > kMaxLogged) out += "...";
  return out;
}

void logOutcome(Log& log, WalletLog style, const WalletReply& reply) {
  // Failures are handled ahead of the switch, so the Balance style, silent on success, still
  // reports them.
  if (!reply.ok) {
    log.write((style == WalletLog::Shop ? "error is " : "API Error: ") + oneLine(reply.error));
    return;
  }
  switch (style) {
    case WalletLog::Standard:
      log.write("Data sent successfully!");
      log.write(oneLine(reply.body));
      break;
    case WalletLog::Login:
      log.write("Data sent successfully!");
      log.write(oneLine(loginReplyForLog(reply.body)));
      break;
    case WalletLog::Shop:
      log.write("Request sent successfully!");
      log.write("Received: " + oneLine(reply.body));
      break;
    case WalletLog::Balance:
      break;
  }
}

}  // namespace

std::string newWalletRequestId() {
  // Not the world's random source, which replays the same numbers for the same seed: an id
  // must never come back in a later run. The system's source seeds a generator once per
  // process; drawing every digit from it cost a slow hardware read per digit at each match
  // setup.
  static std::mt19937_64 generator = [] {
    std::random_device source;
    std::seed_seq seed{source(), source(), source(), source()};
    return std::mt19937_64(seed);
  }();
  static const char kHex[] = "0123456789abcdef";
  std::string id = "r";
  for (int half = 0; half < 2; ++half) {
    std::uint64_t bits = generator();
    for (int i = 0; i < 12; ++i, bits >>= 4) id += kHex[bits & 0xF];
  }
  return id;
}

std::string loginReplyForLog(std::string_view body) {
  const std::size_t count = readListReply(body).size();
  if (count != kLoginElements) return "a login reply of " + std::to_string(count) + " elements";
  // Six elements mean five commas, so rfind finds one. ["m","7","n","1","e","p"] is cut to
  // ["m","7","n","1","e", and the bracket lost with the last element is put back.
  std::string_view shown = body.substr(0, body.rfind(','));
  return std::string(shown) + "]";
}

void postWalletForm(World& world, Ref<Component> owner, std::string_view path, FormFields fields, WalletLog log,
                    std::function<void(const WalletReply&)> handle) {
  // Every call but the login and the registration names the player by his wallet session, and
  // every money call carries a request id of its own (a caller's own id, when it gave one, stays).
  const bool opening = path == wallet::API_URL_Login || path == wallet::API_URL_newPlayer;
  if (!opening) {
    if (const std::string session = walletSession(world); !session.empty()) fields.emplace_back("session", session);
    const bool money = path != wallet::API_URL_getbalance && path != wallet::leavegameapi;
    const bool hasId = std::any_of(fields.begin(), fields.end(), [](const auto& field) { return field.first == "requestid"; });
    if (money && !hasId) fields.emplace_back("requestid", newWalletRequestId());
  }
  auto http = services(world).http;
  if (!http) {
    world.log().write(std::string(log == WalletLog::Shop ? "error is " : "API Error: ") + "no connection");
    return;
  }
  http->postForm(walletUrl(world, path), fields,
                 [owner, log, handle = std::move(handle)](const HttpResponse& response) {
                   Component* component = owner.get();
                   if (!component || !component->isActiveAndEnabled()) return;
                   WalletReply reply;
                   reply.ok = !response.transportError && !response.httpError;
                   reply.body = response.body;
                   reply.error = response.error.empty() ? "request failed" : response.error;
                   logOutcome(component->log(), log, reply);
                   if (handle) handle(reply);
                 });
}

}  // namespace quorvana
