// The Redis address of --lobby as operators write it: hosts of every form (IPv6 in brackets),
// ports, the ACL user and the password percent-decoded, the database; and urls refused with a
// reason that never repeats the password.
#include <gtest/gtest.h>

#include "server/redis/RedisUrl.h"

namespace quorvana::server::redis {
namespace {

TEST(RedisUrl, EveryFormOfTheAddressReadsAsItsParts) {
  const struct {
    const char* url;
    std::string host;
    int port;
    int database;
    std::string user, password;
  } cases[] = {
      {"redis://10.0.0.9", "10.0.0.9", 6379, 0, "", ""},
      {"redis://10.0.0.9:6380/", "10.0.0.9", 6380, 0, "", ""},
      {"redis://redis.internal:1/15", "redis.internal", 1, 15, "", ""},
      {"redis://[::1]:1", "::1", 1, 0, "", ""},
      {"redis://[2001:db8::7]/3", "2001:db8::7", 6379, 3, "", ""},
      {"redis://:s3cret@10.0.0.9", "10.0.0.9", 6379, 0, "", "s3cret"},
      {"redis://lobby:s3cret@10.0.0.9:6390/2", "10.0.0.9", 6390, 2, "lobby", "s3cret"},
      {"redis://lobby:p%40ss%3Aw%2Frd%25@[::1]:7000", "::1", 7000, 0, "lobby", "p@ss:w/rd%"},
      {"redis://n%C3%B8de:%20x@host", "host", 6379, 0, "n\xC3\xB8" "de", " x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    RedisAddress address;
    std::string error;
    ASSERT_TRUE(parseRedisUrl(c.url, address, error)) << error;
    EXPECT_EQ(address.host, c.host);
    EXPECT_EQ(address.port, c.port);
    EXPECT_EQ(address.database, c.database);
    EXPECT_EQ(address.user, c.user);
    EXPECT_EQ(address.password, c.password);
  }
}

TEST(RedisUrl, AMalformedUrlIsRefusedWithAReasonThatHidesThePassword) {
  const struct {
    const char* url;
    const char* says;
  } cases[] = {
      {"memory:", "expected redis://"},
      {"http://10.0.0.9", "expected redis://"},
      {"rediss://:hunter2@10.0.0.9", "no TLS"},
      {"redis://", "expected redis://"},
      {"redis://:hunter2@10.0.0.9:0", "port"},
      {"redis://:hunter2@10.0.0.9:65536", "ort"},
      {"redis://:hunter2@10.0.0.9:12ab", "ort"},
      {"redis://:hunter2@[::1", "redis://"},
      {"redis://:hunter2@10.0.0.9/16", "database"},
      {"redis://:hunter2@10.0.0.9/db", "database"},
      {"redis://lobby@10.0.0.9", "needs its password"},
      {"redis://:hunter2@10.0.0.9/?timeout=5", "without ?options"},
      {"redis://:hunter2@host with blank", "redis://"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    RedisAddress address;
    address.host = "untouched";
    std::string error;
    EXPECT_FALSE(parseRedisUrl(c.url, address, error));
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(error.find("hunter2"), std::string::npos) << error;
    EXPECT_EQ(address.host, "untouched") << "a refused url changed the address";
  }
}

TEST(RedisUrl, TheAuthCommandNamesTheUserOnlyWhenThereIsOne) {
  RedisAddress address;
  EXPECT_TRUE(authCommand(address).empty());
  address.password = "pw";
  EXPECT_EQ(authCommand(address), (std::vector<std::string>{"AUTH", "pw"}));
  address.user = "lobby";
  EXPECT_EQ(authCommand(address), (std::vector<std::string>{"AUTH", "lobby", "pw"}));
}

}  // namespace
}  // namespace quorvana::server::redis
