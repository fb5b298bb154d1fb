// Scene loads and weak handles.
#include <gtest/gtest.h>

#include "platform/core/World.h"

namespace quorvana {
namespace {

// Checks that a scene load replaces the old objects but spares the marked ones, and that handles
// and refs turn empty once their target is destroyed. Marker counts destructions in a static that
// is never reset, so a test must compare it with a value read beforehand.
class Marker : public Component {
 public:
  void OnDestroy() override { ++destroyed(); }
  static int& destroyed() {
    static int count = 0;
    return count;
  }
};

void buildFirst(World& world) {
  world.createObject("board").AddComponent<Marker>();
  world.dontDestroyOnLoad(world.createObject("manager"));
}

void buildSecond(World& world) { world.createObject("menu"); }

TEST(Scenes, ALoadDestroysTheOldSceneButKeepsObjectsMarkedToSurvive) {
  World world;
  world.addScene("test.first", buildFirst);
  world.addScene("test.second", buildSecond);
  world.loadSceneNow("test.first");
  ObjectHandle board = world.find("board")->handle();
  Ref<Marker> marker = world.find("board")->GetComponent<Marker>();
  ObjectHandle manager = world.find("manager")->handle();
  const int destroyedBefore = Marker::destroyed();

  world.loadScene("test.second");
  EXPECT_TRUE(board);  // the load happens at the end of the frame
  world.frame(0.1);
  EXPECT_EQ(world.sceneName(), "test.second");
  EXPECT_FALSE(board);
  EXPECT_FALSE(marker);
  // Exactly one more: the board carried the only Marker of the first scene.
  EXPECT_EQ(Marker::destroyed(), destroyedBefore + 1);
  EXPECT_TRUE(manager);
  EXPECT_NE(world.find("menu"), nullptr);
}

TEST(Scenes, AnUnknownSceneIsLoggedAndTheCurrentOneStays) {
  World world;
  world.createObject("kept");
  world.loadScene("no such scene");
  // Gives a load that was wrongly queued its chance to run, so that finding "kept" afterwards
  // means something.
  world.frame(0.1);
  EXPECT_TRUE(world.log().has("Scene not found: no such scene"));
  EXPECT_NE(world.find("kept"), nullptr);
}

TEST(Handles, AHandleToADestroyedObjectStaysEmptyWhenItsSlotIsReused) {
  World world;
  WorldScope scope(world);
  GameObject& first = world.createObject("first");
  ObjectHandle handle = first.handle();
  Ref<Marker> ref = &first.AddComponent<Marker>();
  world.destroy(first);
  world.frame(0.1);
  GameObject& second = world.createObject("second");  // takes the freed slot
  second.AddComponent<Marker>();
  // Proves that the slot really was reused; otherwise the empty handle below would not show that
  // an equal index is not enough to match.
  EXPECT_EQ(second.slot().index, handle.id().index);
  EXPECT_FALSE(handle);
  EXPECT_FALSE(ref);
  EXPECT_EQ(ObjectHandle().get(), nullptr);
}

}  // namespace
}  // namespace quorvana
