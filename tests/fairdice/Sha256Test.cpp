// The portable SHA-256 and HMAC-SHA256 the browser's dice are checked with: the standards'
// vectors, any split of the input across calls, and the same draws as libcrypto's stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "fairdice/DiceStream.h"
#include "fairdice/HexBytes.h"
#include "fairdice/Sha256.h"

namespace quorvana::fairdice {
namespace {

std::string hex(const Sha256Digest& digest) { return toHex(digest.data(), digest.size()); }

std::string sha256Hex(std::string_view text) {
  Sha256 hash;
  hash.update(text);
  return hex(hash.finish());
}

std::string hmacHex(const std::string& key, std::string_view text) {
  HmacSha256 mac(key.data(), key.size());
  mac.update(text);
  return hex(mac.finish());
}

TEST(Sha256Test, DigestsAreTheStandardsVectors) {
  // FIPS 180-2's examples, the empty message, and lengths on either side of the padding's edge
  // (55 bytes fit one block with the length, 56 need a second).
  const struct {
    std::string message;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      {std::string(55, 'x'), "d5e285683cd4efc02d021a5c62014694958901005d6f71e89e0989fac77e4072"},
      {std::string(56, 'x'), "04c26261370ee7541549d16dee320c723e3fd14671e66a099afe0a377c16888e"},
      {std::string(64, 'x'), "7ce100971f64e7001e8fe5a51973ecdfe1ced42befe7ee8d5fd6219506b5393c"},
  };
  for (const auto& c : cases) EXPECT_EQ(sha256Hex(c.message), c.digest) << c.message.size() << " bytes";
}

TEST(Sha256Test, AnySplitOfTheInputGivesTheSameDigest) {
  std::string message;
  for (int i = 0; i < 200; ++i) message += static_cast<char>(i * 7 + 3);
  const std::string whole = sha256Hex(message);
  for (std::size_t first = 0; first <= message.size(); ++first) {
    for (std::size_t second : {std::size_t{1}, std::size_t{63}, std::size_t{64}, std::size_t{65}}) {
      Sha256 hash;
      std::string_view rest(message);
      hash.update(rest.substr(0, first));
      rest.remove_prefix(first);
      while (!rest.empty()) {
        const std::size_t take = std::min(second, rest.size());
        hash.update(rest.substr(0, take));
        rest.remove_prefix(take);
      }
      ASSERT_EQ(hex(hash.finish()), whole) << first << " then " << second;
    }
  }
}

TEST(Sha256Test, HmacIsRfc4231s) {
  // Test cases 1, 2, 3, 6 and 7: short keys, a key of more than a block (hashed first) and a
  // message of more than a block.
  const struct {
    std::string key, message;
    const char* mac;
  } cases[] = {
      {std::string(20, '\x0b'), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {std::string(20, '\xaa'), std::string(50, '\xdd'), "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
      {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
      {std::string(131, '\xaa'),
       "This is a test using a larger than block-size key and a larger than block-size data. The key needs to be "
       "hashed before being used by the HMAC algorithm.",
       "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
  };
  for (const auto& c : cases) EXPECT_EQ(hmacHex(c.key, c.message), c.mac) << c.message;
}

TEST(Sha256Test, ThePortableHmacDrawsWhatTheLibraryStreamDraws) {
  // The stream's formula worked with the portable HMAC, over fresh seeds and match ids whose
  // messages end on either side of a block's edge.
  for (int round = 0; round < 20; ++round) {
    const Seed seed = drawSeed();
    const std::string matchId(static_cast<std::size_t>(1 + round), 'm');
    const std::vector<std::string> clientSeeds = {drawClientSeed(), drawClientSeed()};
    const DiceStream stream(seed, matchId, clientSeeds);
    for (std::uint64_t n = 1; n <= 40; ++n) {
      HmacSha256 mac(seed.data(), seed.size());
      mac.update(matchId + ":" + clientSeeds[0] + "," + clientSeeds[1] + ":" + std::to_string(n));
      const Sha256Digest digest = mac.finish();
      const auto byte = std::find_if(digest.begin(), digest.end(), [](std::uint8_t b) { return b < 252; });
      ASSERT_EQ(stream.at(n, 6), *byte % 6 + 1) << "round " << round << " draw " << n;
    }
    const std::string room = "room" + std::to_string(round);
    Sha256 committed;
    committed.update(seed.data(), seed.size());
    committed.update(room + ":" + matchId);
    EXPECT_EQ(committed.finish(), commitment(seed, room, matchId));
  }
}

}  // namespace
}  // namespace quorvana::fairdice
