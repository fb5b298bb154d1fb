/*
 * Keeps presence in Redis through Lua scripts, so that each change of the user and node keys is
 * made and announced in one atomic step. Status calls share one connection behind a mutex, while a
 * subscriber hands the announcements of other nodes to the registered listener. A reaper thread
 * takes the users of dead nodes offline; a node counts as alive while its node: key exists.
 */
#include "server/chat/RedisPresence.h"

#include <charconv>

#include "server/log/Log.h"

namespace quorvana::server::chat {

using redis::Reply;
using redis::Script;

namespace {

// Keys: presence:USER (node -> 1 for each node holding him), status:USER (his latest status),
// presence-users:NODE (the users a node holds), presence-nodes (nodes holding anyone).
// Changes go out on the channel presence as "NODE USER STATUS" (ids hold no blanks).
constexpr const char* kPrelude = R"lua(
local P = ARGV[1]
local function online(user)
  local key = P .. 'presence:' .. user
  local any = false
  for _, node in ipairs(redis.call('HKEYS', key)) do
    if redis.call('EXISTS', P .. 'node:' .. node) == 1 then any = true else redis.call('HDEL', key, node) end
  end
  return any
end
local function gone(node, user)
  redis.call('HDEL', P .. 'presence:' .. user, node)
  redis.call('SREM', P .. 'presence-users:' .. node, user)
  if online(user) then return end
  redis.call('DEL', P .. 'status:' .. user)
  redis.call('PUBLISH', P .. 'presence', node .. ' ' .. user .. ' 0')
end
)lua";

// The prelude runs first in every script and takes ARGV[1] as the key prefix, so callers pass the
// prefix first and a body's own arguments start at ARGV[2].
Script script(const char* body) { return Script{std::string(kPrelude) + body}; }

// node, user, status
const Script kSet = script(R"lua(
local node, user, status = ARGV[2], ARGV[3], ARGV[4]
redis.call('HSET', P .. 'presence:' .. user, node, '1')
redis.call('SET', P .. 'status:' .. user, status)
redis.call('SADD', P .. 'presence-users:' .. node, user)
redis.call('SADD', P .. 'presence-nodes', node)
redis.call('PUBLISH', P .. 'presence', node .. ' ' .. user .. ' ' .. status)
return 1
)lua");

// node, user
const Script kClear = script(R"lua(
gone(ARGV[2], ARGV[3])
return 1
)lua");

// user -> status, 0 when offline
const Script kStatus = script(R"lua(
local user = ARGV[2]
if not online(user) then return 0 end
return tonumber(redis.call('GET', P .. 'status:' .. user) or '0')
)lua");

// Takes the users of every node whose lease ran out offline; each dead node once.
const Script kReap = script(R"lua(
for _, node in ipairs(redis.call('SMEMBERS', P .. 'presence-nodes')) do
  if redis.call('EXISTS', P .. 'node:' .. node) == 0 then
    for _, user in ipairs(redis.call('SMEMBERS', P .. 'presence-users:' .. node)) do gone(node, user) end
    redis.call('DEL', P .. 'presence-users:' .. node)
    redis.call('SREM', P .. 'presence-nodes', node)
  end
end
return 1
)lua");

}  // namespace

RedisPresence::RedisPresence(const redis::RedisNode& node) : node_(node), connection_(node.address()) {
  subscriber_ = std::make_unique<redis::RedisSubscriber>(node.address(), std::string(redis::kKeyPrefix) + "presence",
                                                         [this](const std::string& message) { heard(message); });
  subscriber_->start();
  reaper_ = std::thread([this] { reapLoop(); });
}

RedisPresence::~RedisPresence() {
  {
    // Set under the mutex, so the reaper cannot test the flag, miss the notification and then
    // sleep out another half lease.
    std::lock_guard lock(reapMutex_);
    stopping_ = true;
  }
  reapWake_.notify_all();
  reaper_.join();
  subscriber_.reset();
}

void RedisPresence::write(const Script& script, const std::vector<std::string>& args) {
  std::lock_guard lock(mutex_);
  auto reply = connection_.run(script, args);
  if (reply && !reply->isError()) return;
  // An error reply carries its own reason; lastError() is that of an unreachable Redis.
  logLine(LogLevel::Error, "redis_presence_failed", {{"error", reply ? reply->text.substr(0, 200) : connection_.lastError()}});
}

void RedisPresence::setStatus(const std::string& user, int status) {
  write(kSet, {redis::kKeyPrefix, node_.id(), user, std::to_string(status)});
}

// Although a read, the script also deletes entries of dead nodes it meets in the user's hash.
int RedisPresence::status(const std::string& user) const {
  std::lock_guard lock(mutex_);
  auto reply = connection_.run(kStatus, {redis::kKeyPrefix, user});
  // An unreachable Redis or an error reply reads as offline, and unlike in write() nothing is
  // logged.
  if (!reply || reply->kind != Reply::Kind::Integer) return kOffline;
  return reply->integer >= 0 && reply->integer <= kMaxStatus ? static_cast<int>(reply->integer) : kOffline;
}

// Removes only this node's entry. With the user on two live nodes the first clear() announces
// nothing; the second deletes his status and publishes 0.
void RedisPresence::clear(const std::string& user) { write(kClear, {redis::kKeyPrefix, node_.id(), user}); }

void RedisPresence::onRemoteChange(RemoteListener listener) {
  std::lock_guard lock(listenerMutex_);
  listener_ = std::move(listener);
}

void RedisPresence::heard(const std::string& message) {
  // "NODE USER STATUS"; this node's own changes reached its watchers already.
  const auto first = message.find(' ');
  const auto second = first == std::string::npos ? std::string::npos : message.find(' ', first + 1);
  if (second == std::string::npos) return;
  // A reaped user is announced under the dead node's name, so the node that reaped him does not
  // skip the message and tells its own watchers too.
  if (message.compare(0, first, node_.id()) == 0 && first == node_.id().size()) return;
  // In "n1 ann 2" the blanks are at 2 and 6: the user is the 3 characters from 3 on, and the
  // status starts at 7.
  const std::string user = message.substr(first + 1, second - first - 1);
  int status = -1;
  const char* begin = message.data() + second + 1;
  const char* end = message.data() + message.size();
  auto [at, ec] = std::from_chars(begin, end, status);
  // from_chars stops at the first character that is no digit, so the test against the end refuses
  // "2x".
  if (ec != std::errc() || at != end || status < 0 || status > kMaxStatus || user.empty()) {
    logLine(LogLevel::Warn, "redis_presence_bad_message", {});
    return;
  }
  std::lock_guard lock(listenerMutex_);
  // Changes heard before a listener is registered are dropped. The listener runs with the mutex
  // held, so it must not call onRemoteChange().
  if (listener_) listener_(user, status);
}

void RedisPresence::reapLoop() {
  // A connection of its own, so a scan does not hold the mutex that status calls wait for.
  redis::RedisConnection connection(node_.address());
  std::unique_lock lock(reapMutex_);
  // True means stopping; false means half a lease passed and a scan is due. With a lease of 10 s,
  // scans start about 5 s apart.
  while (!reapWake_.wait_for(lock, node_.lease() / 2, [this] { return stopping_; })) {
    // Released during the scan so the destructor can set the flag meanwhile; the next wait tests
    // it before sleeping, so that notification is not lost.
    lock.unlock();
    connection.run(kReap, {redis::kKeyPrefix});
    lock.lock();
  }
}

}  // namespace quorvana::server::chat
