/*
 * Talks to Redis over one hiredis connection that is opened on demand. command() sends the
 * arguments and turns the answer into a Reply that owns its data; run() builds on it to call
 * scripts by digest. A transport failure closes the connection and drops the digests, so the next
 * call connects afresh and loads its scripts again. error_ is not cleared by a later success, so
 * it tells something only after a failure.
 */
#include "server/redis/RedisConnection.h"

#include <hiredis/hiredis.h>

namespace quorvana::server::redis {

namespace {

// 2500 ms becomes 2 s and 500000 us.
timeval toTimeval(std::chrono::milliseconds ms) {
  timeval tv{};
  tv.tv_sec = static_cast<long>(ms.count() / 1000);
  tv.tv_usec = static_cast<long>((ms.count() % 1000) * 1000);
  return tv;
}

// Copies the whole reply, nested arrays by recursion, so the caller may free raw afterwards. Types
// not listed here become Nil.
Reply convert(const redisReply* raw) {
  Reply reply;
  switch (raw->type) {
    case REDIS_REPLY_INTEGER:
      reply.kind = Reply::Kind::Integer;
      reply.integer = raw->integer;
      break;
    case REDIS_REPLY_STRING:
    case REDIS_REPLY_STATUS:
    case REDIS_REPLY_ERROR:
      reply.kind = raw->type == REDIS_REPLY_STRING   ? Reply::Kind::Text
                   : raw->type == REDIS_REPLY_STATUS ? Reply::Kind::Status
                                                     : Reply::Kind::Error;
      reply.text.assign(raw->str, raw->len);
      break;
    case REDIS_REPLY_ARRAY:
      reply.kind = Reply::Kind::Array;
      for (std::size_t i = 0; i < raw->elements; ++i) reply.elements.push_back(convert(raw->element[i]));
      break;
    default:
      reply.kind = Reply::Kind::Nil;
  }
  return reply;
}

}  // namespace

const std::string& Reply::textOr() const {
  static const std::string kEmpty;
  return kind == Kind::Text ? text : kEmpty;
}

RedisConnection::RedisConnection(RedisAddress address, std::chrono::milliseconds timeout)
    : address_(std::move(address)), timeout_(timeout) {}

RedisConnection::~RedisConnection() { close(); }

void RedisConnection::close() {
  if (context_) redisFree(context_);
  context_ = nullptr;
  // The digests go with the connection, since the next one may reach a server that no longer has
  // the scripts.
  digests_.clear();
}

bool RedisConnection::open() {
  if (context_) return true;
  context_ = redisConnectWithTimeout(address_.host.c_str(), address_.port, toTimeval(timeout_));
  if (!context_ || context_->err) {
    // errstr lives inside the context, so the message must be built before close() frees it.
    error_ = context_ ? std::string("cannot reach redis at ") + address_.host + ":" + std::to_string(address_.port) +
                            ": " + context_->errstr
                      : "cannot allocate a redis connection";
    close();
    return false;
  }
  redisSetTimeout(context_, toTimeval(timeout_));
  // command() calls open() again, but context_ is already set by now, so that call returns at
  // once. If command() itself failed, error_ already holds the reason and is kept.
  auto hello = [this](const std::vector<std::string>& args) {
    auto reply = command(args);
    if (reply && !reply->isError()) return true;
    error_ = reply ? "redis refused " + args.front() + ": " + reply->text : error_;
    close();
    return false;
  };
  // Authentication goes first because a server that demands it refuses SELECT until then.
  if (const auto auth = authCommand(address_); !auth.empty() && !hello(auth)) return false;
  if (address_.database != 0 && !hello({"SELECT", std::to_string(address_.database)})) return false;
  return true;
}

std::optional<Reply> RedisConnection::command(const std::vector<std::string>& args) {
  if (!open()) return std::nullopt;
  std::vector<const char*> argv;
  std::vector<std::size_t> lengths;
  for (const auto& arg : args) {
    argv.push_back(arg.data());
    lengths.push_back(arg.size());
  }
  auto* raw = static_cast<redisReply*>(
      redisCommandArgv(context_, static_cast<int>(argv.size()), argv.data(), lengths.data()));
  // After a null reply hiredis cannot use the context again, so it is closed here and the next
  // command reconnects.
  if (!raw) {
    error_ = std::string("redis connection failed: ") + (context_->errstr[0] ? context_->errstr : "no answer");
    close();
    return std::nullopt;
  }
  Reply reply = convert(raw);
  freeReplyObject(raw);
  return reply;
}

// Digests are kept by the Script's address, so a Script must stay in place with its body unchanged
// while this connection uses it.
std::optional<Reply> RedisConnection::run(const Script& script, const std::vector<std::string>& args) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!open()) return std::nullopt;
    auto known = digests_.find(&script);
    if (known == digests_.end()) {
      auto loaded = command({"SCRIPT", "LOAD", script.body});
      if (!loaded) return std::nullopt;
      if (loaded->kind != Reply::Kind::Text) return loaded;  // a script that does not compile
      known = digests_.emplace(&script, loaded->text).first;
    }
    // "0" is the number of keys, so the script finds all of args in ARGV.
    std::vector<std::string> call{"EVALSHA", known->second, "0"};
    call.insert(call.end(), args.begin(), args.end());
    auto reply = command(call);
    // A restarted Redis forgot its scripts: load it again once.
    if (reply && reply->isError() && reply->text.starts_with("NOSCRIPT")) {
      digests_.erase(&script);
      continue;
    }
    return reply;
  }
  return std::nullopt;
}

}  // namespace quorvana::server::redis
