// The room service as the game relies on it, run against every implementation: the network
// client with a real quorvana-server, and the in-process hub. Master and lobby, create, join
// by name and at random, the lobby's list, full rooms closed and hidden, events to the others
// in order, players entering and leaving, the master's hand-over, leaving back to the master.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>

#include "rooms/RoomDevices.h"

namespace quorvana {
namespace {

using testing::RoomDevice;

// One set of tests runs over both room services: RoomSuite takes the service as its type parameter
// and reaches it through RoomDevice alone. A request returns at once and its outcome arrives later
// as a line in the device's trace, so a test sends a request, steps all devices until the expected
// line shows, and then compares traces or room state. Traces pile up until cleared, so a test
// clears them before it waits for a line that may already be there or compares a whole trace. The
// two option builders supply the public and private rooms that the tests create.
RoomOptions publicRoom(const std::string& match, int maxPlayers) {
  RoomOptions options;
  options.maxPlayers = maxPlayers;
  options.customProperties = {{"m", match}, {"bt", std::string("4,1,6;2.318274,2.004512,2.47")}, {"fp", 1}};
  options.lobbyKeys = {"m", "v"};
  return options;
}

// The stake is the one property and is also a lobby key, so a device that has not joined can read
// it from the room list.
RoomOptions privateRoom(int stake) {
  RoomOptions options;
  options.maxPlayers = 4;
  options.customProperties = {{"pc", stake}};
  options.lobbyKeys = {"pc"};
  return options;
}

// The events a device received from one sender, in order.
std::vector<std::string> eventsFrom(const testing::RoomTrace& trace, int actor) {
  std::vector<std::string> out;
  // The leading words are part of the suffix so that actor 1 does not match actor 11: the last
  // seven characters of a line ending in " from 11" are "from 11", not " from 1".
  const std::string suffix = " from " + std::to_string(actor);
  for (const auto& line : trace.starting("event "))
    if (line.size() > suffix.size() && line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0) out.push_back(line);
  return out;
}

// `Rooms` has to supply ready, connect, pause, kName and kRealTime. Everything else in the suite
// goes through the RoomDevice it returns, so a further implementation needs no change to the
// tests, just a place in Implementations.
template <class Rooms>
class RoomSuite : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    ASSERT_TRUE(rooms_.ready(why)) << why;
  }
  void TearDown() override {
    // The devices are still alive here, since members are destroyed after TearDown, so one check
    // at the end covers the whole test.
    for (auto& device : devices_) EXPECT_FALSE(device->trace->offMainThread) << device->name;
  }

  RoomDevice& device(const std::string& who) {
    auto device = rooms_.connect(who, version_);
    EXPECT_TRUE(device) << who << " did not reach the master";
    // A function that returns a reference cannot use ASSERT_, which returns without a value; the
    // throw ends the test instead, after EXPECT_TRUE has named the device.
    if (!device) throw std::runtime_error("no device");
    devices_.push_back(std::move(device));
    // The vector holds pointers, so the reference stays valid when later devices make it grow.
    return *devices_.back();
  }

  // Frames of every device until `done`: at most 10000 frames in virtual time, or 30 s of wall
  // clock against a real server (a generous bound for a loaded machine).
  bool runUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // `done` is asked before each frame, so a condition that already holds costs none. It is asked
    // once more on return, so it must give the same answer when called again.
    for (int i = 0; !done(); ++i) {
      // The conditional picks one limit per implementation. With the hub's frame length of 0.01,
      // 10000 frames are about 100 s of virtual time.
      if (Rooms::kRealTime ? std::chrono::steady_clock::now() > deadline : i >= 10000) break;
      // All devices are stepped, whichever one is waited for, because its answer may depend on
      // what another does in its frame.
      for (auto& device : devices_) device->driver.step();
      if (Rooms::kRealTime) rooms_.pause();
    }
    return done();
  }
  bool waitFor(RoomDevice& device, const std::string& line) {
    // The whole trace is searched, so a line left from an earlier step ends the wait at once.
    // Clear the trace first where the same line can come twice.
    return runUntil([&] { return device.trace->has(line); });
  }
  // Waits for the answer of a room request: joined, or one of the failures.
  std::string answerOf(RoomDevice& device) {
    // Stays empty when no answer comes in time, so the caller's comparison fails and shows "".
    std::string answer;
    runUntil([&] {
      for (const auto& line : device.trace->lines) {
        if (line == "joined" || line.find("Failed") != std::string::npos) answer = line;
      }
      return !answer.empty();
    });
    // Without this, the next call would find this answer again and take it for its own.
    device.trace->clear();
    return answer;
  }
  // Enters `device` into a room of its own and waits until it is in.
  void create(RoomDevice& device, const std::string& name, const RoomOptions& options) {
    // A true result means that the request went out; whether the room was made shows in the trace.
    // ASSERT_ inside a helper ends the helper, not the test that called it.
    ASSERT_TRUE(device.connection().createRoom(name, options));
    ASSERT_TRUE(waitFor(device, "joined"));
  }
  void join(RoomDevice& device, const std::string& name) {
    ASSERT_TRUE(device.connection().joinRoom(name));
    ASSERT_TRUE(waitFor(device, "joined"));
  }
  void leave(RoomDevice& device) {
    ASSERT_TRUE(device.connection().leaveRoom());
    // Relies on there being no older "master" line in the trace; connect clears the first one, and
    // a test that leaves repeatedly has to clear the others.
    ASSERT_TRUE(waitFor(device, "master"));
  }

  // Declared before devices_ and so destroyed after them: the hub outlives the clients connected
  // to it.
  Rooms rooms_;
  // Shared by all devices of one test, which lets them find each other's rooms, and new for the
  // next test.
  std::string version_ = testing::suiteAppVersion();
  std::vector<std::unique_ptr<RoomDevice>> devices_;
};

using Implementations = ::testing::Types<testing::HubRooms, testing::NetRooms>;

// GoogleTest calls GetName for each type in the list, so the test names carry "Hub" and "Network"
// in place of 0 and 1.
class ImplementationNames {
 public:
  template <class T>
  static std::string GetName(int) {
    return T::kName;
  }
};

TYPED_TEST_SUITE(RoomSuite, Implementations, ImplementationNames);

// The base class depends on the type parameter, so its members have to be reached through `this->`
// in these bodies.
TYPED_TEST(RoomSuite, TheLobbyListsRoomsWithTheirLobbyListedPropertiesOnly) {
  RoomDevice& a = this->device("lobby-a");
  RoomDevice& b = this->device("lobby-b");
  RoomDevice& c = this->device("lobby-c");
  EXPECT_EQ(a.connection().connectionState(), RoomConnectionState::AtMaster);
  ASSERT_TRUE(a.connection().joinLobby());
  ASSERT_TRUE(this->waitFor(a, "lobby"));
  EXPECT_EQ(a.connection().connectionState(), RoomConnectionState::InLobby);
  EXPECT_TRUE(a.trace->list.empty());

  // A public room named by the service: its creator hears "created" before "joined".
  this->create(b, "", publicRoom("ClassicTwoPlayer500", 2));
  EXPECT_EQ(b.trace->lines, (std::vector<std::string>{"created", "joined"}));
  const std::string publicName = b.connection().currentRoom().name;
  EXPECT_FALSE(publicName.empty());
  EXPECT_TRUE(b.connection().isMasterClient());
  EXPECT_EQ(b.connection().roomPlayerCount(), 1);
  // "fp" is not a lobby key, yet a member of the room reads it; the lobby keys limit the list, not
  // the room.
  EXPECT_EQ(b.connection().roomProperties().at("fp"), RoomValue(1));

  // A private room under its code, whose stake the code dialog reads from the list.
  this->create(c, "04711234", privateRoom(500));

  // The two rooms may show up in separate list updates, so the wait is for both together.
  ASSERT_TRUE(this->runUntil([&] { return a.trace->listed(publicName) && a.trace->listed("04711234"); }));
  const LobbyRoom* listed = a.trace->listed(publicName);
  EXPECT_EQ(listed->playerCount, 1);
  EXPECT_EQ(listed->maxPlayers, 2);
  EXPECT_TRUE(listed->isOpen);
  EXPECT_EQ(listed->properties, (RoomProperties{{"m", std::string("ClassicTwoPlayer500")}})) << "v holds no value, bt is not listed";
  EXPECT_EQ(a.trace->listed("04711234")->properties, (RoomProperties{{"pc", 500}}));
  EXPECT_EQ(a.connection().lobbyRooms().size(), 2u);

  ASSERT_TRUE(a.connection().leaveLobby());
  ASSERT_TRUE(this->waitFor(a, "leftLobby"));
  EXPECT_EQ(a.connection().connectionState(), RoomConnectionState::AtMaster);
  EXPECT_TRUE(a.connection().lobbyRooms().empty());

  // Entering a room from the lobby leaves the lobby first.
  a.trace->clear();
  ASSERT_TRUE(a.connection().joinLobby());
  ASSERT_TRUE(this->waitFor(a, "lobby"));
  // Drops the "lobby" line, so that the exact comparison below starts with what the random join
  // caused.
  a.trace->clear();
  ASSERT_TRUE(a.connection().joinRandomRoom({{"m", std::string("ClassicTwoPlayer500")}}, 2));
  ASSERT_TRUE(this->waitFor(a, "joined"));
  EXPECT_EQ(a.trace->lines, (std::vector<std::string>{"leftLobby", "joined"}));
  EXPECT_EQ(a.connection().currentRoom().name, publicName);
}

TYPED_TEST(RoomSuite, AJoinerByNameReadsThePropertiesPlayersAndMaster) {
  RoomDevice& a = this->device("name-a");
  RoomDevice& b = this->device("name-b");
  RoomDevice& c = this->device("name-c");
  this->create(a, "04711234", privateRoom(500));
  this->join(b, "04711234");
  const RoomState& room = b.trace->joined;
  EXPECT_EQ(room.name, "04711234");
  EXPECT_EQ(room.customProperties.at("pc"), RoomValue(500));
  ASSERT_EQ(room.players.size(), 2u);
  EXPECT_EQ(room.players[0].name, a.name);
  EXPECT_EQ(room.players[1].name, b.name);
  // The creator comes first in the player list and is master; the joiner finds itself second.
  EXPECT_EQ(room.masterActorNumber, room.players[0].actorNumber);
  EXPECT_EQ(room.localActorNumber, room.players[1].actorNumber);
  EXPECT_FALSE(b.connection().isMasterClient());
  EXPECT_EQ(b.service().roomName(), "04711234");
  // The room's other member learns of the join in its own time, so its player count is read after
  // this line has arrived.
  ASSERT_TRUE(this->waitFor(a, "entered " + b.name));
  EXPECT_EQ(a.connection().roomPlayerCount(), 2);

  // The request itself is accepted although the name is in use; the refusal comes back as an
  // answer.
  ASSERT_TRUE(c.connection().createRoom("04711234", privateRoom(100)));
  EXPECT_EQ(this->answerOf(c), "createFailed NameTaken");
  ASSERT_TRUE(c.connection().joinRoom("00000000"));
  EXPECT_EQ(this->answerOf(c), "joinFailed NotFound");
  EXPECT_EQ(c.connection().connectionState(), RoomConnectionState::AtMaster) << "a refusal leaves the device where it was";
}

TYPED_TEST(RoomSuite, ARandomJoinMatchesTheLobbyListedFilterAndTheSize) {
  RoomDevice& a = this->device("random-a");
  RoomDevice& b = this->device("random-b");
  RoomDevice& c = this->device("random-c");
  this->create(a, "", publicRoom("ClassicTwoPlayer500", 2));
  this->create(b, "", publicRoom("ClassicFourPlayer500", 4));
  const std::string two = a.connection().currentRoom().name;
  const std::string four = b.connection().currentRoom().name;

  // A maxPlayers of 0 leaves the size open. "another size" names the four-seat room's match but
  // asks for 2 seats, so no room meets both. The "bt" case uses the very value both rooms hold and
  // still finds nothing, because that key is not listed.
  const struct {
    const char* name;
    RoomProperties expected;
    int maxPlayers;
    std::string room;  // empty: no match
  } cases[] = {
      {"another stake", {{"m", std::string("ClassicTwoPlayer1000")}}, 0, ""},
      {"another size", {{"m", std::string("ClassicFourPlayer500")}}, 2, ""},
      {"a key that is not listed", {{"bt", std::string("4,1,6;2.318274,2.004512,2.47")}}, 0, ""},
      {"an integer never equals a text", {{"m", 500}}, 0, ""},
      {"the filter and the size", {{"m", std::string("ClassicFourPlayer500")}}, 4, four},
      {"any room of the size", {}, 4, four},
      {"the filter and any size", {{"m", std::string("ClassicTwoPlayer500")}}, 0, two},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    ASSERT_TRUE(c.connection().joinRandomRoom(test.expected, test.maxPlayers));
    const std::string answer = this->answerOf(c);
    if (test.room.empty()) {
      EXPECT_EQ(answer, "randomFailed NoMatch");
      // A refused search leaves the device at the master, so there is no room to leave.
      continue;
    }
    ASSERT_EQ(answer, "joined");
    EXPECT_EQ(c.connection().currentRoom().name, test.room);
    // Gives the seat back: the two-seat room is full while c is in it, and each case should start
    // with one player in each room.
    this->leave(c);
    // Removes the "master" line, which the next leave would otherwise take for its own.
    c.trace->clear();
  }
}

// Devices that search at the same moment (every request out before any answer) meet: each
// joins a room another one made in the same step instead of each making its own, rooms of
// one stake only, and the one who made a room hears "created" first.
TYPED_TEST(RoomSuite, SearchesAtTheSameMomentMeetInFullRoomsOfTheirStake) {
  // Six searchers must fill 6 / 2 = 3 rooms, and eight must fill 8 / 4 = 2.
  const struct {
    const char* name;
    int maxPlayers;
    int searchers;
  } cases[] = {{"two-player rooms", 2, 6}, {"four-player rooms", 4, 8}};
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    const std::string match = "Quick" + std::string(test.maxPlayers == 2 ? "TwoPlayer" : "FourPlayer") + "500";
    std::vector<RoomDevice*> searchers;
    for (int i = 0; i < test.searchers; ++i)
      searchers.push_back(&this->device(std::string("meet-") + std::to_string(test.maxPlayers) + "-" + std::to_string(i)));
    RoomDevice& other = this->device(std::string("meet-stake-") + std::to_string(test.maxPlayers));
    // No frame is stepped between these requests, so no searcher has handled an answer when the
    // next one asks.
    for (RoomDevice* device : searchers) {
      ASSERT_TRUE(device->connection().joinRandomOrCreateRoom({{"m", match}}, 0, publicRoom(match, test.maxPlayers)));
    }
    // "QuickTwoPlayer500" becomes "QuickTwoPlayer5000", so one text begins with the other and a
    // comparison by prefix would put both stakes into one room.
    const std::string otherMatch = match + "0";
    ASSERT_TRUE(other.connection().joinRandomOrCreateRoom({{"m", otherMatch}}, 0, publicRoom(otherMatch, test.maxPlayers)));
    ASSERT_TRUE(this->runUntil([&] {
      for (RoomDevice* device : searchers)
        if (!device->trace->has("joined")) return false;
      return other.trace->has("joined");
    }));
    // Counts searchers per room name; the number of keys is then the number of rooms used.
    std::map<std::string, int> members;
    int creators = 0;
    for (RoomDevice* device : searchers) {
      ++members[device->connection().currentRoom().name];
      if (device->trace->has("created")) {
        ++creators;
        ASSERT_GE(device->trace->lines.size(), 2u);
        // Just the first two lines are compared, because "entered" lines may follow as others
        // join.
        EXPECT_EQ(std::vector<std::string>(device->trace->lines.begin(), device->trace->lines.begin() + 2),
                  (std::vector<std::string>{"created", "joined"}));
      }
    }
    EXPECT_EQ(members.size(), static_cast<std::size_t>(test.searchers / test.maxPlayers));
    for (const auto& [room, count] : members) EXPECT_EQ(count, test.maxPlayers) << room;
    // One creator per room: the searchers who did not create joined a room that another had made.
    EXPECT_EQ(creators, test.searchers / test.maxPlayers);
    EXPECT_EQ(members.count(other.connection().currentRoom().name), 0u) << "another stake never shares a room";
    EXPECT_EQ(other.connection().roomPlayerCount(), 1);
  }
}

TYPED_TEST(RoomSuite, AFullRoomClosedAndHiddenLeavesTheListAndARefusedJoinStaysInTheLobby) {
  RoomDevice& a = this->device("full-a");
  RoomDevice& b = this->device("full-b");
  RoomDevice& c = this->device("full-c");
  RoomDevice& d = this->device("full-d");
  // c watches from the lobby before the room exists, so it sees the room both appear in the list
  // and vanish from it.
  ASSERT_TRUE(c.connection().joinLobby());
  ASSERT_TRUE(this->waitFor(c, "lobby"));
  this->create(a, "", publicRoom("QuickTwoPlayer250", 2));
  const std::string room = a.connection().currentRoom().name;
  ASSERT_TRUE(this->runUntil([&] { return c.trace->listed(room); }));

  // The joiner that fills the room closes it and hides it from the lobby.
  ASSERT_TRUE(b.connection().joinRandomRoom({{"m", std::string("QuickTwoPlayer250")}}, 0));
  ASSERT_EQ(this->answerOf(b), "joined");
  EXPECT_EQ(b.connection().roomPlayerCount(), 2);
  ASSERT_TRUE(b.connection().setRoomOpen(false));
  ASSERT_TRUE(b.connection().setRoomVisible(false));
  // Closing and hiding are two changes and give two "properties" lines, also on the device that
  // made them.
  ASSERT_TRUE(this->runUntil([&] { return a.trace->count("properties") == 2 && b.trace->count("properties") == 2; }));
  EXPECT_FALSE(a.connection().currentRoom().isOpen);
  EXPECT_FALSE(a.connection().currentRoom().isVisible);
  ASSERT_TRUE(this->runUntil([&] { return !c.trace->listed(room); }));

  // Clears the first "lobby" line as well, which is what gives the last check of this test its
  // meaning.
  c.trace->clear();
  ASSERT_TRUE(c.connection().joinRandomRoom({{"m", std::string("QuickTwoPlayer250")}}, 0));
  EXPECT_EQ(this->answerOf(c), "randomFailed NoMatch");
  ASSERT_TRUE(c.connection().joinRoom(room));
  const std::string byName = this->answerOf(c);
  // The room is both full and closed, and the implementations may name either reason.
  EXPECT_TRUE(byName == "joinFailed Full" || byName == "joinFailed Closed") << byName;

  // Still in the lobby, without a second "lobby": a new room shows in its list.
  EXPECT_EQ(c.connection().connectionState(), RoomConnectionState::InLobby);
  this->create(d, "", publicRoom("QuickTwoPlayer250", 2));
  const std::string next = d.connection().currentRoom().name;
  ASSERT_TRUE(this->runUntil([&] { return c.trace->listed(next); }));
  EXPECT_FALSE(c.trace->has("lobby"));
}

TYPED_TEST(RoomSuite, EventsReachTheOthersOnlyInOrderPerSender) {
  RoomDevice& a = this->device("events-a");
  RoomDevice& b = this->device("events-b");
  RoomDevice& c = this->device("events-c");
  this->create(a, "r-events", privateRoom(0));
  this->join(b, "r-events");
  this->join(c, "r-events");
  ASSERT_TRUE(this->waitFor(b, "entered " + c.name));
  const int actorA = a.service().localActorNumber();
  const int actorB = b.service().localActorNumber();
  // The counts and exact lists below start from zero, without the lines from entering the room.
  for (auto* device : {&a, &b, &c}) device->trace->clear();

  EXPECT_FALSE(a.service().raiseEvent(200, std::monostate{}));
  EXPECT_FALSE(a.service().raiseEvent(-1, std::monostate{}));
  EXPECT_TRUE(a.service().raiseEvent(50, std::string("6;0")));
  EXPECT_TRUE(b.service().raiseEvent(175, std::string("Good luck;") + b.name));
  EXPECT_TRUE(a.service().raiseEvent(172, 3));
  // An event without content is traced as "none".
  EXPECT_TRUE(a.service().raiseEvent(198, std::monostate{}));
  EXPECT_TRUE(b.service().raiseEvent(176, std::string("3;") + b.name));
  EXPECT_TRUE(a.service().raiseEvent(51, std::string("0;0;6")));
  const std::vector<std::string> fromA = {
      "event 50 \"6;0\" from " + std::to_string(actorA), "event 172 3 from " + std::to_string(actorA),
      "event 198 none from " + std::to_string(actorA), "event 51 \"0;0;6\" from " + std::to_string(actorA)};
  const std::vector<std::string> fromB = {"event 175 \"Good luck;" + b.name + "\" from " + std::to_string(actorB),
                                          "event 176 \"3;" + b.name + "\" from " + std::to_string(actorB)};

  // c hears both senders, 4 + 2 = 6 events, while b hears just the 4 from a.
  ASSERT_TRUE(this->runUntil([&] { return c.trace->starting("event").size() == 6 && b.trace->starting("event").size() == 4; }));
  EXPECT_EQ(b.trace->starting("event"), fromA);
  // How the two senders' events interleave at c is not fixed, so each sender's order is checked by
  // itself.
  EXPECT_EQ(eventsFrom(*c.trace, actorA), fromA);
  EXPECT_EQ(eventsFrom(*c.trace, actorB), fromB);
  // The sender never hears its own: B's marker reaches A after anything of A's would have.
  EXPECT_TRUE(b.service().raiseEvent(192, 1));
  ASSERT_TRUE(this->waitFor(a, "event 192 1 from " + std::to_string(actorB)));
  std::vector<std::string> atA = a.trace->starting("event");
  EXPECT_EQ(atA, (std::vector<std::string>{fromB[0], fromB[1], "event 192 1 from " + std::to_string(actorB)}));

  // A sender's last events arrive before the notice that he left.
  b.trace->clear();
  EXPECT_TRUE(a.service().raiseEvent(178, a.name));
  this->leave(a);
  ASSERT_TRUE(this->waitFor(b, "left " + a.name));
  // b's trace was cleared before a sent this event, so being the first line puts it ahead of the
  // leave notice.
  EXPECT_EQ(b.trace->lines.front(), "event 178 \"" + a.name + "\" from " + std::to_string(actorA));
  EXPECT_FALSE(a.service().raiseEvent(50, std::string("1;0"))) << "not in a room any more";
}

TYPED_TEST(RoomSuite, PlayersEnterAndLeaveTheMasterHandsOverAndALeaverIsBackAtTheMaster) {
  RoomDevice& a = this->device("master-a");
  RoomDevice& b = this->device("master-b");
  RoomDevice& c = this->device("master-c");
  this->create(a, "r-master", privateRoom(0));
  this->join(b, "r-master");
  this->join(c, "r-master");
  // Each member hears of the last arrival in its own time.
  ASSERT_TRUE(this->waitFor(a, "entered " + c.name));
  ASSERT_TRUE(this->waitFor(b, "entered " + c.name));
  // A member hears of those who come after it: a of b and c, b of c alone, and neither of itself.
  EXPECT_EQ(a.trace->starting("entered"), (std::vector<std::string>{"entered " + b.name, "entered " + c.name}));
  EXPECT_EQ(b.trace->starting("entered"), (std::vector<std::string>{"entered " + c.name}));
  for (auto* device : {&a, &b, &c}) device->trace->clear();

  this->leave(a);
  EXPECT_EQ(a.trace->lines, (std::vector<std::string>{"leftRoom", "master"}));
  EXPECT_FALSE(a.service().inRoom());
  EXPECT_TRUE(a.connection().currentRoom().name.empty());
  ASSERT_TRUE(this->waitFor(b, "masterSwitched " + b.name));
  ASSERT_TRUE(this->waitFor(c, "masterSwitched " + b.name));
  // The exact list also fixes the order: the leave is told before the new master. b takes over,
  // having joined before c.
  EXPECT_EQ(b.trace->lines, (std::vector<std::string>{"left " + a.name, "masterSwitched " + b.name}));
  EXPECT_EQ(c.trace->lines, (std::vector<std::string>{"left " + a.name, "masterSwitched " + b.name}));
  EXPECT_TRUE(b.connection().isMasterClient());
  // The master is checked through both interfaces, since game code can ask either one.
  EXPECT_TRUE(b.service().isMasterClient());
  EXPECT_FALSE(c.connection().isMasterClient());
  EXPECT_EQ(c.service().masterActorNumber(), b.service().localActorNumber());

  // Back at the master, the leaver can use the lobby again.
  ASSERT_TRUE(a.connection().joinLobby());
  ASSERT_TRUE(this->waitFor(a, "lobby"));

  // A device that disconnects leaves its room for the others.
  c.connection().disconnect();
  ASSERT_TRUE(this->waitFor(c, "disconnected ClientDisconnect"));
  ASSERT_TRUE(this->waitFor(b, "left " + c.name));
  // ASSERT_ rather than EXPECT_, because the next line reads the first element.
  ASSERT_EQ(b.service().players().size(), 1u);
  EXPECT_EQ(b.service().players()[0].name, b.name);
}

}  // namespace
}  // namespace quorvana
