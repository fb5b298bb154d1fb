// The texts the online manager reads and writes: the registration's address pattern, the
// computer moves of a room, the guest identity and name, the matchmaking key.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "online/BotMoves.h"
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

TEST(BotMoves, AGeneratedTextReadsBackAsHundredValuesEachWithinItsRange) {
  // The fixed seed makes the run repeatable; the check for all six faces depends on that, since
  // 100 random dice could miss one.
  Random random(7);
  const std::string text = generateBotMovesText(random, 20.0f);
  EXPECT_EQ(std::count(text.begin(), text.end(), ';'), 1);
  // Each list of 100 values has 99 commas, so 198 in the text.
  EXPECT_EQ(std::count(text.begin(), text.end(), ','), 198);
  const auto moves = parseBotMoves(text);
  ASSERT_TRUE(moves);
  ASSERT_EQ(moves->dice.size(), 100u);
  ASSERT_EQ(moves->delays.size(), 100u);
  std::set<int> faces(moves->dice.begin(), moves->dice.end());
  EXPECT_EQ(faces, (std::set<int>{1, 2, 3, 4, 5, 6}));
  for (float delay : moves->delays) {
    EXPECT_GE(delay, 2.0f);
    EXPECT_LE(delay, 2.5f);
  }
  EXPECT_EQ(formatDelay(2.318274f), "2.318274");
  EXPECT_EQ(formatDelay(2.5f), "2.5");
}

TEST(BotMoves, ATextOfAnotherFormGivesNoMoves) {
  // One bad value spoils the whole text: dice run from 1 to 6, so 0 and 7 are refused, and so are
  // nan, a negative or huge delay, an empty entry and a third list.
  for (const char* text : {"", "1,2,3", "1,2;", ";2.0", "1,7;2.0", "1,,2;2.0", "0;2.0", "1;nan", "1;-1", "1;2.0;3", "1;1e9"}) {
    EXPECT_FALSE(parseBotMoves(text)) << text;
  }
  const auto moves = parseBotMoves("1,2,3;2.5,2.25,2");
  ASSERT_TRUE(moves);
  EXPECT_EQ(moves->dice, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(moves->delays, (std::vector<float>{2.5f, 2.25f, 2.0f}));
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
