// End to end: three quorvana-server processes on loopback sharing one throwaway redis-server
// (the lobby, the room directory, presence) and one throwaway PostgreSQL database (accounts,
// user data, tokens), and real `quorvana bot` processes
// whose room connections go to different nodes. Bots of one stake meet whatever node they
// came through and finish their matches; a node killed with SIGKILL mid-match takes only its
// own rooms, which leave the lobby within the node's lease, and its players come back
// through the other nodes and play their next match.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <set>
#include <sys/stat.h>

#include "e2e/BotLog.h"
#include "e2e/E2eProcesses.h"
#include "server/redis/RedisConnection.h"
#include "server/redis/RedisNode.h"
#include "server/rooms/RedisLobby.h"
#include "support/PostgresServer.h"
#include "support/RedisServer.h"

namespace quorvana::testing {
namespace {

// Wall seconds any bot of these tests may take: a whole Quick match at three times the game
// clock (the first test) runs up to about 190 s, more on a loaded machine.
constexpr double kBound = 420.0;
constexpr int kLeaseMs = 2000;

class SeveralNodes : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = testFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    const std::string why = redis_.start();
    ASSERT_TRUE(why.empty()) << why;
    std::string error;
    auto* database = PostgresServer::shared(error);
    ASSERT_NE(database, nullptr) << error;
    const std::string store = database->createDatabase(error);
    ASSERT_FALSE(store.empty()) << error;
    // Every node signs and checks tokens with the same key, so a token of one is good on all.
    const auto key = folder_ / "token.key";
    std::ofstream(key) << std::string(32, 'q');
    ::chmod(key.c_str(), 0600);
    for (int i = 0; i < 3; ++i) {
      const std::string name = "node" + std::to_string(i);
      nodes_.push_back(std::make_unique<ServerRun>(
          folder_ / name, folder_ / (name + ".log"),
          std::vector<std::string>{"--lobby", redis_.url(), "--token-key-file", key.string(), "--db", store, "--allow-not-durable",
                                   "--lease-ms",
                                   std::to_string(kLeaseMs)}));
      ASSERT_GT(nodes_.back()->start(), 0) << readFile(folder_ / (name + ".log"));
    }
  }
  void TearDown() override {
    bots_.clear();
    nodes_.clear();
    if (!HasFailure()) std::filesystem::remove_all(folder_);
  }

  // A bot that logs in through node 0 (the backend every bot uses) and whose room
  // connections go to `entry` first, then to the other nodes in turn.
  BotRun& bot(const std::string& name, int entry, std::vector<std::string> args, const char* timeScale = "12") {
    std::string rooms;
    for (int i = 0; i < 3; ++i) {
      rooms += (rooms.empty() ? "" : ",") + nodes_[static_cast<std::size_t>((entry + i) % 3)]->url();
    }
    bots_.push_back(std::make_unique<BotRun>(folder_, name));
    args.insert(args.end(), {"--rooms", rooms, "--time-scale", timeScale, "--variant", "Quick"});
    bots_.back()->start(nodes_[0]->url(), args);
    return *bots_.back();
  }
  void finished(BotRun& run, double seconds = kBound) {
    const auto code = run.wait(seconds);
    ASSERT_TRUE(code) << run.name() << " did not finish\n" << run.err() << run.log().substr(0, 6000);
    EXPECT_EQ(*code, 0) << run.name() << ": " << run.err();
  }
  static std::string lastRoom(BotRun& run) {
    const auto rooms = valuesAfter(run.log(), "Joined room ");
    return rooms.empty() ? std::string() : rooms.back();
  }
  static int computers(const nlohmann::json& match) {
    int count = 0;
    for (const auto& id : match.value("players", std::vector<std::string>{})) count += id.find("_BOT") != std::string::npos;
    return count;
  }
  std::string roomsUrl(int node) const {
    return "ws://127.0.0.1:" + std::to_string(nodes_[static_cast<std::size_t>(node)]->port()) + "/rooms";
  }
  // The app versions the lobby holds rooms of.
  std::vector<std::string> versions() {
    server::redis::RedisConnection admin(redis_.address());
    std::vector<std::string> out;
    auto keys = admin.command({"KEYS", "quorvana:rooms:*"});
    if (!keys) return out;
    for (const auto& key : keys->elements) {
      const std::string rest = key.textOr().substr(std::string("quorvana:rooms:").size());
      const auto colon = rest.find(':');
      if (colon != std::string::npos) out.push_back(rest.substr(colon + 1));
    }
    return out;
  }

  std::filesystem::path folder_;
  RedisServer redis_;
  std::vector<std::unique_ptr<ServerRun>> nodes_;
  std::vector<std::unique_ptr<BotRun>> bots_;
};

TEST_F(SeveralNodes, BotsThroughDifferentNodesMeetAndFinishTheirMatches) {
  // Each pair starts at the same moment through two different nodes. Three times the wall
  // clock: a room waits 5 s of game time for players, 1.7 s of wall time, more than the
  // start-up of a bot takes on a loaded machine.
  BotRun& a1 = bot("a1", 0, {"--stake", "500"}, "3");
  BotRun& a2 = bot("a2", 1, {"--stake", "500"}, "3");
  BotRun& b1 = bot("b1", 1, {"--stake", "800"}, "3");
  BotRun& b2 = bot("b2", 2, {"--stake", "800"}, "3");
  for (BotRun* run : {&a1, &a2, &b1, &b2}) finished(*run);
  for (auto [first, second] : {std::pair{&a1, &a2}, std::pair{&b1, &b2}}) {
    ASSERT_EQ(first->matches().size(), 1u) << first->err();
    ASSERT_EQ(second->matches().size(), 1u) << second->err();
    auto x = first->matches()[0], y = second->matches()[0];
    EXPECT_EQ(x["room"], y["room"]) << first->name() << " and " << second->name() << " met";
    EXPECT_EQ(computers(x), 0);
    EXPECT_EQ(x["players"], y["players"]);
    EXPECT_EQ(x["order"], y["order"]) << "both devices saw the same match";
  }
  // One of each pair was sent to the other's node.
  EXPECT_NE(a1.log().find("going there") == std::string::npos, a2.log().find("going there") == std::string::npos);
}

TEST_F(SeveralNodes, AKilledNodeTakesOnlyItsRoomsAndItsPlayersComeBackThroughTheOthers) {
  server::redis::RedisNode observerNode(redis_.address(), "ws://127.0.0.1:1", std::chrono::milliseconds(kLeaseMs));
  std::string error;
  ASSERT_TRUE(observerNode.start(error)) << error;
  server::rooms::RedisLobby observer(observerNode);

  // Two bots whose rooms are on node 2, two whose rooms are on node 1 (whether each pair
  // meets does not matter here), and a bot waiting alone in a listed room of node 2 (at the
  // wall clock's pace: its wait lasts 5 s).
  BotRun& doomed1 = bot("doomed1", 2, {"--stake", "100"});
  BotRun& doomed2 = bot("doomed2", 2, {"--stake", "100"});
  BotRun& safe1 = bot("safe1", 1, {"--stake", "200"});
  BotRun& safe2 = bot("safe2", 1, {"--stake", "200"});
  for (BotRun* run : {&doomed1, &doomed2, &safe1, &safe2}) {
    ASSERT_TRUE(run->logShows("Load game scene", 60.0)) << run->name() << "\n" << run->err() << run->log().substr(0, 6000);
  }
  BotRun& waiting = bot("waiting", 2, {"--stake", "400"}, "1");
  ASSERT_TRUE(waiting.logShows("Joined room ", 60.0)) << waiting.err();
  const std::string waitingRoom = lastRoom(waiting);
  const std::set<std::string> doomedRooms{lastRoom(doomed1), lastRoom(doomed2)};
  const std::set<std::string> safeRooms{lastRoom(safe1), lastRoom(safe2)};
  const auto all = versions();
  ASSERT_EQ(all.size(), 1u);
  const std::string version = all[0];
  for (const auto& room : doomedRooms) EXPECT_EQ(observer.nodeOf(version, room), roomsUrl(2)) << room;
  for (const auto& room : safeRooms) EXPECT_EQ(observer.nodeOf(version, room), roomsUrl(1)) << room;
  EXPECT_EQ(observer.nodeOf(version, waitingRoom), roomsUrl(2));
  auto listed = [&](const std::string& room) {
    for (const auto& listing : observer.list(version)) {
      if (listing.name == room) return true;
    }
    return false;
  };
  ASSERT_TRUE(listed(waitingRoom)) << "the waiting room is in the lobby when its node dies";

  nodes_[2]->kill();
  const auto killed = std::chrono::steady_clock::now();
  // Polled every 50 ms: the dead node's rooms are gone from the list and the directory once
  // its lease has run out, and the other node's room stays.
  double gone = -1;
  while (std::chrono::steady_clock::now() - killed < std::chrono::seconds(10)) {
    bool directoryForgot = true;
    for (const auto& room : doomedRooms) directoryForgot = directoryForgot && observer.nodeOf(version, room).empty();
    if (!listed(waitingRoom) && directoryForgot) {
      gone = std::chrono::duration<double>(std::chrono::steady_clock::now() - killed).count();
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_GE(gone, 0.0) << "the dead node's rooms stayed";
  // The lease was last renewed before the kill, so it ends within one lease of it; the
  // poll's step and the scheduling of this process are the rest.
  EXPECT_LE(gone, kLeaseMs / 1000.0 + 0.5);
  for (const auto& room : safeRooms) EXPECT_EQ(observer.nodeOf(version, room), roomsUrl(1)) << "another node's room is untouched";

  // The bots of node 1 finish the match they were playing; those of the dead node come back
  // through another node and play their next one.
  std::cout << "the dead node's rooms left the lobby " << gone << " s after the kill (lease " << kLeaseMs << " ms)\n";
  waiting.kill();  // its next match runs at the wall clock's pace
  for (BotRun* run : {&safe1, &safe2, &doomed1, &doomed2}) finished(*run);
  for (BotRun* run : {&safe1, &safe2}) {
    ASSERT_EQ(run->matches().size(), 1u);
    EXPECT_EQ(safeRooms.count(run->matches()[0]["room"].get<std::string>()), 1u) << run->name() << " played through";
  }
  for (BotRun* run : {&doomed1, &doomed2}) {
    ASSERT_EQ(run->matches().size(), 1u) << run->err();
    EXPECT_EQ(doomedRooms.count(run->matches()[0]["room"].get<std::string>()), 0u)
        << run->name() << " finished a match after coming back";
    EXPECT_NE(run->log().find("Rooms: disconnected"), std::string::npos) << run->name();
  }
}

}  // namespace
}  // namespace quorvana::testing
