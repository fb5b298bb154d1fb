// The player data record: readers, the initial map, updates, ownership texts, ticks, avatars.
#include <gtest/gtest.h>

#include "state/DeviceFixture.h"

#include "platform/core/World.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/RecordingBackend.h"
#include "state/Avatars.h"
#include "state/GameManager.h"
#include "state/MyPlayerData.h"
#include "state/StaticGameVariablesController.h"

namespace quorvana {
namespace {

// Checks how a player record built from a map of texts is read, changed and shown, together with
// the helpers that interpret single stored texts. Tests on the DataDevice fixture use its world,
// whose log shows what a load or update did, and its backend, which records requests and can be
// told to fail. An update's request is recorded at once, while its outcome is looked for in the
// log after a frame has run. The plain tests call functions that need no world.
struct DataDevice : quorvana::testing::DeviceFixture {};

TEST_F(DataDevice, ReadersHandleAMissingMapAMissingKeyAndNonNumbers) {
  MyPlayerData none;
  EXPECT_EQ(none.GetCoins(), 0);
  // Unlike the coins and the tournament wins, this count falls back to -1 without a map, so a
  // caller cannot take the fallback for zero games.
  EXPECT_EQ(none.GetPlayedGamesCount(), -1);
  EXPECT_EQ(none.GetTournamentWins(), 0);
  EXPECT_EQ(none.GetPlayerName(), "Error");
  EXPECT_EQ(none.GetEmoji(), "error");

  auto record = MyPlayerData::fromUserData(
      {{"Coins", "12x"}, {"GamesPlayed", "7"}, {"TotalEarnings", ""}, {"TwoPlayerWins", "99999999999"}}, false);
  EXPECT_EQ(record.GetCoins(), 0);             // not a decimal integer
  EXPECT_EQ(record.GetPlayedGamesCount(), 7);
  EXPECT_EQ(record.GetTotalEarnings(), 0);
  // 99999999999 lies above 2147483647; the reader gives 0, not a clamped or wrapped number.
  EXPECT_EQ(record.GetTwoPlayerWins(), 0);     // out of range
  EXPECT_EQ(record.GetFourPlayerWins(), 0);    // missing
  // Read a second time, after the failed reads, to show that they leave the record intact.
  EXPECT_EQ(record.GetPlayedGamesCount(), 7);
  EXPECT_EQ(record.GetPlayerName(), "Error");
  EXPECT_TRUE(world.log().has("MY DATA LOADED"));
}

// Every counter holds a value no other key holds (and no other key's value plus or minus one),
// so a reader that reads a neighbour's key, or derives its count from another, shows.
TEST_F(DataDevice, EachReaderReadsItsOwnKey) {
  const MyPlayerData record = MyPlayerData::fromUserData(
      {{MyPlayerData::TitleFirstLoginKey, "1"},
       {MyPlayerData::TotalEarningsKey, "70000"},
       {MyPlayerData::GamesPlayedKey, "300"},
       {MyPlayerData::TwoPlayerWinsKey, "40"},
       {MyPlayerData::FourPlayerWinsKey, "5"},
       {MyPlayerData::TournamentPlayerWinsKey, "17"},
       {MyPlayerData::PlayerName, "Ann"},
       {MyPlayerData::CoinsKey, "6000"},
       {MyPlayerData::ChatsKey, ";'2'"},
       {MyPlayerData::EmojiKey, ";'3'"},
       {MyPlayerData::AvatarIndexKey, "8"},
       {MyPlayerData::FortuneWheelLastFreeKey, "638448111301234567"}},
      false);
  EXPECT_EQ(record.GetTotalEarnings(), 70000);
  // The three win counts add up to 62, so a games count summed from them would show here too.
  EXPECT_EQ(record.GetPlayedGamesCount(), 300);
  EXPECT_EQ(record.GetTwoPlayerWins(), 40);
  EXPECT_EQ(record.GetFourPlayerWins(), 5);
  EXPECT_EQ(record.GetTournamentWins(), 17);
  EXPECT_EQ(record.GetPlayerName(), "Ann");
  EXPECT_EQ(record.GetCoins(), 6000);
  EXPECT_EQ(record.GetChats(), ";'2'");
  EXPECT_EQ(record.GetEmoji(), ";'3'");
  EXPECT_EQ(record.GetAvatarIndex(), "8");
}

TEST(InitialData, NewGuestAndSocialAccountsStartAsTheEconomySays) {
  const UserData guest = MyPlayerData::InitialUserData(false);
  const UserData social = MyPlayerData::InitialUserData(true);
  EXPECT_EQ(guest.at("Coins"), "5000");
  EXPECT_EQ(guest.at("AvatarIndex"), "0");
  EXPECT_EQ(social.at("Coins"), "20000");
  // Not a table index: loading this text as the local profile selects the registry's
  // facebookAvatar, as the last test shows.
  EXPECT_EQ(social.at("AvatarIndex"), "fb");
  for (const auto* map : {&guest, &social}) {
    // The exact size makes an added or dropped key fail here. With no PlayerName stored, a fresh
    // record's name reads as "Error".
    EXPECT_EQ(map->size(), 10u);
    EXPECT_EQ(map->count("PlayerName"), 0u);
    EXPECT_EQ(map->count("TournamentPlayerWins"), 0u);
    EXPECT_EQ(map->at("TitleFirstLogin"), "1");
    EXPECT_EQ(map->at("Chats"), "");
    // The 18-digit value needs a 64-bit parse; text that does not start with a number would throw
    // and fail the test.
    EXPECT_GT(std::stoll(map->at("FortuneWheelLastFreeTime")), 638000000000000000LL);  // after 2022
  }
}

TEST_F(DataDevice, AnUpdateChangesKnownKeysLocallyAndSendsEverythingPublicly) {
  auto record = MyPlayerData::fromUserData({{"AvatarIndex", "0"}, {"Coins", "100"}}, false);
  // One key the record holds and one it lacks: only the first changes the copy, but the request
  // carries both.
  record.UpdateUserData({{"AvatarIndex", "3"}, {"PlayerName", "Ann"}});
  EXPECT_EQ(record.GetAvatarIndex(), "3");
  EXPECT_EQ(record.GetPlayerName(), "Error");  // a new key waits for the next load
  ASSERT_EQ(backend->requests.size(), 1u);
  EXPECT_EQ(backend->requests[0].data.at("PlayerName"), "Ann");
  world.frame(0.1);
  const auto& lines = world.log().lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "SAVE: AvatarIndex"), lines.end());
  EXPECT_TRUE(world.log().has("AA"));
  EXPECT_TRUE(world.log().has("Data updated successfull "));
  // Set before the next update, so that this request is the one refused.
  backend->failWith = "network down";
  record.UpdateUserData({{"AvatarIndex", "5"}});
  world.frame(0.1);
  EXPECT_EQ(record.GetAvatarIndex(), "5");  // the local value stays even when the backend refused
  EXPECT_TRUE(world.log().has("Data updated error network down"));
  // The coins are the server's: a write of them changes neither the copy nor the backend.
  record.UpdateUserData({{"Coins", "150"}});
  EXPECT_EQ(record.GetCoins(), 100);
  // Still the two avatar updates: the refused coin write added no request.
  EXPECT_EQ(backend->requests.size(), 2u);
  EXPECT_TRUE(world.log().has("Data update refused: only the server writes Coins"));
}

TEST(Ownership, APackIsOwnedOnlyWhenItsQuotedIndexIsStored) {
  std::string chats;
  // Each pack appends a semicolon and its quoted index, so the empty text becomes ;'1' and then
  // ;'1';'4'.
  chats = withPack(chats, 1);
  chats = withPack(chats, 4);
  EXPECT_EQ(chats, ";'1';'4'");
  EXPECT_TRUE(ownsPack(chats, 1));
  EXPECT_FALSE(ownsPack(chats, 0));
  // The quotes belong to the match: 14 contains both digits, but neither '4' nor '1' with its two
  // quotes.
  EXPECT_FALSE(ownsPack(";'14'", 4));
  EXPECT_FALSE(ownsPack(";'14'", 1));
  EXPECT_TRUE(ownsPack(";'14'", 14));
}

TEST(Ticks, TheFortuneWheelTimeCountsTenthMicrosecondsFromYearOne) {
  struct Case {
    LocalDateTime time;
    long long ticks;
  };
  // The cases include the zero point, a leap day and the last tick of year 9999. For 1970, 719162
  // days times 864000000000 ticks a day give 621355968000000000.
  const Case cases[] = {
      {{1, 1, 1, 0, 0, 0}, 0LL},
      {{1970, 1, 1, 0, 0, 0}, 621355968000000000LL},
      {{2000, 1, 1, 0, 0, 0}, 630822816000000000LL},
      {{2024, 2, 29, 13, 45, 30, 1234567}, 638448111301234567LL},
      {{9999, 12, 31, 23, 59, 59, 9999999}, 3155378975999999999LL},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ticksFromLocalTime(c.time), c.ticks) << c.time.year;
    // The inverse starts from the expected number: 638448111301234567 has to give back hour 13,
    // second 30 and fraction 1234567.
    const LocalDateTime back = localTimeFromTicks(c.ticks);
    EXPECT_EQ(back.year, c.time.year);
    EXPECT_EQ(back.month, c.time.month);
    EXPECT_EQ(back.day, c.time.day);
    EXPECT_EQ(back.hour, c.time.hour);
    EXPECT_EQ(back.second, c.time.second);
    EXPECT_EQ(back.fractionTicks, c.time.fractionTicks);
  }
}

TEST(Avatars, AnyStoredTextThatIsNotAnIndexOfTheTableGivesAvatarZero) {
  const std::vector<Picture> table{{"a0"}, {"a1"}, {"a2"}};
  // With three pictures, 3 is the first index past the end. A trailing blank spoils the number,
  // while a leading zero does not: "01" selects a1.
  const std::pair<const char*, const char*> cases[] = {
      {"2", "a2"}, {"0", "a0"}, {"99", "a0"}, {"3", "a0"}, {"x", "a0"}, {"-1", "a0"}, {"", "a0"}, {"1 ", "a0"},
      {"01", "a1"}, {"99999999999999", "a0"}};
  for (auto [stored, expected] : cases) EXPECT_EQ(avatarFor(stored, table).name, expected) << stored;
  // An empty table has no avatar zero to fall back on, so even a well-formed index yields an empty
  // picture.
  EXPECT_TRUE(avatarFor("1", {}).empty());
}

TEST_F(DataDevice, LoadingTheLocalProfileWithABadAvatarIndexShowsAvatarZero) {
  {
    World::BuildScope build(world);
    auto& variables = world.createObject(StaticGameVariablesController::kObjectName).AddComponent<StaticGameVariablesController>();
    // The table has to be filled before the loop, because loading the local profile picks its
    // picture from it.
    variables.avatars = {{"avatar0"}, {"avatar1"}};
  }
  GameManager& registry = GameManager::Instance();
  registry.facebookAvatar = {"social"};
  // The list's type is deduced from the one entry that names std::pair. A good index follows the
  // two bad ones, so the test also shows that a load replaces the avatar left by the previous one.
  for (auto [stored, expected] : {std::pair{"99", "avatar0"}, {"x", "avatar0"}, {"1", "avatar1"}, {"fb", "social"}}) {
    // Passing true loads the record as the local player's, which fills avatarMy and nameMy in the
    // registry.
    MyPlayerData mine = MyPlayerData::fromUserData({{"AvatarIndex", stored}, {"PlayerName", "Ann"}}, true);
    EXPECT_EQ(registry.avatarMy.name, expected) << stored;
    EXPECT_EQ(mine.GetAvatarIndex(), stored);  // the stored text is left as it is
  }
  EXPECT_EQ(registry.nameMy, "Ann");
}

}  // namespace
}  // namespace quorvana
