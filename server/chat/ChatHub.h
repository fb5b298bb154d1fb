#pragma once
// The chat service's rules without I/O: connected users, channel subscriptions and channel
// messages, private messages (also echoed to the sender's own connections), own status,
// and friends registered for presence, who are told of every status change of theirs,
// including going offline when their last connection ends. Thread-safe (one mutex: chat
// traffic is light next to room events). Nothing is stored for users who are offline.

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "server/chat/Presence.h"

namespace quorvana::server::chat {

using ClientId = std::uint64_t;

struct ChatLimits {
  std::size_t maxNameBytes = 64;      // user ids and channel names
  std::size_t maxMessageBytes = 4096;
  std::size_t maxChannels = 16;       // per connection
  std::size_t maxFriends = 512;       // per connection
};

struct Subscribed { std::vector<std::string> channels; };
struct Unsubscribed { std::vector<std::string> channels; };
struct ChannelMessage { std::string channel, sender, message; };
struct PrivateMessage { std::string sender, target, message; };
struct StatusUpdate { std::string user; int status = kOffline; };

using ChatNotice = std::variant<Subscribed, Unsubscribed, ChannelMessage, PrivateMessage, StatusUpdate>;

struct ChatDelivery {
  std::vector<ClientId> recipients;
  ChatNotice notice;
};
using ChatOutbox = std::vector<ChatDelivery>;

enum class ChatError { None, NotConnected, BadName, BadStatus, TooLong, TooMany };
const char* chatErrorCode(ChatError error);
const char* chatErrorReason(ChatError error);

class ChatHub {
 public:
  explicit ChatHub(Presence& presence, ChatLimits limits = {});

  // `client` is a new connection of `user` (a user may hold several).
  ChatError connect(ClientId client, const std::string& user);
  // The connection ended; with the user's last one, his watchers see him go offline.
  void disconnect(ClientId client, ChatOutbox& out);

  ChatError subscribe(ClientId client, const std::vector<std::string>& channels, ChatOutbox& out);
  ChatError unsubscribe(ClientId client, const std::vector<std::string>& channels, ChatOutbox& out);
  // To every subscriber of `channel`, the sender included; the sender must be subscribed.
  ChatError publish(ClientId client, const std::string& channel, const std::string& message, ChatOutbox& out);
  // Sets the user's status (0 to 255) and tells everyone watching him.
  ChatError setStatus(ClientId client, int status, ChatOutbox& out);
  // To every connection of `target` and of the sender. Dropped when the target is offline.
  ChatError sendPrivate(ClientId client, const std::string& target, const std::string& message, ChatOutbox& out);
  // Registers friends for presence; answers each one's current status at once.
  ChatError addFriends(ClientId client, const std::vector<std::string>& users, ChatOutbox& out);
  ChatError removeFriends(ClientId client, const std::vector<std::string>& users);
  // `user` changed his status through another server sharing the presence.
  void remoteStatus(const std::string& user, int status, ChatOutbox& out);

 private:
  struct Client {
    std::string user;
    std::set<std::string> channels;
    std::set<std::string> friends;
  };

  const Client* find(ClientId client) const;
  bool validName(const std::string& name) const;
  std::vector<ClientId> clientsOf(const std::string& user) const;
  void tellWatchers(const std::string& user, int status, ChatOutbox& out) const;

  Presence& presence_;
  ChatLimits limits_;
  mutable std::mutex mutex_;
  std::map<ClientId, Client> clients_;
  std::map<std::string, std::set<ClientId>> byUser_;
  std::map<std::string, std::set<ClientId>> channels_;
  std::map<std::string, std::set<ClientId>> watchers_;  // watched user -> watching connections
};

}  // namespace quorvana::server::chat
