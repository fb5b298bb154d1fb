// The texts the online manager reads and writes: the registration's address pattern, the
// computer moves of a room, the guest identity and name, the matchmaking key.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "online/ComputerDelays.h"
#include "online/EmailPattern.h"
#include "online/GuestIdentity.h"
#include "online/OnlineManager.h"
#include "online/TextShapes.h"
#include "platform/core/Random.h"

namespace quorvana {
namespace {

// The table pins the edges of the pattern: a last label of 2 to 24 characters passes while 1 and
// 25 fail, a hyphen may stand inside that label but not at its end, and a bracketed address needs
// four groups, with a group of four digits refused.
TEST(EmailPattern, AcceptsAndRefusesAsTheFormDoes) {
  struct Case {
    const char* text;
    bool valid;
  };
  // The escaped letters are split into two literals because a hex escape would take the following
  // a as another of its digits.
  const Case cases[] = {
      {"nia@example.org", true},
      {"n.i-a+tag@mail.example.co", true},
      {"nia_B@example.org", false},  // the last character before the at sign must be a digit or lower-case letter
      {"niaB1@example.org", true},
      {"Nia@example.org", false},    // upper-case first letter
      {"nia@example.Org", false},    // upper-case letter in the last label
      {"nia@Mail.example.org", false},
      {"nia@mail.example.org", true},
      {"ni..a@example.org", false},
      {"nia.@example.org", false},
      {"\"n i a\"@example.org", true},
      {"\"nia\\\"@example.org", false},
      {"nia@[10.0.0.1]", true},
      {"nia@[10.0.0]", false},
      {"nia@[1000.0.0.1]", false},
      {"nia@example", false},
      {"nia@example.o", false},
      {"nia@example.abcdefghijklmnopqrstuvwx", true},
      {"nia@example.abcdefghijklmnopqrstuvwxy", false},
      {"nia@exa_mple.org", true},
      {"nia@example.or-g", true},
      {"nia@example.org-", false},
      {"n\xc3\xaf" "a@example.org", true},  // a letter of another script
      {"n\xe2\x82\xac"
       "a@example.org",
       false},  // a currency sign is no word character
      {"nia", false},
      {"", false},
      {"nia@@example.org", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isValidEmailAddress(c.text), c.valid) << c.text;
}

TEST(ComputerDelays, AHundredPausesWithinTheRangeOfTheTurnTime) {
  Random random(7);
  const std::vector<float> delays = drawComputerDelays(random, 20.0f);
  ASSERT_EQ(delays.size(), 100u);
  for (float delay : delays) {
    EXPECT_GE(delay, 2.0f);
    EXPECT_LE(delay, 2.5f);
  }
  EXPECT_GT(*std::max_element(delays.begin(), delays.end()), *std::min_element(delays.begin(), delays.end()));
  // A short turn never pauses a computer below a second and a half.
  for (float delay : drawComputerDelays(random, 4.0f)) EXPECT_FLOAT_EQ(delay, 1.5f);
}

TEST(GuestIdentity, IdentifiersAreFreshGuidTextsAndNamesUseDigitsUpToEight) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    const std::string id = newGuestIdentifier();
    // Position 14 opens the third group and holds the version digit 4; position 19 opens the
    // fourth and holds the variant. isGuidText runs first, so the indexing stays within the text.
    EXPECT_TRUE(testing::isGuidText(id) && id[14] == '4' && std::string("89ab").find(id[19]) != std::string::npos) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 50u);
  Random random(3);
  std::set<char> digits;
  for (int i = 0; i < 200; ++i) {
    const std::string name = newGuestName(random);
    ASSERT_TRUE(testing::isNameWithDigits(name, "Guest", 6, '8')) << name;
    // Skips the five letters of Guest. The digits 0 to 8 make nine kinds, and 200 names of six
    // digits give 1200 draws to show them all.
    digits.insert(name.begin() + 5, name.end());
  }
  EXPECT_EQ(digits.size(), 9u);
}

TEST(Matchmaking, TheKeyJoinsVariantTypeAndStake) {
  // The parts are joined without a separator, and the stake is one of them, so tables of 500 and
  // of 100 get different keys.
  EXPECT_EQ(OnlineManager::matchmakingKey(0, 0, 500), "ClassicTwoPlayer500");
  EXPECT_EQ(OnlineManager::matchmakingKey(3, 1, 1500), "ArrowFourPlayer1500");
  EXPECT_NE(OnlineManager::matchmakingKey(0, 0, 500), OnlineManager::matchmakingKey(0, 0, 100));
}

}  // namespace
}  // namespace quorvana
