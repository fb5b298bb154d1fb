#pragma once
// The chat and presence service as the game sees it: channels, private messages, its own
// status and the presence of registered friends.
//
// Every notification is delivered on the world's main thread at a frame, never inside the
// call that caused it, in the order the service sent it. Requests made while not connected
// return false and are not kept, except the friends registration, which the client holds and
// sends again after every (re)connection.
//
// A client that loses its connection, or cannot make one, tries again by itself with a
// growing pause (never in a tight loop) until disconnect() is called; when the service refused
// the token, it asks the owner for a fresh one first (ChatConnectSettings::refreshToken).
#include <functional>
#include <string>
#include <vector>

namespace quorvana {

// The only status the game publishes; any other value reads as not online, 0 is offline.
inline constexpr int kChatStatusOnline = 2;
inline constexpr int kChatStatusOffline = 0;

enum class ChatDisconnectCause {
  ClientDisconnect,      // disconnect() was called; no retry follows
  ConnectFailed,         // the service could not be reached
  AuthenticationFailed,  // the service refused the token or the user id
  ConnectionLost,        // the connection ended after it was authenticated
};

struct ChatDisconnect {
  ChatDisconnectCause cause = ChatDisconnectCause::ClientDisconnect;
  std::string reason;  // for the log
  bool willRetry = false;  // the client tries again by itself
};

struct ChatConnectSettings {
  std::string appVersion;
  std::string userId;  // the account id, sent as the authentication parameter "username"
  std::string token;   // sent as "Token"
  // Asks the owner for a fresh token (from the backend) after the service refused one; the
  // owner calls `done` on the main thread with the token, or with an empty text when none
  // could be had (the client then waits its pause and asks again). Empty: retries reuse
  // `token`.
  std::function<void(std::function<void(std::string token)> done)> refreshToken;
};

// Notifications of a ChatService; every one has a do-nothing default.
class ChatListener {
 public:
  virtual ~ChatListener() = default;
  // Authenticated: after connect() and after every reconnection.
  virtual void onChatConnected() {}
  virtual void onChatDisconnected(const ChatDisconnect& /*cause*/) {}
  virtual void onSubscribed(const std::vector<std::string>& /*channels*/) {}
  virtual void onChannelMessage(const std::string& /*channel*/, const std::string& /*sender*/,
                                const std::string& /*message*/) {}
  // A private message to this user, or this user's own message to `target` echoed back.
  virtual void onPrivateMessage(const std::string& /*sender*/, const std::string& /*target*/,
                                const std::string& /*message*/) {}
  // A registered friend's status: on registration, on each change, 0 when he goes offline.
  virtual void onStatusUpdate(const std::string& /*user*/, int /*status*/) {}
};

class ChatService {
 public:
  virtual ~ChatService() = default;

  // Starts connecting (and keeps reconnecting, see above); answers onChatConnected or
  // onChatDisconnected. False when already started or a setting is empty.
  virtual bool connect(ChatConnectSettings settings) = 0;
  // Ends the connection and every retry; answers onChatDisconnected with ClientDisconnect.
  virtual void disconnect() = 0;
  // Authenticated now.
  virtual bool connected() const = 0;

  // Answers onSubscribed with the same list.
  virtual bool subscribe(const std::vector<std::string>& channels) = 0;
  virtual bool unsubscribe(const std::vector<std::string>& channels) = 0;
  // To every subscriber of a channel this user subscribed to, this user included.
  virtual bool publish(const std::string& channel, const std::string& message) = 0;
  // To every connection of `target` and, as an echo, of this user; dropped by the service when
  // `target` is offline.
  virtual bool sendPrivateMessage(const std::string& target, const std::string& message) = 0;
  // This user's status (0-255) as registered friends see it.
  virtual bool setOnlineStatus(int status) = 0;
  // Registers users for presence: one onStatusUpdate per user follows with his current status.
  // Kept by the client and registered again after a reconnection.
  virtual void addFriends(const std::vector<std::string>& users) = 0;
  virtual void removeFriends(const std::vector<std::string>& users) = 0;

  // Listeners are called in the order they were added; one must be removed before it is
  // destroyed. Adding or removing one inside a notification is safe.
  virtual void addListener(ChatListener* listener) = 0;
  virtual void removeListener(ChatListener* listener) = 0;
};

}  // namespace quorvana
