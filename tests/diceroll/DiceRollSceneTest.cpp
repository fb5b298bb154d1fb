// The dice screen as a player meets it: opened from the menu, dice thrown and read, the sum,
// the throw and back buttons, and the 3D view's picture.
#include <gtest/gtest.h>

#include <cmath>

#include "diceroll/DiceManager.h"
#include "diceroll/DiceNumberTextScript.h"
#include "diceroll/DiceScript.h"
#include "diceroll/DiceTableView.h"
#include "platform/core/World.h"
#include "platform/headless/HeadlessDriver.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "scenes/diceroll/DiceRollScene.h"

namespace quorvana {
namespace {

// The loop in the first test and untilSumShows share this bound, so a throw that never settles
// fails its test instead of hanging it.
constexpr double kPatience = 60.0;  // virtual seconds; a throw settles in a few

// World is declared before driver because the driver is built on a reference to it. Members are
// initialised in this order and destroyed in reverse, so the world outlives the driver.
struct DiceScreen {
  // The stub MenuScene holds nothing but a MenuCanvas, which is what the back button test looks up
  // after leaving the dice screen. Both scenes are registered before the dice scene is loaded.
  explicit DiceScreen(std::uint64_t seed, DiceRollSceneOptions options = {.paint = false}) : world(WorldSettings{"dice", seed}) {
    registerDiceRollScene(world, options);
    world.addScene("MenuScene", [](World& w) { w.createObject("MenuCanvas"); });
    world.loadSceneNow(kDiceRollSceneName);
  }
  // Call this only while the dice scene is loaded: find gives null once the screen has gone back
  // to the menu, and the result is dereferenced unchecked.
  DiceManager& manager() { return *DiceManager::find(world); }
  std::string shown() { return world.find("DiceNumberText")->GetComponent<Text>()->text; }
  std::vector<DiceScript*> dice() {
    std::vector<DiceScript*> out;
    // A handle whose die has left the world tests false and is skipped, so the result can be
    // shorter than diceObjects. Tests that index it check the size or wait for the sum first.
    for (const ObjectHandle& die : manager().diceObjects)
      if (die) out.push_back(die->GetComponent<DiceScript>());
    return out;
  }
  // Runs until the sum shows; the frames it took, or -1.
  int untilSumShows() {
    // Frames are counted from this call, so a second throw on the same screen gets its own count.
    // Callers demand more than 0, which fails both on the timeout's -1 and on a sum that was
    // already showing.
    const auto start = world.frameCount();
    if (!driver.runUntil([&] { return !shown().empty(); }, kPatience)) return -1;
    return static_cast<int>(world.frameCount() - start);
  }
  void tap(const char* name) {
    WorldScope scope(world);
    // A failed ASSERT returns from tap only; the calling test carries on with its next line.
    ASSERT_TRUE(world.find(name)->GetComponent<Button>()->click()) << name;
  }

  World world;
  HeadlessDriver driver{world};
};

TEST(DiceRollScreen, TheSumShowsOnlyOnceEveryDieHasAValueAndMatchesTheDice) {
  DiceScreen screen(17);
  screen.driver.step();
  ASSERT_EQ(screen.dice().size(), 2u);
  bool sawOneReadBeforeTheSum = false;
  while (screen.shown().empty() && screen.driver.time() < kPatience) {
    // Sampled before each step while the sum is still hidden, so a frame with just one die read is
    // not missed. A value of 0 means not read yet, and the two comparisons add up to 0, 1 or 2.
    const auto dice = screen.dice();
    const int read = (dice[0]->value > 0) + (dice[1]->value > 0);
    if (read == 1) sawOneReadBeforeTheSum = true;
    screen.driver.step();
  }
  // The loop also ends when the time runs out; this tells that case from a shown sum before the
  // values are compared.
  ASSERT_FALSE(screen.shown().empty());
  const auto dice = screen.dice();
  ASSERT_GE(dice[0]->value, 1);
  ASSERT_GE(dice[1]->value, 1);
  EXPECT_EQ(screen.shown(), std::to_string(dice[0]->value + dice[1]->value));
  EXPECT_EQ(DiceNumberTextScript::shown(screen.world).diceNumber, dice[0]->value + dice[1]->value);
  EXPECT_TRUE(sawOneReadBeforeTheSum) << "dice come to rest one after the other and are read as they do";
  for (const DiceScript* die : dice) {
    const Vec3 v = die->diceVelocity;
    EXPECT_LT(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 0.1f) << "a read die lies still";
  }
}

TEST(DiceRollScreen, TheThrowButtonThrowsFreshDiceAndHidesTheSumUntilTheyAreRead) {
  DiceScreen screen(23);
  ASSERT_GT(screen.untilSumShows(), 0);
  // The handle is copied, not referenced, so it can still be asked about the old die after the
  // throw has changed the manager's list.
  const ObjectHandle firstDie = screen.manager().diceObjects.front();
  screen.tap("ThrowButton");
  screen.driver.step();
  // The sum has to be gone here, or the second untilSumShows below would find the old text instead
  // of waiting for the new dice.
  EXPECT_TRUE(screen.shown().empty());
  EXPECT_FALSE(firstDie) << "the old dice leave the table";
  EXPECT_EQ(screen.dice().size(), 2u);
  EXPECT_GE(screen.manager().diceYposition, 7);
  EXPECT_LE(screen.manager().diceYposition, 15);
  ASSERT_GT(screen.untilSumShows(), 0);
  const auto dice = screen.dice();
  EXPECT_EQ(screen.shown(), std::to_string(dice[0]->value + dice[1]->value));
}

TEST(DiceRollScreen, TheBackButtonReturnsToTheMenuAndTheMenuButtonOpensTheScreen) {
  DiceScreen screen(5);
  screen.driver.step();
  screen.tap("BackButton");
  // The scene name is read after a step, not straight after the click; the way back into the dice
  // screen below does the same.
  screen.driver.step();
  EXPECT_EQ(screen.world.sceneName(), "MenuScene");
  EXPECT_EQ(DiceManager::find(screen.world), nullptr);

  GameObject* menu = screen.world.find("MenuCanvas");
  ASSERT_NE(menu, nullptr);
  GameObject& open = addDiceRollButton(screen.world, menu);
  EXPECT_TRUE(open.GetComponent<Button>()->click());
  screen.driver.step();
  EXPECT_EQ(screen.world.sceneName(), kDiceRollSceneName);
  ASSERT_GT(screen.untilSumShows(), 0);
}

TEST(DiceRollScreen, OneDeviceSeedGivesTheSameThrowOnTheScreen) {
  DiceScreen a(31), b(31), c(32);
  const int framesA = a.untilSumShows(), framesB = b.untilSumShows(), framesC = c.untilSumShows();
  ASSERT_GT(framesA, 0);
  EXPECT_EQ(framesA, framesB);
  EXPECT_EQ(a.shown(), b.shown());
  for (std::size_t d = 0; d < 2; ++d) EXPECT_EQ(a.dice()[d]->value, b.dice()[d]->value);
  ASSERT_GT(framesC, 0);
  // Two dice have only 11 possible sums, so different seeds may well show the same one. The frame
  // count or the first die's exact resting pose is compared instead.
  EXPECT_TRUE(framesC != framesA || a.manager().thrower()->dice()[0].motion.pose != c.manager().thrower()->dice()[0].motion.pose);
}

// Share of the picture's pixels close to `r, g, b` (0..255).
double share(const Picture& picture, int r, int g, int b, int tolerance) {
  long hits = 0;
  for (std::uint32_t p : *picture.pixels) {
    // Pixels keep red in the lowest byte, then green, then blue; the top byte is ignored.
    const int pr = static_cast<int>(p & 0xFF), pg = static_cast<int>((p >> 8) & 0xFF), pb = static_cast<int>((p >> 16) & 0xFF);
    // The tolerance bounds the three channel differences added together. Against the felt colour
    // 18, 100, 58 a pixel of 40, 120, 80 differs by 22 + 20 + 22 = 64 and counts at a tolerance of
    // 90.
    if (std::abs(pr - r) + std::abs(pg - g) + std::abs(pb - b) < tolerance) ++hits;
  }
  // An empty picture would divide zero by zero, so the caller checks the pixel count before asking
  // for a share.
  return static_cast<double>(hits) / static_cast<double>(picture.pixels->size());
}

TEST(DiceRollScreen, TheViewPaintsTheFeltAndTheDiceAndStopsPaintingOnceTheyRest) {
  DiceScreen screen(9, DiceRollSceneOptions{.paint = true, .viewWidth = 180, .viewHeight = 240});
  ASSERT_GT(screen.untilSumShows(), 0);
  auto* view = screen.world.find("DiceTable")->GetComponent<DiceTableView>();
  const Picture& picture = screen.world.find("DiceTable")->GetComponent<Image>()->sprite;
  ASSERT_TRUE(picture.pixels);
  EXPECT_EQ(picture.width, 180);
  EXPECT_EQ(picture.height, 240);
  ASSERT_EQ(picture.pixels->size(), 180u * 240u);
  EXPECT_GT(share(picture, 18, 100, 58, 90), 0.35) << "the felt fills much of the view";
  EXPECT_GT(share(picture, 235, 230, 215, 90), 0.005) << "ivory dice are on it";
  // Taken once the sum shows, when both dice have been read. A further virtual second must leave
  // the count unchanged.
  const int paints = view->paints();
  screen.driver.run(1.0);
  EXPECT_EQ(view->paints(), paints) << "dice at rest need no new picture";
}

}  // namespace
}  // namespace quorvana
