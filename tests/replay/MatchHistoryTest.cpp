// The profile's match history: the server's list shown a page at a time with the other
// players, the lifetime dice, and a tap that opens the match's replay (or says why not).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "RefereeTable.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/services/BackendService.h"
#include "platform/services/DeviceServices.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "replay/MatchHistoryScreen.h"
#include "replay/ReplayCodec.h"
#include "replay/ReplayViewer.h"
#include "scenes/replay/MatchHistoryWindow.h"
#include "scenes/replay/ReplayScene.h"

namespace quorvana {
namespace {

// The server's answers to the record calls, as a test sets them.
class RecordsBackend final : public BackendService {
 public:
  void getUserData(const std::string&, std::function<void(BackendResult, std::optional<UserData>)> done) override { done({}, {}); }
  void updateUserData(const UserData&, std::function<void(BackendResult)> done) override { done({}); }
  std::string loggedInAccount() const override { return "me"; }
  // Answers before it returns, so a reply never has to be waited for. The call is logged as path,
  // space and body before the answer is looked up, so a refused call can be checked too. Only the
  // path picks the reply; the body plays no part.
  void matchRecords(const std::string& path, const std::string& body, std::function<void(BackendResult, std::string)> done) override {
    calls.push_back(path + " " + body);
    const auto it = replies.find(path);
    // The text is fixed: a request for id 99 is still refused with "match 7", so a test that reads
    // those words on the screen knows they came from the server's answer.
    if (it == replies.end()) return done(BackendResult{false, "There is no match 7", "match_unknown"}, "{}");
    done(BackendResult{true, {}, {}}, it->second);
  }
  std::map<std::string, std::string> replies;
  std::vector<std::string> calls;
};

// Row i holds id 100 - i, so row 1 is match 99. Every match has the player himself, a human whose
// displayName differs from his name, and a computer: the three cases a row has to tell apart.
std::string listReply(int matches) {
  nlohmann::json list = nlohmann::json::array();
  for (int i = 0; i < matches; ++i)
    list.push_back({{"id", 100 - i}, {"endedAt", 1767600000 - 60 * i}, {"variant", "Master"}, {"stake", 500}, {"place", 1}, {"prize", 1500},
                    {"players", {{{"name", "me"}, {"displayName", "Me"}, {"computer", false}, {"place", 1}, {"prize", 1500}},
                                 {{"name", "0A1B"}, {"displayName", "Ada"}, {"computer", false}, {"place", 2}, {"prize", 0}},
                                 {{"name", "_BOT1"}, {"displayName", "_BOT1"}, {"computer", true}, {"place", 0}, {"prize", 0}}}}});
  // The face counts add up to 23, and 23 / 6 = 3.83 gives the "sixes expected 3.8" the window
  // shows.
  return nlohmann::json{{"matches", list}, {"faces", {3, 1, 4, 1, 5, 9}}}.dump();
}

struct Fixture {
  // The world and the backend are declared below but made before this body runs. The backend is
  // set before the scene loads, so the window is not built without one.
  Fixture() {
    services(world).backend = backend;
    registerReplayScene(world);
    world.addScene("MenuScene", [](World& w) {
      GameObject& root = w.createObject("Root");
      buildMatchHistoryWindow(w, root);
    });
    world.loadSceneNow("MenuScene");
  }
  MatchHistoryScreen& open() {
    world.findEvenInactive(kMatchHistoryWindow)->SetActive(true);
    // The list is asked for and answered by the end of this frame, so a test must set its replies
    // before it calls open().
    world.frame(0.05);
    return *MatchHistoryScreen::find(world);
  }
  std::string text(const char* name) {
    GameObject* o = world.findEvenInactive(name);
    // An object without a Text of its own is read through its child "Label". A missing object or
    // child gives an empty string, which then fails the comparison.
    if (o && !o->GetComponent<Text>()) o = o->findChild("Label");
    return o ? o->GetComponent<Text>()->text : std::string();
  }
  World world;
  std::shared_ptr<RecordsBackend> backend = std::make_shared<RecordsBackend>();
};

TEST(MatchHistoryTest, TheListShowsAPageAtATimeWithTheOtherPlayersAndTheLifetimeDice) {
  Fixture f;
  f.backend->replies["/backend/matches/list"] = listReply(9);
  MatchHistoryScreen& screen = f.open();
  ASSERT_TRUE(screen.history());
  EXPECT_EQ(f.text("HistoryStatus"), "Your last 9 matches: tap one to watch it");
  EXPECT_EQ(f.text("LifetimeDice"), "Your dice: 1:3 2:1 3:4 4:1 5:5 6:9  sixes expected 3.8");
  const std::string row = f.text("HistoryRow0");
  EXPECT_NE(row.find("Master  stake 500  1st  +1500\nvs Ada, CPU"), std::string::npos) << row;
  // Row 5 is the sixth and last row of a page: 9 matches fill it and leave 3, rows 0 to 2, for the
  // second page.
  EXPECT_TRUE(f.world.findEvenInactive("HistoryRow5")->activeSelf());
  screen.NextPage();
  EXPECT_TRUE(f.world.findEvenInactive("HistoryRow2")->activeSelf());
  EXPECT_FALSE(f.world.findEvenInactive("HistoryRow3")->activeSelf()) << "9 matches: 3 on the second page";
  EXPECT_FALSE(f.world.findEvenInactive("HistoryNextButton")->activeSelf());
}

TEST(MatchHistoryTest, ATapOpensTheReplayOfThatMatchAndARefusalIsSaid) {
  Fixture f;
  f.backend->replies["/backend/matches/list"] = listReply(2);
  MatchHistoryScreen& screen = f.open();
  // No reply is set for the record path yet, so this first tap is refused and the menu stays.
  screen.OpenRow(1);
  f.world.frame(0.05);
  EXPECT_EQ(f.backend->calls.back(), "/backend/matches/record {\"id\":99}");
  EXPECT_EQ(f.text("HistoryStatus"), "There is no match 7");

  server::referee::test::RefereeTable table(2, 0, "Quick", 2);
  std::optional<replay::MatchReplay> record;
  table.referee().setRecorder([&](replay::MatchReplay r) { record = std::move(r); });
  table.start();
  table.run();
  ASSERT_TRUE(record);
  // The record is parsed before it is put in, so it travels as a nested object and not as quoted
  // text.
  f.backend->replies["/backend/matches/record"] =
      nlohmann::json{{"id", 99}, {"record", nlohmann::json::parse(replay::writeReplayJson(*record))}}.dump();
  MatchHistoryScreen::find(f.world)->OpenRow(1);
  f.world.frame(0.05);
  EXPECT_EQ(f.world.sceneName(), kReplaySceneName);
  ReplayViewer* viewer = ReplayViewer::find(f.world);
  ASSERT_TRUE(viewer);
  // Frame 0 is the board before the first step, hence one frame more than there are steps.
  EXPECT_EQ(viewer->frames(), record->steps.size() + 1);
  EXPECT_EQ(viewer->verdictText(), "Dice verified");
  f.world.find("BackButton")->GetComponent<Button>()->click();
  f.world.frame(0.05);
  EXPECT_EQ(f.world.sceneName(), "MenuScene") << "BACK returns to the menu";
}

}  // namespace
}  // namespace quorvana
