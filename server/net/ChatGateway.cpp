/*
 * Text from a connection is split into lines, which ChatClient parses with readChatRequest and
 * turns into hub calls; these fill a ChatOutbox that State::deliver sends out as frames. All
 * clients share one State, whose map leads from the ids the hub names as recipients to live
 * connections. The first readable request has to pass authenticate, which enters the client in the
 * hub and then in the map; onClosed takes it out in the same order. Status changes made elsewhere
 * reach deliver through the callback set in the constructor.
 */
#include "server/net/ChatGateway.h"

#include <mutex>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "server/chat/ChatHub.h"
#include "server/net/ChatWire.h"
#include "server/net/ClientAuth.h"
#include "server/net/JsonText.h"
#include "server/net/Log.h"
#include "server/net/SenderBudget.h"

namespace quorvana::server::net {

using nlohmann::json;
using namespace quorvana::server::chat;

namespace {

// By default dump throws on a string that is not valid UTF-8; the replace handler writes U+FFFD
// instead. Indent -1 keeps the object on one line, as the protocol separates messages by line
// breaks.
std::string dump(const json& message) { return message.dump(-1, ' ', false, json::error_handler_t::replace); }

// std::visit picks the overload by the notice's type, so a new kind of notice needs its own
// operator() here.
std::string writeChatNotice(const ChatNotice& notice) {
  struct Writer {
    json operator()(const Subscribed& n) const { return {{"type", "subscribed"}, {"channels", n.channels}}; }
    json operator()(const Unsubscribed& n) const { return {{"type", "unsubscribed"}, {"channels", n.channels}}; }
    json operator()(const ChannelMessage& n) const {
      return {{"type", "channelMessage"}, {"channel", n.channel}, {"sender", n.sender}, {"message", n.message}};
    }
    json operator()(const PrivateMessage& n) const {
      return {{"type", "privateMessage"}, {"sender", n.sender}, {"target", n.target}, {"message", n.message}};
    }
    json operator()(const StatusUpdate& n) const { return {{"type", "status"}, {"user", n.user}, {"status", n.status}}; }
  };
  return dump(std::visit(Writer{}, notice));
}

}  // namespace

struct ChatGateway::State {
  State(const ServerConfig& c, Metrics& m, TokenCheck t, Presence& p) : config(c), metrics(m), tokens(t), hub(p) {}

  // Config and metrics are references and must outlive the State, which every ChatClient keeps
  // alive even after the gateway is gone.
  const ServerConfig& config;
  Metrics& metrics;
  TokenCheck tokens;
  ChatHub hub;
  // Guards connections, which handlers on different loops read and change.
  std::mutex mutex;
  std::unordered_map<ClientId, std::weak_ptr<Connection>> connections;

  void deliver(ChatOutbox& out) {
    for (auto& delivery : out) {
      // Serialised before the lock is taken, so other loops do not wait for the JSON work.
      Frame frame = makeFrame(writeChatNotice(delivery.notice));
      std::lock_guard lock(mutex);
      for (ClientId id : delivery.recipients) {
        auto it = connections.find(id);
        // A recipient may have left after the hub listed it; its id is then skipped.
        if (it == connections.end()) continue;
        if (auto connection = it->second.lock()) connection->send(frame);
      }
    }
    out.clear();
  }
};

namespace {

class ChatClient final : public ConnectionHandler {
 public:
  // budget_ is built from state_->config, so state_ must stay declared before it.
  ChatClient(std::shared_ptr<ChatGateway::State> state, std::shared_ptr<Connection> connection)
      : state_(std::move(state)), connection_(connection), id_(connection->id()), budget_(state_->config) {}

  void onMessage(std::string_view text) override {
    forEachLine(text, [&](std::string_view line) {
      // Asked again before each line: one met while the sender is flooding is dropped unparsed,
      // with no reply.
      if (!budget_.flooding()) handle(line);
    });
    budget_.endOfMessage(connection_.lock().get(), state_->metrics);
  }

  void onClosed() override {
    // Until authenticate succeeds neither the hub nor the map holds this id, so there is nothing
    // to undo.
    if (!authenticated_) return;
    ChatOutbox out;
    state_->hub.disconnect(id_, out);
    {
      // The scope releases the mutex before deliver locks it again; holding it across that call
      // would deadlock.
      std::lock_guard lock(state_->mutex);
      state_->connections.erase(id_);
    }
    state_->deliver(out);
  }

 private:
  void reply(std::string text) {
    if (auto c = connection_.lock()) c->send(makeFrame(std::move(text)));
  }

  void bad(std::string_view op, std::string_view why) {
    state_->metrics.error(ErrorKind::BadMessage);
    reply(writeError(op, "BadMessage", why));
  }

  void handle(std::string_view line) {
    ChatRequest request;
    std::string why;
    const ChatRead read = readChatRequest(line, authenticated_, request, why);
    if (read == ChatRead::NotARequest) return bad("", why);
    const std::string& op = request.op;
    state_->metrics.chatMessage();
    if (!authenticated_) return authenticate(op, request.document);

    const bool sends = op == "publish" || op == "privateMessage";
    // Charged before the field check below, so a malformed publish uses up budget like a good one.
    if (sends && !budget_.admit(connection_.lock().get(), state_->metrics, op, line.size())) return;
    if (read == ChatRead::BadFields) return bad(op, why);
    ChatOutbox out;
    ChatError error = ChatError::None;
    if (op == "subscribe") {
      error = state_->hub.subscribe(id_, request.names, out);
    } else if (op == "unsubscribe") {
      error = state_->hub.unsubscribe(id_, request.names, out);
    } else if (op == "addFriends") {
      error = state_->hub.addFriends(id_, request.names, out);
    } else if (op == "removeFriends") {
      error = state_->hub.removeFriends(id_, request.names);
    } else if (op == "publish") {
      error = state_->hub.publish(id_, request.to, request.text, out);
    } else if (op == "privateMessage") {
      error = state_->hub.sendPrivate(id_, request.to, request.text, out);
    } else if (op == "setStatus") {
      const auto value = request.status;
      // The range is checked in 64 bits before the cast: 4294967296 would otherwise narrow to 0
      // and pass as a valid status.
      error = value < 0 || value > kMaxStatus ? ChatError::BadStatus : state_->hub.setStatus(id_, static_cast<int>(value), out);
    } else {
      return bad(op, op == "auth" ? "already authenticated" : "unknown message type");
    }
    // A refused request returns here, so whatever is in its outbox is not delivered.
    if (error != ChatError::None) {
      state_->metrics.error(ErrorKind::Refused);
      reply(writeError(op, chatErrorCode(error), chatErrorReason(error)));
      return;
    }
    state_->deliver(out);
  }

  void authenticate(const std::string& op, const json& message) {
    std::string why = "the first message must be auth";
    ClientIdentity identity;
    auto connection = connection_.lock();
    // The order matters: the hub is asked last, so a bad token or a vanished connection leaves no
    // entry in it. For any other op, why keeps its initial text.
    if (op == "auth" && net::authenticate(message, state_->tokens, "chat", identity, why) && connection &&
        state_->hub.connect(id_, identity.userName) == ChatError::None) {
      authenticated_ = true;
      connection->authenticated();
      {
        std::lock_guard lock(state_->mutex);
        state_->connections[id_] = connection;
      }
      // Sent after the map entry exists, so a client that has read this reply can already be
      // reached by deliver.
      reply(dump({{"type", "authenticated"}, {"userId", identity.userName}}));
      return;
    }
    state_->metrics.error(ErrorKind::AuthFailed);
    logLine(LogLevel::Info, "chat_auth_failed",
            {{"conn", std::to_string(id_)}, {"remote", connection ? connection->remoteAddress() : std::string("unknown")}});
    // The error goes out before the close, since frames sent after a close are dropped.
    reply(writeError("auth", "AuthFailed", why));
    if (connection) connection->close(CloseCode::PolicyViolation, "authentication failed");
  }

  std::shared_ptr<ChatGateway::State> state_;
  std::weak_ptr<Connection> connection_;
  ClientId id_;
  bool authenticated_ = false;
  SenderBudget budget_;
};

}  // namespace

ChatGateway::ChatGateway(const ServerConfig& config, Metrics& metrics, TokenCheck tokens, Presence& presence)
    : state_(std::make_shared<State>(config, metrics, tokens, presence)) {
  // Friends connected here hear of status changes made through other servers.
  presence.onRemoteChange([weak = std::weak_ptr<State>(state_)](const std::string& user, int status) {
    // The weak pointer lets the callback outlive the gateway: it does nothing once the State is
    // gone, and otherwise holds it until delivery ends.
    auto state = weak.lock();
    if (!state) return;
    ChatOutbox out;
    state->hub.remoteStatus(user, status, out);
    state->deliver(out);
  });
}

ChatGateway::~ChatGateway() = default;

std::unique_ptr<ConnectionHandler> ChatGateway::open(std::shared_ptr<Connection> connection) {
  return std::make_unique<ChatClient>(state_, std::move(connection));
}

}  // namespace quorvana::server::net
