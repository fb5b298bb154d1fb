#pragma once
// The address of a Redis server as operators write it:
// redis://[[USER]:PASSWORD@]HOST[:PORT][/DB], an IPv6 host in brackets, the user and the
// password percent-encoded where they hold reserved characters.

#include <string>
#include <vector>

namespace quorvana::server::redis {

struct RedisAddress {
  std::string host = "127.0.0.1";  // an IPv6 address without its brackets
  int port = 6379;
  int database = 0;
  std::string user;      // empty: the default user (AUTH with the password alone)
  std::string password;  // empty: no AUTH; never logged
};

// False with a one-line reason (which never repeats the password) when `url` is not of that
// form. The url is read by libcurl's URL parser.
bool parseRedisUrl(const std::string& url, RedisAddress& address, std::string& error);

// The AUTH command for `address`: AUTH PASSWORD, or AUTH USER PASSWORD for a named user; empty
// without a password.
std::vector<std::string> authCommand(const RedisAddress& address);

}  // namespace quorvana::server::redis
