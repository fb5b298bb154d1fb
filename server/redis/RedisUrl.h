#pragma once
// The address of a Redis server as operators write it: redis://[:PASSWORD@]HOST[:PORT][/DB].

#include <string>

namespace quorvana::server::redis {

struct RedisAddress {
  std::string host = "127.0.0.1";
  int port = 6379;
  int database = 0;
  std::string password;  // empty: no AUTH; never logged
};

// False with a one-line reason (which never repeats the password) when `url` is not of that form.
bool parseRedisUrl(const std::string& url, RedisAddress& address, std::string& error);

}  // namespace quorvana::server::redis
