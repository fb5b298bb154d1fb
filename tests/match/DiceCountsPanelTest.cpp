// Dice in the open: the match's DICE panel counts every face each player's dice showed, the
// same on every device, with the Arrow bonus apart (it is no dice face); and the players see
// how many spectators the server counts.
#include "MatchTestSupport.h"

#include "board/BoardListener.h"
#include "board/GameDiceController.h"
#include "board/LudoGameController.h"
#include "match/DiceCountsPanel.h"
#include "platform/services/local/LocalRoomClient.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

namespace quorvana::test {
namespace {

// What the board of a device showed: each seat's rolls, and its Arrow bonuses apart.
struct Heard final : BoardListener {
  // Indexed by seat, then by value minus one: a 6 from seat 2 counts in faces[2][5]. There is room
  // for four seats, though the match below fills three.
  std::array<std::array<int, 6>, 4> faces{};
  std::array<std::array<int, 6>, 4> bonuses{};
  void diceRolled(int seat, int value) override {
    if (seat >= 0 && seat < 4 && value >= 1 && value <= 6) ++faces[static_cast<std::size_t>(seat)][static_cast<std::size_t>(value - 1)];
  }
  // Only values 1 to 5 count here, so the sixth column stays zero. The same bonus also reaches
  // diceRolled, which is why the test adds the two tables up.
  void arrowBonusDrawn(int seat, int value, bool) override {
    if (seat >= 0 && seat < 4 && value >= 1 && value <= 5) ++bonuses[static_cast<std::size_t>(seat)][static_cast<std::size_t>(value - 1)];
  }
};

TEST(DiceCountsPanelTest, ThePanelCountsEveryFaceOfEveryPlayerAlikeOnEveryDeviceWithoutTheArrowBonus) {
  PlayedMatch played({{false}, {false}, {true}}, quickBots(MyGameMode::Arrow, 17));
  played.start();
  ASSERT_TRUE(played.startTurns());
  // Sized in full before the loop, because each board keeps the address of its element and growing
  // the vector would move them.
  std::vector<Heard> heard(played.match.devices().size());
  // Attached before the long run: a roll the listener missed would still be in faceCounts and
  // upset the sums below.
  for (std::size_t d = 0; d < heard.size(); ++d) played.match.controller(played.match.device(d))->board()->listener = &heard[d];
  played.run(240.0);

  std::vector<std::array<std::array<int, 6>, 4>> seen;
  for (std::size_t d = 0; d < heard.size(); ++d) {
    LocalMatch::Device& device = played.match.device(d);
    WorldScope scope(*device.world);
    std::array<std::array<int, 6>, 4> counts{};
    int rolls = 0, bonuses = 0;
    for (int seat = 0; seat < 3; ++seat) {
      counts[static_cast<std::size_t>(seat)] = LocalMatch::diceOf(device, seat)->faceCounts;
      // If the board heard ten threes from a seat and two were bonuses, faceCounts must hold
      // eight.
      for (int f = 0; f < 6; ++f) {
        // A bonus plays the dice too: the board heard it among the rolls.
        EXPECT_EQ(counts[seat][f] + heard[d].bonuses[seat][f], heard[d].faces[seat][f]) << "device " << d << " seat " << seat;
        rolls += counts[seat][f];
        bonuses += heard[d].bonuses[seat][f];
      }
    }
    // Without these two minimums, a match that stalled or drew no bonus would pass by comparing
    // zeros with zeros.
    EXPECT_GT(rolls, 60) << "the match ran for a while";
    EXPECT_GT(bonuses, 0) << "arrows gave bonuses";
    seen.push_back(counts);

    GameObject* button = device.world->findEvenInactive("DiceCountsButton");
    ASSERT_TRUE(button);
    button->GetComponent<Button>()->click();
    // A frame of zero length lets the panel react to the click without game time passing, so the
    // counts taken above still hold when its rows are read.
    device.world->frame(0.0);
    EXPECT_TRUE(device.world->findEvenInactive("DiceCountsWindow")->activeSelf());
    const auto& seats = GameManager::Instance(*device.world).playerObjects;
    for (int seat = 0; seat < 3; ++seat) {
      const std::string row = device.world->findEvenInactive("DiceRow" + std::to_string(seat))->GetComponent<Text>()->text;
      EXPECT_EQ(row, DiceCountsPanel::rowText(seats[static_cast<std::size_t>(seat)]->name, counts[static_cast<std::size_t>(seat)]));
    }
    EXPECT_FALSE(device.world->findEvenInactive("DiceRow3")->activeSelf()) << "three seats, three rows";
    // The same button closes the window on a second click.
    button->GetComponent<Button>()->click();
    EXPECT_FALSE(device.world->findEvenInactive("DiceCountsWindow")->activeSelf());
  }
  EXPECT_EQ(seen[0], seen[1]) << "every device counts the same dice";
}

TEST(DiceCountsPanelTest, ARowSaysTheCountsAndTheSixesToExpect) {
  // The expected sixes are all rolls divided by six: 3 + 1 + 4 + 1 + 5 + 9 = 23, and 23 / 6 rounds
  // to 3.8. With no rolls the row still prints, with 0.0.
  EXPECT_EQ(DiceCountsPanel::rowText("Ann", {3, 1, 4, 1, 5, 9}), "Ann  1:3 2:1 3:4 4:1 5:5 6:9  sixes 9, expected 3.8");
  EXPECT_EQ(DiceCountsPanel::rowText("Bob", {}), "Bob  1:0 2:0 3:0 4:0 5:0 6:0  sixes 0, expected 0.0");
}

}  // namespace
}  // namespace quorvana::test

namespace quorvana::test {
namespace {

TEST(WatchersLabelTest, ThePlayersSeeHowManyWatchAsTheServerCountsThem) {
  PlayedMatch played({{false}, {false}}, quickBots(MyGameMode::Classic, 5));
  played.start();
  ASSERT_TRUE(played.startTurns());
  LocalMatch::Device& device = played.match.device(0);
  GameObject* pill = device.world->findEvenInactive("WatchersCount");
  ASSERT_TRUE(pill);
  EXPECT_FALSE(pill->activeSelf()) << "hidden while nobody watches";
  // Puts the notice straight into device 0's incoming queue, as if the server had sent it, so no
  // spectator has to join. The half second lets the client take it in before the label is checked.
  const auto counted = [&](std::int32_t watchers) {
    server::rooms::PropertiesChanged notice;
    notice.properties["wc"] = watchers;
    device.room->enqueue(notice);
    played.run(0.5);
  };
  counted(2);
  EXPECT_TRUE(pill->activeSelf());
  EXPECT_EQ(pill->findChild("Label")->GetComponent<Text>()->text, "2 watching");
  // Going back to zero must hide the label again, not leave it reading zero.
  counted(0);
  EXPECT_FALSE(pill->activeSelf());
}

}  // namespace
}  // namespace quorvana::test
