/*
 * Turns each chat call into changes of in-memory tables and deliveries appended to the caller's
 * outbox, which the caller has to send. `clients_` holds what a connection subscribed to and
 * watches; `byUser_`, `channels_` and `watchers_` are the reverse indexes that recipients are
 * looked up in, so both sides change together under `mutex_`. Calls for a connection that
 * connect() has not registered are refused or ignored, and a refused call leaves tables and outbox
 * as they were.
 */
#include "server/chat/ChatHub.h"

#include <algorithm>

namespace quorvana::server::chat {

const char* chatErrorCode(ChatError error) {
  switch (error) {
    case ChatError::None: return "None";
    case ChatError::NotConnected: return "NotConnected";
    case ChatError::BadName: return "BadName";
    case ChatError::BadStatus: return "BadStatus";
    case ChatError::TooLong: return "TooLong";
    case ChatError::TooMany: return "TooMany";
  }
  return "Unknown";
}

const char* chatErrorReason(ChatError error) {
  switch (error) {
    case ChatError::None: return "";
    case ChatError::NotConnected: return "not connected";
    case ChatError::BadName: return "user ids and channels are 1 to 64 printable characters";
    case ChatError::BadStatus: return "a status lies between 0 and 255";
    case ChatError::TooLong: return "message too long";
    case ChatError::TooMany: return "too many channels or friends";
  }
  return "unknown error";
}

ChatHub::ChatHub(Presence& presence, ChatLimits limits) : presence_(presence), limits_(limits) {}

// The caller must hold `mutex_` and keep it while using the pointer, which points into `clients_`
// and dangles once disconnect() erases the entry.
const ChatHub::Client* ChatHub::find(ClientId client) const {
  auto it = clients_.find(client);
  return it == clients_.end() ? nullptr : &it->second;
}

bool ChatHub::validName(const std::string& name) const {
  if (name.empty() || name.size() > limits_.maxNameBytes) return false;
  // Accepts bytes 33 to 126, so blanks and control characters fail. UTF-8 bytes above 127 fail
  // too, whether `char` is signed (negative) or unsigned (too large).
  return std::all_of(name.begin(), name.end(), [](char c) { return c > ' ' && c < 127; });
}

std::vector<ClientId> ChatHub::clientsOf(const std::string& user) const {
  auto it = byUser_.find(user);
  return it == byUser_.end() ? std::vector<ClientId>{} : std::vector<ClientId>(it->second.begin(), it->second.end());
}

// Needs `mutex_` held. Recipients are copied into the delivery, so it stays usable after the lock
// is released and the watcher set changes.
void ChatHub::tellWatchers(const std::string& user, int status, ChatOutbox& out) const {
  auto it = watchers_.find(user);
  if (it == watchers_.end() || it->second.empty()) return;
  out.push_back(ChatDelivery{{it->second.begin(), it->second.end()}, StatusUpdate{user, status}});
}

ChatError ChatHub::connect(ClientId client, const std::string& user) {
  if (!validName(user)) return ChatError::BadName;
  std::lock_guard lock(mutex_);
  clients_[client] = Client{user, {}, {}};
  byUser_[user].insert(client);
  return ChatError::None;
}

void ChatHub::disconnect(ClientId client, ChatOutbox& out) {
  std::lock_guard lock(mutex_);
  auto it = clients_.find(client);
  if (it == clients_.end()) return;
  const Client& gone = it->second;
  for (const auto& channel : gone.channels) {
    auto subscribers = channels_.find(channel);
    if (subscribers == channels_.end()) continue;
    subscribers->second.erase(client);
    if (subscribers->second.empty()) channels_.erase(subscribers);
  }
  // The connection leaves the watcher sets before anyone is told, so one that watches its own user
  // is not among the recipients of the offline notice below.
  for (const auto& user : gone.friends) {
    auto watching = watchers_.find(user);
    if (watching == watchers_.end()) continue;
    watching->second.erase(client);
    if (watching->second.empty()) watchers_.erase(watching);
  }
  // Copied because `gone` refers into the entry erased on the next line.
  const std::string user = gone.user;
  clients_.erase(it);
  auto& connections = byUser_[user];
  connections.erase(client);
  if (connections.empty()) {
    byUser_.erase(user);
    // Read before clear(), which may reset it. A user who never set a status, or already set 0,
    // counts as offline here, so his watchers get no second offline notice.
    const bool wasOnline = presence_.status(user) != kOffline;
    presence_.clear(user);
    // Still online through another server: his watchers keep his status.
    if (wasOnline && presence_.status(user) == kOffline) tellWatchers(user, kOffline, out);
  }
}

ChatError ChatHub::subscribe(ClientId client, const std::vector<std::string>& channels, ChatOutbox& out) {
  std::lock_guard lock(mutex_);
  auto it = clients_.find(client);
  if (it == clients_.end()) return ChatError::NotConnected;
  // Every name is checked before anything changes, so one bad name refuses the whole list.
  for (const auto& channel : channels) {
    if (!validName(channel)) return ChatError::BadName;
  }
  // The limit applies to the union, built in a copy: with a limit of 16, a connection in 15
  // channels may ask for one it has and one new (16), but not for two new ones (17).
  std::set<std::string> next = it->second.channels;
  next.insert(channels.begin(), channels.end());
  if (next.size() > limits_.maxChannels) return ChatError::TooMany;
  for (const auto& channel : channels) channels_[channel].insert(client);
  it->second.channels = std::move(next);
  out.push_back(ChatDelivery{{client}, Subscribed{channels}});
  return ChatError::None;
}

ChatError ChatHub::unsubscribe(ClientId client, const std::vector<std::string>& channels, ChatOutbox& out) {
  std::lock_guard lock(mutex_);
  auto it = clients_.find(client);
  if (it == clients_.end()) return ChatError::NotConnected;
  for (const auto& channel : channels) {
    // Channels the connection is not in are passed over without an error, and the reply still
    // lists them as asked.
    it->second.channels.erase(channel);
    auto subscribers = channels_.find(channel);
    if (subscribers == channels_.end()) continue;
    subscribers->second.erase(client);
    if (subscribers->second.empty()) channels_.erase(subscribers);
  }
  out.push_back(ChatDelivery{{client}, Unsubscribed{channels}});
  return ChatError::None;
}

ChatError ChatHub::publish(ClientId client, const std::string& channel, const std::string& message,
                           ChatOutbox& out) {
  if (message.size() > limits_.maxMessageBytes) return ChatError::TooLong;
  std::lock_guard lock(mutex_);
  const Client* sender = find(client);
  if (!sender) return ChatError::NotConnected;
  if (!sender->channels.count(channel)) return ChatError::BadName;
  // at() cannot throw here: a channel in the sender's own set has an entry in `channels_`, which
  // is erased only when its last subscriber leaves.
  const auto& subscribers = channels_.at(channel);
  out.push_back(ChatDelivery{{subscribers.begin(), subscribers.end()}, ChannelMessage{channel, sender->user, message}});
  return ChatError::None;
}

ChatError ChatHub::setStatus(ClientId client, int status, ChatOutbox& out) {
  if (status < 0 || status > kMaxStatus) return ChatError::BadStatus;
  std::lock_guard lock(mutex_);
  const Client* who = find(client);
  if (!who) return ChatError::NotConnected;
  // The presence is called with `mutex_` held, and that mutex is not recursive: a presence that
  // called remoteStatus() from inside this call, on the same thread, would deadlock.
  presence_.setStatus(who->user, status);
  tellWatchers(who->user, status, out);
  return ChatError::None;
}

ChatError ChatHub::sendPrivate(ClientId client, const std::string& target, const std::string& message,
                               ChatOutbox& out) {
  if (message.size() > limits_.maxMessageBytes) return ChatError::TooLong;
  if (!validName(target)) return ChatError::BadName;
  std::lock_guard lock(mutex_);
  const Client* sender = find(client);
  if (!sender) return ChatError::NotConnected;
  std::vector<ClientId> recipients = clientsOf(target);
  // The sender's other connections see the message through this echo. A user writing to himself is
  // already covered by the target's list; without the test his 3 connections would get 6 copies.
  // With the target offline, only the echo is delivered.
  if (target != sender->user) {
    for (ClientId own : clientsOf(sender->user)) recipients.push_back(own);
  }
  out.push_back(ChatDelivery{std::move(recipients), PrivateMessage{sender->user, target, message}});
  return ChatError::None;
}

ChatError ChatHub::addFriends(ClientId client, const std::vector<std::string>& users, ChatOutbox& out) {
  for (const auto& user : users) {
    if (!validName(user)) return ChatError::BadName;
  }
  std::lock_guard lock(mutex_);
  auto it = clients_.find(client);
  if (it == clients_.end()) return ChatError::NotConnected;
  std::set<std::string> next = it->second.friends;
  next.insert(users.begin(), users.end());
  if (next.size() > limits_.maxFriends) return ChatError::TooMany;
  it->second.friends = std::move(next);
  for (const auto& user : users) {
    // Registering and reading the status happen under one lock, so a setStatus() on this hub comes
    // either before, and is in the answer, or after, and reaches the new watcher.
    watchers_[user].insert(client);
    out.push_back(ChatDelivery{{client}, StatusUpdate{user, presence_.status(user)}});
  }
  return ChatError::None;
}

ChatError ChatHub::removeFriends(ClientId client, const std::vector<std::string>& users) {
  std::lock_guard lock(mutex_);
  auto it = clients_.find(client);
  if (it == clients_.end()) return ChatError::NotConnected;
  for (const auto& user : users) {
    it->second.friends.erase(user);
    auto watching = watchers_.find(user);
    if (watching == watchers_.end()) continue;
    watching->second.erase(client);
    if (watching->second.empty()) watchers_.erase(watching);
  }
  return ChatError::None;
}

// Only passes the news on: the presence is not written, since the change was made through another
// server sharing it.
void ChatHub::remoteStatus(const std::string& user, int status, ChatOutbox& out) {
  std::lock_guard lock(mutex_);
  tellWatchers(user, status, out);
}

}  // namespace quorvana::server::chat
