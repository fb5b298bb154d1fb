#pragma once
// One connection to Redis for request and answer, with bounded connect and command times.
// A connection that failed is opened again by the next command, so a Redis restart costs
// the calls made while it was down and nothing more. Not thread-safe: each user holds its
// own, or guards one with a mutex.

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "server/redis/RedisUrl.h"

struct redisContext;

namespace quorvana::server::redis {

struct Reply {
  enum class Kind { Nil, Integer, Text, Array, Status, Error };
  Kind kind = Kind::Nil;
  std::int64_t integer = 0;
  std::string text;  // Text, Status and Error
  std::vector<Reply> elements;

  bool isError() const { return kind == Kind::Error; }
  // The text of a Text reply, else empty.
  const std::string& textOr() const;
};

// A Lua script run by its digest (EVALSHA), loaded on first use and again after a Redis restart.
struct Script {
  std::string body;
};

class RedisConnection {
 public:
  explicit RedisConnection(RedisAddress address, std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));
  ~RedisConnection();
  RedisConnection(const RedisConnection&) = delete;
  RedisConnection& operator=(const RedisConnection&) = delete;

  // The reply, or nullopt when Redis could not be reached or did not answer in time (the
  // reason in lastError()). An error reply of Redis is a reply, with kind Error.
  std::optional<Reply> command(const std::vector<std::string>& args);
  std::optional<Reply> run(const Script& script, const std::vector<std::string>& args);

  // Opens the connection now; false with the reason in lastError().
  bool open();
  const std::string& lastError() const { return error_; }

 private:
  void close();

  RedisAddress address_;
  std::chrono::milliseconds timeout_;
  redisContext* context_ = nullptr;
  std::string error_;
  std::map<const Script*, std::string> digests_;  // as SCRIPT LOAD answered on this connection
};

}  // namespace quorvana::server::redis
