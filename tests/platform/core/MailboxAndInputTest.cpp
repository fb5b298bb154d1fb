// The world's mailbox (calls from other threads), taps delivered by position and a world's own
// scene builders.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layout.h"

namespace quorvana {
namespace {

TEST(Mailbox, CallsFromAnotherThreadRunAtTheNextFrame) {
  World world;
  std::atomic<int> ran{0};
  std::thread poster([box = world.mailbox(), &ran] {
    for (int i = 0; i < 100; ++i) postTo(box, [&ran] { ++ran; });
  });
  poster.join();
  EXPECT_EQ(ran.load(), 0);
  world.frame(0.1);
  EXPECT_EQ(ran.load(), 100);
}

TEST(Mailbox, AReplyAfterTheWorldIsGoneIsDropped) {
  std::weak_ptr<Mailbox> box;
  bool ran = false;
  {
    World world;
    box = world.mailbox();
    postTo(box, [&ran] { ran = true; });  // waits for a frame that never comes
  }
  postTo(box, [&ran] { ran = true; });  // the world is gone
  EXPECT_TRUE(box.expired());
  EXPECT_FALSE(ran);
}

TEST(Taps, GoToTheTopmostButtonAndAnOverlayBlocks) {
  World world;
  WorldScope scope(world);
  GameObject& back = world.createObject("Back");
  back.size = {200, 100};
  int backTaps = 0, frontTaps = 0;
  back.AddComponent<Button>().addListener([&] { ++backTaps; });
  GameObject& front = world.createObject("Front");
  front.size = {100, 100};
  front.anchoredPosition = {50, 0};  // covers the right half of Back
  front.AddComponent<Button>().addListener([&] { ++frontTaps; });
  const UiRect r = rectOf(back);
  EXPECT_FLOAT_EQ(r.x, 260);
  EXPECT_FLOAT_EQ(r.y, 590);
  postTap(world, {290, 640});  // left half: Back
  postTap(world, {440, 640});  // right half: Front on top
  EXPECT_EQ(backTaps + frontTaps, 0);  // delivered at the frame
  world.frame(0.1);
  EXPECT_EQ(backTaps, 1);
  EXPECT_EQ(frontTaps, 1);

  // A picture over both, without a button, takes the taps away.
  GameObject& veil = world.createObject("Veil");
  veil.size = {720, 1280};
  veil.AddComponent<Image>().color = {0, 0, 0, 0.5f};
  EXPECT_FALSE(tapAt(world, {290, 640}));
  veil.GetComponent<Image>()->raycastTarget = false;
  EXPECT_TRUE(tapAt(world, {290, 640}));
  // A button that cannot be tapped still blocks what is under it.
  front.GetComponent<Button>()->interactable = false;
  veil.SetActive(false);
  EXPECT_FALSE(tapAt(world, {440, 640}));
  EXPECT_EQ(backTaps, 2);
}

TEST(Scenes, AWorldsBuildersAreItsOwnAlone) {
  World mine, other;
  mine.addScene("test.shared", [](World& w) { w.createObject("Mine"); });
  other.addScene("test.shared", [](World& w) { w.createObject("Other"); });
  mine.addScene("test.only-mine", [](World& w) { w.createObject("Only"); });
  mine.loadSceneNow("test.shared");
  other.loadSceneNow("test.shared");
  EXPECT_TRUE(mine.find("Mine"));
  EXPECT_FALSE(mine.find("Other"));
  EXPECT_TRUE(other.find("Other"));
  EXPECT_TRUE(mine.canLoadScene("test.only-mine"));
  EXPECT_FALSE(other.canLoadScene("test.only-mine"));
  other.loadSceneNow("test.only-mine");  // logged and ignored
  EXPECT_EQ(other.sceneName(), "test.shared");
  EXPECT_TRUE(other.find("Other"));
}

}  // namespace
}  // namespace quorvana
