/*
 * Keeps one chat connection alive across failures and turns JSON lines into listener calls.
 * connect() leads through attempt() to open(), which creates a socket and sends the auth message;
 * received text goes through onText() and handleLine() to a reader in Incoming, which checks the
 * fields before it notifies listeners. When the socket closes, onClosed() schedules a retry that
 * comes back to attempt(). Delayed work carries the generation_ it was made under and does nothing
 * once that number has moved on. Requests pass through send(), which refuses them until the server
 * has authenticated this client.
 */
#include "platform/net/NetChatClient.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/core/World.h"
#include "platform/net/NetLoop.h"
#include "platform/net/WebSocketClient.h"
#include "platform/net/WireJson.h"

namespace quorvana {

using nlohmann::json;

// ---------------------------------------------------------------- the server's messages

struct NetChatClient::Incoming {
  static void authenticated(NetChatClient& c, const json&) {
    // A repeated message stops here, so the friends are not registered twice and listeners hear of
    // one connection once.
    if (c.authenticated_) return c.world_.log().write("Chat: unexpected authenticated, dropped");
    c.authenticated_ = true;
    c.tokenRefused_ = false;
    // The pause is reset here and not when a socket opens: a server that accepts connections but
    // never authenticates keeps facing growing pauses.
    c.backoff_.reset();
    // authenticated_ must already be true, because send() refuses otherwise. The whole list goes
    // out, including friends added while offline.
    if (!c.friends_.empty()) c.send(wire::dump({{"type", "addFriends"}, {"users", c.friends_}}));
    c.listeners_.notify([](ChatListener& l) { l.onChatConnected(); });
  }

  static void subscribed(NetChatClient& c, const json& message) {
    std::vector<std::string> channels;
    auto list = message.find("channels");
    if (list == message.end() || !wire::readTexts(*list, channels)) return c.world_.log().write("Chat: bad subscribed, dropped");
    c.listeners_.notify([&](ChatListener& l) { l.onSubscribed(channels); });
  }

  static void channelMessage(NetChatClient& c, const json& message) {
    std::string channel, sender, text;
    if (!wire::readText(message, "channel", channel) || !wire::readText(message, "sender", sender) ||
        !wire::readText(message, "message", text)) {
      return c.world_.log().write("Chat: bad channelMessage, dropped");
    }
    c.listeners_.notify([&](ChatListener& l) { l.onChannelMessage(channel, sender, text); });
  }

  static void privateMessage(NetChatClient& c, const json& message) {
    std::string sender, target, text;
    if (!wire::readText(message, "sender", sender) || !wire::readText(message, "target", target) ||
        !wire::readText(message, "message", text)) {
      return c.world_.log().write("Chat: bad privateMessage, dropped");
    }
    c.listeners_.notify([&](ChatListener& l) { l.onPrivateMessage(sender, target, text); });
  }

  static void status(NetChatClient& c, const json& message) {
    std::string user;
    int value = 0;
    if (!wire::readText(message, "user", user) || !wire::readInt(message, "status", value)) {
      return c.world_.log().write("Chat: bad status, dropped");
    }
    c.listeners_.notify([&](ChatListener& l) { l.onStatusUpdate(user, value); });
  }

  // The results of the reads are ignored on purpose of tolerance: a missing field stays empty and
  // the line is still logged, with "request" standing in for an absent op. Listeners are not told.
  static void error(NetChatClient& c, const json& message) {
    std::string op, code, reason;
    wire::readText(message, "op", op);
    wire::readText(message, "code", code);
    wire::readText(message, "reason", reason);
    c.world_.log().write("Chat: " + (op.empty() ? std::string("request") : op) + " refused: " + code + " " + reason);
    // onClosed() reads this flag to report AuthenticationFailed, and attempt() reads it to ask for
    // another token.
    if (op == "auth") c.tokenRefused_ = true;  // the server closes the connection next
  }

  // Gives a known message with no work its own table entry; without it handleLine() would log the
  // type as unknown.
  static void ignored(NetChatClient&, const json&) {}
};

// ---------------------------------------------------------------- the connection

NetChatClient::NetChatClient(NetLoop& loop, World& world, std::string url, ReconnectPolicy policy)
    : loop_(loop), world_(world), url_(std::move(url)), backoff_(policy) {}

// Defined here because the header only forward-declares WebSocketClient, and unique_ptr needs the
// full type to delete it. Destroying alive_ also expires the weak pointers held by posted calls,
// which then return early.
NetChatClient::~NetChatClient() = default;

// True means an attempt has begun, not that chat is usable; that is reported by onChatConnected. A
// second call before disconnect() returns false and leaves the running connection and its settings
// alone.
bool NetChatClient::connect(ChatConnectSettings settings) {
  if (started_ || settings.appVersion.empty() || settings.userId.empty() || settings.token.empty()) return false;
  settings_ = std::move(settings);
  started_ = true;
  tokenRefused_ = false;
  attempts_ = 0;
  backoff_.reset();
  attempt();
  return true;
}

void NetChatClient::disconnect() {
  if (!started_) return;
  started_ = false;
  ++generation_;  // a pending retry or token request now does nothing
  socket_.reset();
  authenticated_ = false;
  // Posted so that no listener runs inside the caller's disconnect(). If connect() is called again
  // before that frame, started_ is true and the notice is skipped.
  world_.post([this, alive = std::weak_ptr<bool>(alive_)] {
    if (alive.expired() || started_) return;
    const ChatDisconnect cause{ChatDisconnectCause::ClientDisconnect, "disconnected by the client", false};
    listeners_.notify([&](ChatListener& l) { l.onChatDisconnected(cause); });
  });
}

// The first attempt uses the token given to connect(): attempts_ is 0, open() raises it to 1, and
// the attempt after a lost connection therefore goes to refreshToken. Without a refreshToken
// callback the held token is used again each time.
void NetChatClient::attempt() {
  const int generation = ++generation_;
  // Chat tokens live minutes: every reconnection asks for a fresh one, not only after a refusal.
  if ((attempts_ == 0 && !tokenRefused_) || !settings_.refreshToken) return open();
  world_.log().write("Chat: asking for a fresh token");
  // The answer may come after a disconnect(), a newer attempt or destruction, so all three are
  // checked before a member is changed. It works on members without a lock, so the owner must call
  // it on the main thread.
  settings_.refreshToken([this, generation, alive = std::weak_ptr<bool>(alive_)](std::string token) {
    if (alive.expired() || generation != generation_ || !started_) return;
    if (token.empty()) {
      world_.log().write("Chat: no fresh token");
      // No socket was opened, so attempts_ stays as it was and listeners hear nothing; only the
      // pause grows.
      return scheduleRetry();
    }
    settings_.token = std::move(token);
    tokenRefused_ = false;
    open();
  });
}

void NetChatClient::open() {
  ++attempts_;
  authenticated_ = false;
  socket_ = std::make_unique<WebSocketClient>(loop_, world_,
                                              WebSocketClient::Handlers{nullptr,
                                                                        [this](const std::string& text) { onText(text); },
                                                                        [this](const std::string& reason) { onClosed(reason); }});
  // Goes to the socket directly because send() would refuse it before authentication. It is handed
  // over before connect(), ahead of any other message.
  socket_->send(wire::dump({{"type", "auth"}, {"username", settings_.userId}, {"Token", settings_.token}, {"appVersion", settings_.appVersion}}));
  socket_->connect(url_);
}

void NetChatClient::onClosed(const std::string& reason) {
  if (!started_) return;
  ChatDisconnect cause{ChatDisconnectCause::ConnectionLost, reason, true};
  // A refused token also leaves authenticated_ false, so this test must come first or the failure
  // would be reported as ConnectFailed. Both tests need the flags as they were before the reset
  // below.
  if (tokenRefused_) {
    cause.cause = ChatDisconnectCause::AuthenticationFailed;
  } else if (!authenticated_) {
    cause.cause = ChatDisconnectCause::ConnectFailed;
  }
  socket_.reset();
  authenticated_ = false;
  world_.log().write("Chat: disconnected: " + reason);
  // Scheduled before listeners are told, so a listener that calls disconnect() raises generation_
  // past the retry's number and cancels it. In the other order the retry would be set up after the
  // disconnect.
  scheduleRetry();
  listeners_.notify([&](ChatListener& l) { l.onChatDisconnected(cause); });
}

// The retry keeps the number it was scheduled under: if that is 6 and disconnect() makes it 7, the
// retry wakes, sees the mismatch and stops.
void NetChatClient::scheduleRetry() {
  const double pause = backoff_.next();
  const int generation = ++generation_;
  world_.log().write("Chat: connecting again in " + std::to_string(pause) + " s");
  // Captured as its own reference so that the I/O thread does not reach through `this` to find the
  // world.
  World& world = world_;
  loop_.postAfter(pause, [&world, generation, alive = std::weak_ptr<bool>(alive_), this] {
    // On the I/O thread: only hand the retry to the main thread, where `this` lives.
    if (alive.expired()) return;
    world.post([this, generation, alive] {
      if (alive.expired() || generation != generation_ || !started_) return;
      attempt();
    });
  });
}

void NetChatClient::onText(const std::string& text) {
  // One text may carry several lines. The second function is the condition for going on: once a
  // handler has led to a disconnect, socket_ is null and the remaining lines are skipped.
  wire::forEachLine(text, [this](const std::string& line) { handleLine(line); }, [this] { return socket_ != nullptr; });
}

void NetChatClient::handleLine(const std::string& line) {
  json message;
  std::string type;
  if (!wire::parseMessage(line, message, type)) {
    return world_.log().write("Chat: a message that is not a JSON object with a type, dropped");
  }
  using Handler = void (*)(NetChatClient&, const json&);
  static const std::pair<const char*, Handler> kHandlers[] = {
      {"authenticated", &Incoming::authenticated},   {"subscribed", &Incoming::subscribed},
      {"unsubscribed", &Incoming::ignored},           {"channelMessage", &Incoming::channelMessage},
      {"privateMessage", &Incoming::privateMessage}, {"status", &Incoming::status},
      {"error", &Incoming::error},
  };
  for (const auto& [name, handler] : kHandlers) {
    if (type == name) return handler(*this, message);
  }
  // Cutting the type to 32 characters bounds the log line whatever the server sends.
  world_.log().write("Chat: unknown message type " + type.substr(0, 32) + ", dropped");
}

// ---------------------------------------------------------------- requests

bool NetChatClient::send(std::string message) {
  // A refused message is not kept for later. True means it was handed to the socket, not that the
  // server accepted it.
  if (!authenticated_ || !socket_) return false;
  socket_->send(std::move(message));
  return true;
}

bool NetChatClient::subscribe(const std::vector<std::string>& channels) {
  return send(wire::dump({{"type", "subscribe"}, {"channels", channels}}));
}

bool NetChatClient::unsubscribe(const std::vector<std::string>& channels) {
  return send(wire::dump({{"type", "unsubscribe"}, {"channels", channels}}));
}

bool NetChatClient::publish(const std::string& channel, const std::string& message) {
  return send(wire::dump({{"type", "publish"}, {"channel", channel}, {"message", message}}));
}

bool NetChatClient::sendPrivateMessage(const std::string& target, const std::string& message) {
  return send(wire::dump({{"type", "privateMessage"}, {"target", target}, {"message", message}}));
}

bool NetChatClient::setOnlineStatus(int status) {
  // Out-of-range values such as -1 or 256 give the same false as a missing connection.
  if (status < 0 || status > 255) return false;
  return send(wire::dump({{"type", "setStatus"}, {"status", status}}));
}

// friends_ is updated even while offline, and the result of send() is ignored, because
// authenticated() sends the full list on the next connection. With "a" held, adding "a", "b", "b"
// and an empty name sends only "b".
void NetChatClient::addFriends(const std::vector<std::string>& users) {
  std::vector<std::string> added;
  for (const auto& user : users) {
    if (user.empty() || std::find(friends_.begin(), friends_.end(), user) != friends_.end()) continue;
    friends_.push_back(user);
    added.push_back(user);
  }
  if (!added.empty()) send(wire::dump({{"type", "addFriends"}, {"users", added}}));
}

void NetChatClient::removeFriends(const std::vector<std::string>& users) {
  std::vector<std::string> removed;
  for (const auto& user : users) {
    // std::erase returns how many entries went, so names not held, or repeated in the request, are
    // not sent. Offline, the name is simply missing from the next registration.
    if (std::erase(friends_, user) > 0) removed.push_back(user);
  }
  if (!removed.empty()) send(wire::dump({{"type", "removeFriends"}, {"users", removed}}));
}

}  // namespace quorvana
