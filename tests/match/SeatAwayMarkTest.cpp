// The marks of a seat whose player is not there: a held seat counts its whole seconds down
// ("Reconnecting… 42 s", rounded up, never below 0), AUTO shows and goes on its own, and
// hiding takes both away.
#include <gtest/gtest.h>

#include "match/SeatAwayMark.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/ui/Text.h"

namespace quorvana::test {
namespace {

struct Marks : ::testing::Test {
  World world;
  WorldScope scope{world};
  SeatAwayMark* mark = nullptr;
  GameObject* box = nullptr;
  GameObject* autoBadge = nullptr;
  void SetUp() override {
    GameObject& frame = world.createObject("Frame");
    box = &world.createObject("Reconnecting", &frame);
    GameObject& label = world.createObject("Label", box);
    autoBadge = &world.createObject("AutoMark", &frame);
    mark = &frame.AddComponent<SeatAwayMark>();
    mark->countdownMark = box->handle();
    mark->countdown = &label.AddComponent<Text>();
    box->SetActive(false);
    autoBadge->SetActive(false);
    mark->autoBadge = autoBadge->handle();
    world.frame(0.1);
  }
  std::string shown() const { return mark->countdown.get()->text; }
};

TEST_F(Marks, AHeldSeatCountsItsSecondsDownAndTheMarksGoWhenHidden) {
  mark->showReconnecting(42.0);
  EXPECT_TRUE(box->activeSelf());
  EXPECT_EQ(shown(), "Reconnecting\u2026 42 s");
  for (int i = 0; i < 5; ++i) world.frame(0.1);  // half a second: still 42 (rounded up)
  EXPECT_EQ(shown(), "Reconnecting\u2026 42 s");
  for (int i = 0; i < 10; ++i) world.frame(0.1);
  EXPECT_EQ(shown(), "Reconnecting\u2026 41 s");
  for (int i = 0; i < 500; ++i) world.frame(0.1);
  EXPECT_EQ(shown(), "Reconnecting\u2026 0 s") << "past the hold it stays at 0 until the server says what follows";
  mark->showAuto(true);
  EXPECT_TRUE(autoBadge->activeSelf());
  mark->hide();
  EXPECT_FALSE(box->activeSelf());
  EXPECT_FALSE(autoBadge->activeSelf());
  EXPECT_FALSE(mark->reconnecting());
}

}  // namespace
}  // namespace quorvana::test
