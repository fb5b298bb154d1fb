// The dice: the local human's roll, computer rolls, the turn cues.
#include <gtest/gtest.h>

#include "board/BoardTable.h"
#include "platform/core/Random.h"
#include "platform/core/Vibration.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/Prefs.h"
#include "platform/ui/Image.h"
#include "state/StaticStrings.h"

namespace quorvana {
namespace {

// A seed whose first roll is `value`.
std::uint64_t seedRolling(int value) {
  // There is no upper limit: the search ends at the first seed whose opening draw matches, so
  // value must be 1 to 6. It serves a roll only if that roll is the first draw after reseeding.
  for (std::uint64_t seed = 1;; ++seed) {
    Random probe(seed);
    if (probe.between(1, 6) == value) return seed;
  }
}

TEST(Dice, ASixOfTheLocalHumanShowsFaceSixIsSentAndStartsMoveSelection) {
  BoardTable t;
  t.setTurn(0);
  t.match().currentPlayerIndex = 0;
  t.ludo().setMyTurn();
  GameDiceController& mine = t.dice(0);
  EXPECT_TRUE(mine.button->interactable);
  EXPECT_TRUE(mine.arrowObject->activeSelf());
  EXPECT_FALSE(mine.notInteractable->activeSelf());
  EXPECT_EQ(t.match().myTurnSounds, 1);

  // Reseeding directly before the tap keeps draws made during setup from shifting the sequence.
  t.world.random().reseed(seedRolling(6));
  EXPECT_TRUE(mine.gameObject().GetComponent<Button>()->click());
  EXPECT_FALSE(mine.button->interactable);
  EXPECT_FALSE(mine.arrowObject->activeSelf());
  ASSERT_EQ(t.match().sent.size(), 1u);
  // The text is the value followed by the seat.
  EXPECT_EQ(t.match().sent[0], std::make_pair(EnumGame::DiceRoll, std::string("6;0")));
  EXPECT_TRUE(t.world.log().has("Value: 6"));
  EXPECT_EQ(t.world.single<AudioJournal>().count("dice-roll"), 1u);
  // Long enough for the half-second roll animation to end, after which the face and the movable
  // pawns show.
  t.run(0.6);
  EXPECT_EQ(mine.diceValueObject->GetComponent<Image>()->sprite.name, "dice-6");
  EXPECT_TRUE(mine.diceValueObject->activeSelf());
  EXPECT_FALSE(mine.diceAnim->activeSelf());
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(t.pawn(0, i).highlight->activeSelf());  // all may leave the yard
  EXPECT_EQ(t.ludo().steps, 6);
}

TEST(Dice, TheLocalTurnVibratesUnlessVibrationIsSwitchedOff) {
  // -1 leaves the preference unset, which behaves like 0; a stored 1 means vibration is off.
  for (int stored : {-1, 0, 1}) {
    BoardTable t;
    if (stored >= 0) prefs(t.world).SetInt(StaticStrings::VibrationsKey, stored);
    t.setTurn(0);
    t.ludo().setMyTurn();
    EXPECT_EQ(t.world.single<Vibration>().count, stored == 1 ? 0 : 1) << stored;
    EXPECT_EQ(t.world.log().has("Vibrations OFF"), stored == 1);
  }
}

TEST(Dice, AComputerRollPlaysTheSameAnimationAndSoundButSendsNothing) {
  BoardTable t;
  // A three releases no pawn from the yard, so this pawn is the only one that can move, from 10 to
  // 13.
  t.place(1, 0, 10);
  t.setTurn(1);
  t.dice(1).RollDiceBot(3);
  EXPECT_TRUE(t.dice(1).diceAnim->activeSelf());
  EXPECT_EQ(t.world.single<AudioJournal>().count("dice-roll"), 1u);
  t.run(0.6);
  EXPECT_EQ(t.dice(1).diceValueObject->GetComponent<Image>()->sprite.name, "dice-3");
  EXPECT_EQ(t.pawn(1, 0).currentPosition, 13);  // its only movable pawn moved by itself
  EXPECT_TRUE(t.match().sent.empty());
}

TEST(Dice, EnablingAComputerSeatsDiceMakesNoDiceTappableAndSchedulesItsRoll) {
  BoardTable t;
  t.setTurn(2);
  // For a computer seat this only schedules the roll, which is why the test looks for the pending
  // call and not for a rolling dice.
  t.dice(2).EnableShot();
  for (int s = 0; s < 4; ++s) EXPECT_FALSE(t.dice(s).button->interactable) << s;
  EXPECT_FALSE(t.dice(2).notInteractable->activeSelf());
  EXPECT_TRUE(t.ludo().IsInvoking("RollDiceWithDelay"));
  EXPECT_EQ(t.world.single<Vibration>().count, 0);
}

TEST(Dice, OnlyTheLocalPlayersDiceTakesATapAndShadingFollowsTheTurn) {
  BoardTable t;
  // The call is ignored on a computer seat's dice, so no animation starts.
  t.dice(1).RollDice();
  EXPECT_FALSE(t.dice(1).diceAnim->activeSelf());
  t.dice(1).EnableDiceShadow();
  EXPECT_TRUE(t.dice(1).notInteractable->activeSelf());
  t.dice(1).DisableDiceShadow();
  EXPECT_FALSE(t.dice(1).notInteractable->activeSelf());
  // Another seat's turn shades the local dice and also blocks its button.
  t.ludo().setOpponentTurn();
  EXPECT_TRUE(t.dice(0).notInteractable->activeSelf());
  EXPECT_FALSE(t.dice(0).button->interactable);
}

}  // namespace
}  // namespace quorvana
