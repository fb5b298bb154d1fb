// The match's small menu: who its friend request goes to, when it hides its friend button, and
// its way out of the match.
#include "MatchTestSupport.h"

#include "match/SmallMatchMenu.h"
#include "platform/services/DeviceServices.h"
#include "platform/ui/Button.h"

namespace quorvana::test {
namespace {

// A backend that keeps a friends list and records the friend requests; its answers arrive at
// the world's next frame.
class FriendsBackend : public RecordingBackend {
 public:
  FriendsBackend(World& world, std::vector<std::string> friends) : RecordingBackend(world, "p0"), world_(world), friends_(std::move(friends)) {}
  void getFriends(std::function<void(BackendResult, std::vector<FriendEntry>)> done) override {
    ++friendListCalls;
    std::vector<FriendEntry> list;
    for (const auto& id : friends_) list.push_back({id, "Friend " + id});
    world_.post([done, list, refuse = refuse] { done(refuse.empty() ? BackendResult{true, {}, {}} : BackendResult{false, "no", refuse}, list); });
  }
  void addFriend(const std::string& accountId, std::function<void(BackendResult)> done) override {
    asked.push_back(accountId);
    world_.post([done, refuse = refuse] { done(refuse.empty() ? BackendResult{true, {}, {}} : BackendResult{false, "no", refuse}); });
  }
  std::vector<std::string> asked;
  int friendListCalls = 0;
  std::string refuse;  // when set, every answer fails with this code

 private:
  World& world_;
  std::vector<std::string> friends_;
};

struct MenuMatch {
  std::unique_ptr<PlayedMatch> played;
  std::shared_ptr<FriendsBackend> backend;
  std::vector<EventContent> friendButtonEvents;  // what device 1 received with code 192

  // Device 0 plays against `seats` (true: a computer player); `friends` are its backend friends.
  MenuMatch(std::vector<MatchSeat> seats, std::vector<std::string> friends, bool offline = false) {
    played = std::make_unique<PlayedMatch>(std::move(seats), quickBots(MyGameMode::Classic, 41));
    played->manual = {0, 1};
    played->start();
    World& world = *device().world;
    backend = std::make_shared<FriendsBackend>(world, std::move(friends));
    services(world).backend = backend;
    GameManager::Instance(world).offlineMode = offline;
    if (played->match.devices().size() > 1)
      played->match.device(1).room->subscribeEvents([this](int code, const EventContent& content, int) {
        if (code == kFriendButtonEventCode) friendButtonEvents.push_back(content);
      });
    EXPECT_TRUE(played->startTurns());
  }
  LocalMatch::Device& device() { return played->match.device(0); }
  GameObject* object(const char* name) { return device().world->findEvenInactive(name); }
  bool tap(const char* name) {
    WorldScope scope(*device().world);
    Button* button = object(name) ? object(name)->GetComponent<Button>() : nullptr;
    const bool tapped = button && button->click();
    played->run(0.5);  // the answers and the menu's animation
    return tapped;
  }
  bool friendButtonShown() { return object("MenuAddFriendButton")->activeInHierarchy(); }
  float menuHeight() { return object("SmallMenu")->findChild("Window")->size.y; }
};

// Offline, with computer opponents only or with a friend already: the friend button goes and
// the menu holds LEAVE only. With nobody to ask, its friend request (pressed anyway) asks
// nobody and tells nobody.
TEST(MatchMenu, HidesTheFriendButtonWhenThereIsNobodyToAsk) {
  const struct {
    const char* why;
    std::vector<MatchSeat> seats;
    std::vector<std::string> friends;
    bool offline;
    int friendListCalls;
    bool alreadyFriends;
  } cases[] = {
      {"offline", {{false}, {false}}, {}, true, 0, false},
      {"computer opponents only", {{false}, {true}}, {}, false, 0, false},
      {"a friend already", {{false}, {false}}, {"zz", "p1"}, false, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    MenuMatch m(c.seats, c.friends, c.offline);
    EXPECT_FALSE(m.object("SmallMenu")->activeSelf());
    ASSERT_TRUE(m.tap("MatchMenuButton"));
    EXPECT_TRUE(m.object("SmallMenu")->activeSelf());
    EXPECT_FALSE(m.friendButtonShown());
    EXPECT_EQ(m.menuHeight(), AddFriendButton::kHeightWithoutFriend);
    EXPECT_EQ(m.backend->friendListCalls, c.friendListCalls);
    EXPECT_EQ(m.device().world->log().has("Already friends"), c.alreadyFriends);
    if (c.alreadyFriends) continue;
    WorldScope scope(*m.device().world);
    m.object("MatchMenuButton")->GetComponent<AddFriendButton>()->AddFriend();
    m.played->run(0.5);
    EXPECT_TRUE(m.backend->asked.empty());
    EXPECT_TRUE(m.friendButtonEvents.empty());
    EXPECT_FALSE(m.object("SmallMenu")->activeSelf());
  }
}

// A friends list that cannot be read says nothing about the other player: the button stays.
TEST(MatchMenu, KeepsTheFriendButtonWhenTheFriendsListFails) {
  MenuMatch m({{false}, {false}}, {"p1"});
  m.backend->refuse = "not_logged_in";
  ASSERT_TRUE(m.tap("MatchMenuButton"));
  EXPECT_TRUE(m.device().world->log().has("Friends list error: not_logged_in"));
  EXPECT_FALSE(m.device().world->log().has("Already friends"));
  EXPECT_TRUE(m.friendButtonShown());
  EXPECT_GT(m.menuHeight(), AddFriendButton::kHeightWithoutFriend);
}

// The request tells the room (event 192, the integer 1) and asks the backend for the room's
// other player; once accepted the menu drops its friend button, a refusal keeps it.
TEST(MatchMenu, AsksTheRoomsOtherPlayerAndDropsTheButtonOnceAccepted) {
  for (const std::string refuse : {"", "friends_limit"}) {
    SCOPED_TRACE(refuse);
    MenuMatch m({{false}, {false}}, {"zz"});
    ASSERT_TRUE(m.tap("MatchMenuButton"));
    EXPECT_TRUE(m.friendButtonShown());
    const float fullHeight = m.menuHeight();
    EXPECT_GT(fullHeight, AddFriendButton::kHeightWithoutFriend);
    m.backend->refuse = refuse;
    ASSERT_TRUE(m.tap("MenuAddFriendButton"));
    EXPECT_FALSE(m.object("SmallMenu")->activeSelf());
    EXPECT_EQ(m.backend->asked, std::vector<std::string>{"p1"});
    ASSERT_EQ(m.friendButtonEvents.size(), 1u);
    EXPECT_EQ(m.friendButtonEvents[0], EventContent(std::int32_t{1}));
    const Log& log = m.device().world->log();
    EXPECT_EQ(log.has("Added friend successfully"), refuse.empty());
    EXPECT_EQ(log.has("Error adding friend: friends_limit"), !refuse.empty());
    ASSERT_TRUE(m.tap("MatchMenuButton"));
    EXPECT_EQ(m.friendButtonShown(), !refuse.empty());
    EXPECT_EQ(m.menuHeight(), refuse.empty() ? AddFriendButton::kHeightWithoutFriend : fullHeight);
  }
}

TEST(MatchMenu, LeaveTakesThePlayerOutOfTheRoom) {
  MenuMatch m({{false}, {false}}, {});
  ASSERT_TRUE(m.tap("MatchMenuButton"));
  ASSERT_TRUE(m.tap("MenuLeaveButton"));
  EXPECT_FALSE(m.device().room->inRoom());
  EXPECT_FALSE(GameManager::Instance(*m.device().world).roomOwner);
  const PlayerAvatarController* left = m.played->gui(1).avatarOf(0);
  ASSERT_NE(left, nullptr);
  EXPECT_FALSE(left->Active);
}

}  // namespace
}  // namespace quorvana::test
