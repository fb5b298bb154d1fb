#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "server/common/ServiceTokens.h"
#include "server/store/TempDir.h"

namespace quorvana::server {
namespace {

using namespace std::chrono_literals;

const std::string kKey(32, 'x');

TEST(ServiceTokens, ATokenNamesItsAccountOnlyForItsAudience) {
  const ServiceTokens tokens(kKey);
  const auto token = tokens.issue("rooms", "ACC1", 60s);
  EXPECT_EQ(tokens.verify("rooms", token), "ACC1");
  EXPECT_FALSE(tokens.verify("chat", token));
  EXPECT_FALSE(tokens.verify("session", token));
}

TEST(ServiceTokens, ForgedExpiredAndMalformedTokensAreRefused) {
  const ServiceTokens tokens(kKey);
  const auto genuine = tokens.issue("session", "ACC1", 60s);
  const auto dot = genuine.find('.');
  ASSERT_NE(dot, std::string::npos);

  std::string flippedMac = genuine;
  flippedMac.back() = flippedMac.back() == 'A' ? 'B' : 'A';
  // The payload of another account's token glued to this token's signature.
  const auto other = tokens.issue("session", "ACC2", 60s);
  const std::string swapped = other.substr(0, other.find('.')) + genuine.substr(dot);

  const std::string cases[] = {
      flippedMac,
      swapped,
      ServiceTokens(std::string(32, 'y')).issue("session", "ACC1", 60s),  // another server's key
      tokens.issue("session", "ACC1", -1s),                                 // expired
      tokens.issue("session", "ACC1", 0s),                                  // expires at issue
      "",
      ".",
      "no-dot-at-all",
      genuine.substr(0, dot),
      genuine + ".extra",
      std::string(5000, 'A') + "." + genuine.substr(dot + 1),
  };
  for (const auto& token : cases) EXPECT_FALSE(tokens.verify("session", token)) << token.substr(0, 80);
  EXPECT_EQ(tokens.verify("session", genuine), "ACC1") << "the genuine token still passes";
}

TEST(ServiceTokens, TheKeyFileIsCreatedOwnerOnlyAndReadBack) {
  testing::TempDir dir;
  std::string error;
  const auto key = ServiceTokens::loadOrCreateKey(dir.path(), error);
  ASSERT_EQ(key.size(), 32u) << error;
  struct stat info {};
  ASSERT_EQ(::stat((dir.path() / "token.key").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(ServiceTokens::loadOrCreateKey(dir.path(), error), key) << "a restart keeps the key";
}

TEST(ServiceTokens, AKeyFileOthersMayReadOrThatIsTooShortIsRefused) {
  testing::TempDir dir;
  const auto file = dir.path() / "token.key";
  std::ofstream(file) << "0123456789abcdef0123";
  ::chmod(file.c_str(), 0644);
  std::string error;
  EXPECT_TRUE(ServiceTokens::loadOrCreateKey(dir.path(), error).empty());
  EXPECT_NE(error.find("chmod 600"), std::string::npos) << error;

  std::ofstream(file, std::ios::trunc) << "short";
  ::chmod(file.c_str(), 0600);
  error.clear();
  EXPECT_TRUE(ServiceTokens::loadOrCreateKey(dir.path(), error).empty());
  EXPECT_NE(error.find("fewer than 16 bytes"), std::string::npos) << error;
  EXPECT_EQ(error.find("short"), std::string::npos) << "the key's content never reaches a message";
}

}  // namespace
}  // namespace quorvana::server
