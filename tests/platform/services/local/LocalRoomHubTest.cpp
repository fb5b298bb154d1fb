// The in-process room hub: delivery at the receiver's next frame, to the other members only and
// in sending order; room state as each device learned it; holding, releasing and delaying one
// device's inbox; leaving and disconnecting.
#include <gtest/gtest.h>

#include "platform/core/World.h"
#include "platform/headless/HeadlessDriver.h"
#include "platform/services/local/LocalRoomClient.h"
#include "platform/services/local/LocalRoomHub.h"

namespace quorvana {
namespace {

// Three devices share one in-process hub, and a single driver steps their worlds together, so a
// test decides exactly when a frame passes. Handlers on b and c record each event with the
// receiver's own frame number and time; the tests compare these records to tell what was sent from
// when it was handed over. SetUp builds the room in a fixed order, a first, and the checks on the
// master rely on that order.
struct Received {
  int code;
  EventContent content;
  int sender;
  std::int64_t frame;
  double time;
};

// Three devices "a", "b", "c" in room "r" ("a" created it).
struct ThreeDevices : ::testing::Test {
  LocalRoomHub hub;
  // The worlds are declared before the driver and the clients that use them, so they are built
  // first and destroyed after them.
  World wa{{"a", 1, {}}}, wb{{"b", 2, {}}}, wc{{"c", 3, {}}};
  // With a frame length of 0.1, run(1.0) covers about ten frames.
  HeadlessDriver driver{{&wa, &wb, &wc}, 0.1};
  std::shared_ptr<LocalRoomClient> a = hub.connect(wa, "a"), b = hub.connect(wb, "b"), c = hub.connect(wc, "c");
  std::vector<Received> atB, atC;
  std::vector<std::string> leftAtB;

  void SetUp() override {
    ASSERT_TRUE(a->createRoom("r"));
    ASSERT_TRUE(b->joinRoom("r"));
    ASSERT_TRUE(c->joinRoom("r"));
    b->subscribeEvents([this](int code, const EventContent& content, int sender) {
      atB.push_back({code, content, sender, wb.frameCount(), wb.time()});
    });
    c->subscribeEvents([this](int code, const EventContent& content, int sender) {
      atC.push_back({code, content, sender, wc.frameCount(), wc.time()});
    });
    b->subscribePlayerLeft([this](const RoomPlayer& p) { leftAtB.push_back(p.name); });
    // One frame passes here so that whatever the joins queued is handed over before a test body
    // starts.
    driver.step();
  }
};

TEST_F(ThreeDevices, EventsReachTheOthersOnlyAtTheirNextFrameInSendingOrder) {
  EXPECT_EQ(b->players().size(), 3u);
  EXPECT_EQ(b->masterActorNumber(), a->localActorNumber());
  EXPECT_TRUE(a->isMasterClient());
  EXPECT_FALSE(b->isMasterClient());

  std::vector<Received> atA;
  a->subscribeEvents([&](int code, const EventContent& content, int sender) { atA.push_back({code, content, sender, 0, 0}); });
  EXPECT_TRUE(a->raiseEvent(50, std::string("6;0")));
  EXPECT_TRUE(a->raiseEvent(51, std::string("0;0;6")));
  EXPECT_TRUE(a->raiseEvent(172, 0));
  EXPECT_TRUE(atB.empty()) << "nothing is delivered inside the sender's call";
  driver.step();
  ASSERT_EQ(atB.size(), 3u);
  EXPECT_EQ(atB[0].code, 50);
  EXPECT_EQ(std::get<std::string>(atB[0].content), "6;0");
  EXPECT_EQ(atB[1].code, 51);
  // std::get throws when the variant holds another type, so this checks that the event arrived as
  // an integer as well as its value.
  EXPECT_EQ(std::get<std::int32_t>(atB[2].content), 0);
  EXPECT_EQ(atB[0].sender, a->localActorNumber());
  EXPECT_EQ(atC.size(), 3u);
  EXPECT_TRUE(atA.empty()) << "the sender never receives its own event";
}

TEST_F(ThreeDevices, RefusesCodesOutsideTheRangeAndEventsOutsideARoom) {
  // Codes 0 to 199 are accepted, both ends included; the four calls try each edge from both sides.
  EXPECT_FALSE(a->raiseEvent(200, {}));
  EXPECT_FALSE(a->raiseEvent(-1, {}));
  EXPECT_TRUE(a->raiseEvent(0, {}));
  EXPECT_TRUE(a->raiseEvent(199, {}));
  World lone;
  auto outsider = hub.connect(lone, "d");
  // Code 50 is in range, so the refusal comes from not being in a room.
  EXPECT_FALSE(outsider->raiseEvent(50, std::string("1;0")));
  EXPECT_FALSE(outsider->inRoom());
  EXPECT_EQ(hub.connect(lone, ""), nullptr) << "an unusable name is refused";
}

TEST_F(ThreeDevices, AHeldInboxHandsOverEverythingInOneFrame) {
  b->holdIncoming();
  a->raiseEvent(51, std::string("1;0;4"));
  driver.step();
  c->raiseEvent(50, std::string("3;2"));
  driver.step();
  a->raiseEvent(172, 0);
  driver.run(1.0);
  EXPECT_TRUE(atB.empty());
  // The two are 51 and 172 from a; the 50 in between is c's own event and does not come back to
  // it.
  EXPECT_EQ(atC.size(), 2u) << "holding one device does not hold the others";
  b->releaseIncoming();
  driver.step();
  ASSERT_EQ(atB.size(), 3u);
  // The three were sent in different frames, so equal frame numbers show that the release emptied
  // the inbox at once.
  EXPECT_EQ(atB[0].frame, atB[2].frame);
  EXPECT_EQ(atB[0].code, 51);
  EXPECT_EQ(atB[1].code, 50);
  EXPECT_EQ(atB[2].code, 172);
}

TEST_F(ThreeDevices, ADelayedEventHoldsBackWhatWasSentAfterIt) {
  c->delayNextEvent(172, 1.5);
  const double sent = wa.time();
  a->raiseEvent(172, 0);
  a->raiseEvent(50, std::string("2;0"));
  driver.run(1.0);
  EXPECT_TRUE(atC.empty());
  ASSERT_EQ(atB.size(), 2u) << "only c's copy is late";
  driver.run(1.0);
  ASSERT_EQ(atC.size(), 2u);
  // The 1e-6 allows for rounding in the summed frame times, and the upper bound leaves two frames
  // of slack: sent at 0.1, the event must arrive from 1.6 up to, but not including, 1.8.
  EXPECT_GE(atC[0].time, sent + 1.5 - 1e-6);
  EXPECT_LT(atC[0].time, sent + 1.5 + 0.2);
  EXPECT_EQ(atC[1].code, 50);
  // Event 50 had no delay of its own; arriving in the same frame as 172 shows that it waited
  // behind it.
  EXPECT_EQ(atC[0].frame, atC[1].frame);
  a->raiseEvent(172, 0);
  driver.step();
  EXPECT_EQ(atC.size(), 3u) << "the delay applies to one event only";
}

TEST_F(ThreeDevices, ALeavingPlayersEventsArriveBeforeHisLeaveNotice) {
  // Both handlers write to one list, because separate lists would lose the order between an event
  // and a leave notice.
  std::vector<std::string> order;
  b->subscribeEvents([&](int code, const EventContent&, int) { order.push_back(std::to_string(code)); });
  b->subscribePlayerLeft([&](const RoomPlayer& p) { order.push_back("left " + p.name); });
  // Holding b's inbox lets the event and the leave both queue up before either is delivered.
  b->holdIncoming();
  a->raiseEvent(178, std::string("a"));
  EXPECT_TRUE(a->leaveRoom());
  EXPECT_FALSE(a->raiseEvent(172, 0)) << "a device that left reaches nobody";
  b->releaseIncoming();
  driver.step();
  EXPECT_EQ(order, (std::vector<std::string>{"178", "left a"}));
  EXPECT_EQ(b->players().size(), 2u);
  EXPECT_FALSE(a->inRoom());
  EXPECT_EQ(b->masterActorNumber(), b->localActorNumber()) << "the lowest remaining actor becomes master";
}

TEST_F(ThreeDevices, ADestroyedClientLeavesAndUnsubscribedHandlersStayQuiet) {
  int calls = 0;
  const int id = c->subscribeEvents([&](int, const EventContent&, int) { ++calls; });
  c->unsubscribe(id);
  // This drops the test's own reference; the leave notice that b must then get shows that the
  // client really ended with it.
  c.reset();
  driver.step();
  EXPECT_EQ(leftAtB, std::vector<std::string>{"c"});
  a->raiseEvent(50, std::string("1;0"));
  driver.step();
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(atB.size(), 1u);
}

}  // namespace
}  // namespace quorvana
