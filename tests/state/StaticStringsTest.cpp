// The compiled-in tables agree with each other.
#include <gtest/gtest.h>

#include "state/Enums.h"
#include "state/StaticStrings.h"

namespace quorvana {
namespace {

// Compares constants only, so no world is needed. Tables that are read in pairs must keep the same
// length and order, and a change to one without its partner fails here.
TEST(StaticTables, TheStakeAndChatTablesAgreeEntryByEntry) {
  ASSERT_EQ(StaticStrings::bidValues.size(), 8u);
  // to_string writes plain digits, so the texts can hold no separators or short forms.
  for (std::size_t i = 0; i < StaticStrings::bidValues.size(); ++i)
    EXPECT_EQ(std::to_string(StaticStrings::bidValues[i]), StaticStrings::bidValuesStrings[i]);
  EXPECT_EQ(StaticStrings::chatNames.size(), StaticStrings::chatPrices.size());
  EXPECT_EQ(StaticStrings::chatMessagesExtended.size(), 6u);
  EXPECT_EQ(StaticStrings::chatMessagesExtended[1][5], ":|");
  EXPECT_EQ(StaticStrings::chatMessages.size(), 19u);
  EXPECT_EQ(StaticStrings::chatMessages[18], "I have to leave");
  EXPECT_EQ(StaticStrings::emojisPrices.size(), 5u);
}

TEST(StaticTables, ServiceIdentifiersHaveTheirForms) {
  EXPECT_EQ(StaticStrings::BackendTitleID.size(), 5u);
  // 32 characters and four hyphens, grouped 8-4-4-4-12, make 36.
  for (const auto* guid : {&StaticStrings::RealtimeAppID, &StaticStrings::ChatAppID}) {
    ASSERT_EQ(guid->size(), 36u);
    for (std::size_t i : {8u, 13u, 18u, 23u}) EXPECT_EQ((*guid)[i], '-');
  }
}

TEST(Enumerations, NamesAndValuesRoundTrip) {
  EXPECT_EQ(static_cast<int>(MyGameMode::Arrow), 3);
  EXPECT_EQ(static_cast<int>(EnumGame::PawnMove), 51);
  EXPECT_EQ(gameModeFromString("Arrow"), MyGameMode::Arrow);
  // Names match by exact case, and an unknown one gives an empty optional instead of a default
  // mode.
  EXPECT_EQ(gameModeFromString("arrow"), std::nullopt);
  EXPECT_EQ(gameTypeFromString("FourPlayer"), MyGameType::FourPlayer);
}

}  // namespace
}  // namespace quorvana
