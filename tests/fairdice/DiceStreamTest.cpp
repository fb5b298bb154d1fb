// The committed dice stream: fair faces, the published formula, and a commitment that binds
// the seed to its room and match.
#include <gtest/gtest.h>

#include <array>

#include "fairdice/DiceStream.h"
#include "fairdice/HexBytes.h"

namespace quorvana::fairdice {
namespace {

Seed fixedSeed() {
  Seed seed;
  for (std::size_t i = 0; i < seed.size(); ++i) seed[i] = static_cast<std::uint8_t>(i);
  return seed;
}

const std::vector<std::string> kClientSeeds = {"00112233445566778899aabbccddeeff", "0123456789abcdef0123456789abcdef"};

// Pearson's statistic of `draws` draws on `faces` faces against the uniform distribution.
double chiSquare(int faces, int draws, int firstDraw) {
  DiceStream stream(fixedSeed(), "m1", kClientSeeds);
  std::array<long, 8> counts{};
  for (int n = 0; n < draws; ++n) {
    const int value = stream.at(static_cast<std::uint64_t>(firstDraw + n), faces);
    EXPECT_GE(value, 1);
    EXPECT_LE(value, faces);
    ++counts[static_cast<std::size_t>(value)];
  }
  const double expected = static_cast<double>(draws) / faces;
  double statistic = 0;
  for (int face = 1; face <= faces; ++face) {
    const double d = static_cast<double>(counts[static_cast<std::size_t>(face)]) - expected;
    statistic += d * d / expected;
  }
  return statistic;
}

TEST(DiceStreamTest, SixHundredThousandRollsAndBonusesAreUniformWithinTheNinetyNinePointNinePercentBound) {
  // The chi-square distribution's 99.9 % points: 5 degrees of freedom for a die, 4 for the bonus.
  EXPECT_LT(chiSquare(kRollFaces, 600000, 1), 20.515);
  EXPECT_LT(chiSquare(kBonusFaces, 600000, 600001), 18.467);
}

TEST(DiceStreamTest, DrawsFollowThePublishedFormulaSoAnyoneCanRepeatThem) {
  // Worked out apart from this code (openssl dgst -sha256 -mac HMAC): the HMAC of
  // "m1:00112233445566778899aabbccddeeff,0123456789abcdef0123456789abcdef:1" under the seed
  // 00 01 ... 1f starts with 0x1d (29 % 6 + 1 = 6); draw 2 with 0xa0 (160 % 6 + 1 = 5); draw 3
  // on five faces with 0x5e (94 % 5 + 1 = 5).
  const DiceStream stream(fixedSeed(), "m1", kClientSeeds);
  EXPECT_EQ(stream.at(1, 6), 6);
  EXPECT_EQ(stream.at(2, 6), 5);
  EXPECT_EQ(stream.at(3, 5), 5);
}

TEST(DiceStreamTest, EveryInputChangesTheStream) {
  const DiceStream base(fixedSeed(), "m1", kClientSeeds);
  Seed otherSeed = fixedSeed();
  otherSeed[31] ^= 1;
  const DiceStream bySeed(otherSeed, "m1", kClientSeeds);
  const DiceStream byMatch(fixedSeed(), "m2", kClientSeeds);
  const DiceStream byClient(fixedSeed(), "m1", {kClientSeeds[1], kClientSeeds[0]});
  auto differs = [&](const DiceStream& other) {
    for (std::uint64_t n = 1; n <= 64; ++n)
      if (other.at(n, 6) != base.at(n, 6)) return true;
    return false;
  };
  EXPECT_TRUE(differs(bySeed));
  EXPECT_TRUE(differs(byMatch));
  EXPECT_TRUE(differs(byClient));
}

TEST(DiceStreamTest, NextCountsTheDrawsOfTheMatch) {
  DiceStream stream(fixedSeed(), "m1", kClientSeeds);
  const DiceStream copy(fixedSeed(), "m1", kClientSeeds);
  EXPECT_EQ(stream.next(6), copy.at(1, 6));
  EXPECT_EQ(stream.next(5), copy.at(2, 5));
  EXPECT_EQ(stream.drawn(), 2u);
}

TEST(DiceStreamTest, TheCommitmentIsSha256OfSeedRoomAndMatch) {
  // openssl: printf '\x00...\x1f' 'room7:m1' | sha256sum
  const Digest digest = commitment(fixedSeed(), "room7", "m1");
  EXPECT_EQ(toHex(digest.data(), digest.size()), "7146f76354e3dbf60afe09a7422f8abe63851f77439a3f4b5096820f62a4f296");
  EXPECT_NE(commitment(fixedSeed(), "room8", "m1"), digest);
  EXPECT_NE(commitment(fixedSeed(), "room7", "m2"), digest);
}

TEST(DiceStreamTest, SeedsComeFromTheSystemAndClientSeedsHaveOneForm) {
  EXPECT_NE(drawSeed(), drawSeed());
  const std::string clientSeed = drawClientSeed();
  EXPECT_TRUE(validClientSeed(clientSeed));
  for (const char* bad : {"", "00112233445566778899aabbccddeef", "00112233445566778899AABBCCDDEEFF",
                          "00112233445566778899aabbccddeefg", "00112233445566778899aabbccddeeff0"}) {
    EXPECT_FALSE(validClientSeed(bad)) << bad;
  }
  EXPECT_TRUE(validMatchId("5f3a-1"));
  for (const char* bad : {"", "a:b", "a,b", "a b", "123456789012345678901234567890123"}) EXPECT_FALSE(validMatchId(bad)) << bad;
}

}  // namespace
}  // namespace quorvana::fairdice
