// The replay viewer on a headless world: played through at 16x it ends on the board the match
// ended on; steps and scrubs go where they say; a record the rules refuse shows its fault.
#include <gtest/gtest.h>

#include <optional>

#include <nlohmann/json.hpp>

#include "RefereeTable.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/ui/Text.h"
#include "replay/MatchWatcher.h"
#include "replay/ReplayCodec.h"
#include "replay/ReplayViewer.h"
#include "rules/StateHash.h"
#include "scenes/board/BoardGeometry.h"
#include "scenes/replay/ReplayScene.h"

namespace quorvana {
namespace {

// Plays a whole match at once and hands back its record. If the referee recorded nothing, value()
// throws and the test ends there instead of going on with an empty record.
replay::MatchReplay recorded(int humans, int bots, const char* variant, std::uint32_t netSeed) {
  server::referee::test::RefereeTable table(humans, bots, variant, netSeed);
  std::optional<replay::MatchReplay> record;
  table.referee().setRecorder([&](replay::MatchReplay r) { record = std::move(r); });
  table.start();
  table.run();
  return record.value();
}

// A missing object, or one without a Text, gives an empty string, so the caller's comparison fails
// instead of a null being followed.
std::string textOf(World& world, const char* name) {
  GameObject* object = world.find(name);
  return object && object->GetComponent<Text>() ? object->GetComponent<Text>()->text : std::string();
}

// Where the viewer drew each pawn, against where the timeline says it stands at the end.
void expectPawnsOnFinalBoard(ReplayViewer& viewer, const replay::MatchReplay& record) {
  // The end state is ordered by seat but the viewer's pawns by corner, and the two need not agree.
  // With two players a seat's number may differ from its corner, so corners() translates before a
  // pawn is looked up.
  const auto& end = viewer.timeline()->finalState();
  const auto corners = viewer.timeline()->corners();
  for (std::size_t s = 0; s < record.seats.size(); ++s) {
    for (int p = 0; p < rules::kPawns; ++p) {
      const int position = end.seats[s].pawns[static_cast<std::size_t>(p)].position;
      const int corner = corners[s];
      GameObject* pawn = viewer.pawns[static_cast<std::size_t>(corner)][static_cast<std::size_t>(p)].get();
      // This leaves only the helper; the test that called it runs on, marked as failed.
      ASSERT_TRUE(pawn);
      // A negative position is the yard, where each pawn has its own slot. 0 to 50 are ring cells
      // counted along the corner's own route, and from 51 the home stretch begins: 51 is its cell
      // 0 and 56 its cell 5. The cap keeps anything further on cell 5.
      Vec2 expected = position < 0    ? board::boardPosition(board::yardSlot(corner, p))
                      : position <= 50 ? board::boardPosition(board::ringCell(board::ringIndexOnRoute(corner, position)))
                                       : board::boardPosition(board::homeStretchCell(corner, std::min(position - 51, 5)));
      // Pawns sharing a cell sit a few units apart.
      EXPECT_NEAR(pawn->anchoredPosition.x, expected.x, 13.0f) << "seat " << s << " pawn " << p;
      EXPECT_NEAR(pawn->anchoredPosition.y, expected.y, 13.0f) << "seat " << s << " pawn " << p;
    }
  }
}

TEST(ReplayViewerTest, PlayedThroughAtSixteenTimesItEndsOnTheBoardTheMatchEndedOn) {
  for (const auto& [humans, bots, variant, seed] :
       std::vector<std::tuple<int, int, const char*, std::uint32_t>>{{2, 2, "Classic", 5}, {3, 0, "Arrow", 6}, {2, 0, "Master", 8}}) {
    const replay::MatchReplay record = recorded(humans, bots, variant, seed);
    World world;
    registerReplayScene(world);
    openReplay(world, record, {});
    // A frame of zero seconds brings up the opened scene without letting playing time pass; the
    // viewer is looked up only after it.
    world.frame(0.0);
    ReplayViewer* viewer = ReplayViewer::find(world);
    ASSERT_TRUE(viewer);
    EXPECT_EQ(textOf(world, "DiceVerdict"), "Dice verified");
    while (viewer->speed() < 16) viewer->NextSpeed();
    viewer->TogglePlay();
    // The match's seconds are divided by the speed, 16, and multiplied by the ten frames in a
    // second, with 100 frames to spare. A match of 320 s gives 320 / 16 * 10 + 100 = 300 frames.
    // The limit ends the loop even if the viewer never stops.
    const int frames = static_cast<int>(record.lengthMs() / 1000 / 16 * 10) + 100;
    for (int i = 0; i < frames && viewer->playing(); ++i) world.frame(0.1);
    EXPECT_FALSE(viewer->playing()) << "it stops at the end";
    // Frames count from 0, so the last one is frames() - 1.
    EXPECT_EQ(viewer->frame() + 1, viewer->frames());
    expectPawnsOnFinalBoard(*viewer, record);
    GameObject* label = world.find("PlayButton")->findChild("Label");
    ASSERT_TRUE(label);
    EXPECT_EQ(label->GetComponent<Text>()->text, "PLAY");
  }
}

TEST(ReplayViewerTest, SeatsShowTheDisplayNamesTheServerToldAndComputersTheirMark) {
  replay::MatchReplay record = recorded(2, 1, "Classic", 5);
  record.seats[0].displayName = "Mira";  // the second human has none: a record file's case
  World world;
  registerReplayScene(world);
  openReplay(world, record, {});
  world.frame(0.0);
  for (std::size_t s = 0; s < record.seats.size(); ++s) {
    const auto& seat = record.seats[s];
    GameObject* label = world.find(("Seat" + std::to_string(s)).c_str());
    ASSERT_TRUE(label);
    const std::string text = label->GetComponent<Text>()->text;
    // A human is shown by his display name, or by the first eight characters of his name when he
    // has none. A computer is left empty here because it is told by its mark, not by a text to
    // compare.
    const std::string shown = seat.computer ? "" : !seat.displayName.empty() ? seat.displayName : seat.name.substr(0, 8);
    // The text must not contain a computer's raw name, nor "CPU" at a human's seat.
    EXPECT_EQ(text.find(seat.computer ? seat.name : std::string("CPU")), std::string::npos) << text;
    if (!shown.empty()) {
      // rfind with position 0 can match only at the very start, so this tests that the label
      // begins with the name; more text may follow it.
      EXPECT_EQ(text.rfind(shown, 0), 0u) << text;
    }
    EXPECT_EQ(label->findChild("CpuMark")->activeSelf(), seat.computer) << "seat " << s;
  }
}

TEST(ReplayViewerTest, StepsAndScrubsGoWhereTheySay) {
  const replay::MatchReplay record = recorded(2, 0, "Quick", 3);
  World world;
  registerReplayScene(world);
  openReplay(world, record, "MenuScene");
  world.frame(0.0);
  ReplayViewer& viewer = *ReplayViewer::find(world);
  EXPECT_TRUE(world.find("BackButton"));
  viewer.StepForward();
  viewer.StepForward();
  EXPECT_EQ(viewer.frame(), 2u);
  viewer.StepBack();
  EXPECT_EQ(viewer.frame(), 1u);
  viewer.ScrubTo(1.0);
  EXPECT_EQ(viewer.frame() + 1, viewer.frames());
  expectPawnsOnFinalBoard(viewer, record);
  viewer.ScrubTo(0.0);
  // The start of the bar may land on frame 0, 1 or 2. Three steps back reach 0 from any of these,
  // and from 0 or 1 they also try to go past the start: 1, 0, 0, 0.
  EXPECT_LT(viewer.frame(), 3u);
  viewer.StepBack();
  viewer.StepBack();
  viewer.StepBack();
  EXPECT_EQ(viewer.frame(), 0u) << "no step before the start";
}

TEST(ReplayViewerTest, ARecordTheRulesRefuseShowsItsFaultAndAChangedRollFailsTheDiceCheck) {
  replay::MatchReplay record = recorded(2, 0, "Classic", 4);
  // Changes the first roll to another valid face and leaves the later steps as they were. Those
  // were played on the old value, so the playback meets one that no longer fits, while the dice
  // check names the roll itself.
  for (auto& step : record.steps) {
    if (step.kind != replay::StepKind::Roll) continue;
    step.value = step.value == 6 ? 5 : 6;
    break;
  }
  World world;
  registerReplayScene(world);
  openReplay(world, record, {});
  world.frame(0.0);
  // Only the beginning is compared, since the number that follows depends on the match played.
  EXPECT_EQ(textOf(world, "DiceVerdict").rfind("Dice could not be verified: roll ", 0), 0u) << textOf(world, "DiceVerdict");
  EXPECT_EQ(textOf(world, "ReplayFault").rfind("This replay cannot be played: step ", 0), 0u) << textOf(world, "ReplayFault");
}

// The spectator's viewer fed as the room service feeds it: the set-up, the steps in batches,
// a chat line, the end. It follows the match to the board it ended on; a refusal is said.
TEST(ReplayViewerTest, ASpectatorFollowsTheMatchStepByStepToTheBoardItEndedOn) {
  const replay::MatchReplay record = recorded(2, 1, "Master", 12);
  World world;
  registerReplayScene(world);
  openWatch(world, "A0F0F0F0F0F0F0F0", "MenuScene");
  world.frame(0.0);
  world.frame(0.05);
  MatchWatcher* watcher = world.findComponent<MatchWatcher>();
  ASSERT_TRUE(watcher);
  EXPECT_EQ(textOf(world, "ReplayFault"), "Watching needs the server: it cannot be reached") << "no room service here";

  // The set-up carries only name, computer and corner for a seat; the steps are left out and come
  // later in batches.
  nlohmann::json seats = nlohmann::json::array();
  for (const auto& seat : record.seats) seats.push_back({{"name", seat.name}, {"computer", seat.computer}, {"corner", seat.corner}});
  // The test calls onWatch itself, in the room service's place, with the message's type and its
  // JSON text. The delay of 10000 ms becomes the "10 s behind" of the title.
  watcher->onWatch("watching", nlohmann::json{{"type", "watching"}, {"delayMs", 10000},
                                              {"match", {{"variant", "Master"}, {"first", record.first}, {"seats", seats}}}}.dump());
  ReplayViewer& viewer = *ReplayViewer::find(world);
  EXPECT_TRUE(viewer.live());
  EXPECT_EQ(textOf(world, "ReplayTitle"), "Watching live, 10 s behind");
  // Steps are taken from the record's JSON form, so a batch holds them just as that form writes
  // them.
  const nlohmann::json all = nlohmann::json::parse(replay::writeReplayJson(record))["steps"];
  for (std::size_t at = 0; at < all.size(); at += 37) {
    nlohmann::json batch = nlohmann::json::array();
    for (std::size_t i = at; i < std::min(all.size(), at + 37); ++i) batch.push_back(all[i]);
    watcher->onWatch("watchSteps", nlohmann::json{{"type", "watchSteps"}, {"steps", batch}}.dump());
    // The step back made after the batch at 37 is still in force when this batch arrives, so the
    // shown frame lags until TogglePlay. The match needs more than 74 steps to get here: with a
    // shorter one, after a change of seed or seating, this check would be skipped without a word.
    if (at == 74) {
      EXPECT_LT(viewer.frame() + 1, viewer.frames()) << "a spectator who stepped back stays where he is";
      viewer.TogglePlay();  // back to following the match
    }
    EXPECT_EQ(viewer.frame() + 1, viewer.frames()) << "the newest step is shown as it comes";
    // Done after the check above, so the second batch is first seen to be followed. One step back
    // from the newest frame leaves frame() + 2 equal to frames().
    if (at == 37) {
      viewer.StepBack();
      EXPECT_EQ(viewer.frame() + 2, viewer.frames());
    }
  }
  // A player's words and emoji show in a bubble at his seat, a stranger's as a line.
  std::size_t human = 0;
  while (record.seats[human].computer) ++human;
  // Bubbles are indexed by seat, unlike the pawns, which are indexed by corner. The search above
  // ends because two of the three seats are human.
  GameObject* bubble = viewer.bubbles[human].get();
  ASSERT_TRUE(bubble);
  const nlohmann::json words = {{"type", "watchChat"}, {"name", record.seats[human].name}, {"code", 175}, {"content", "Nice move"}};
  watcher->onWatch("watchChat", words.dump());
  EXPECT_TRUE(bubble->activeSelf());
  EXPECT_EQ(bubble->findChild("BubbleText")->GetComponent<Text>()->text, "Nice move");
  EXPECT_FALSE(bubble->findChild("BubbleImage")->activeSelf());
  // Content that is a number, sent with code 176, shows the picture and hides the words; the text
  // sent with 175 did the reverse. Both use the same bubble, so the second message replaces the
  // first.
  const nlohmann::json face = {{"type", "watchChat"}, {"name", record.seats[human].name}, {"code", 176}, {"content", 3}};
  watcher->onWatch("watchChat", face.dump());
  EXPECT_TRUE(bubble->findChild("BubbleImage")->activeSelf());
  EXPECT_FALSE(bubble->findChild("BubbleText")->activeSelf());
  // 45 frames of 0.1 s are 4.5 s. No frame ran since the last message, so the bubble has had all
  // of that time to go.
  for (int i = 0; i < 45; ++i) world.frame(0.1);
  EXPECT_FALSE(bubble->activeSelf()) << "a bubble goes after a few seconds";
  // This name belongs to no seat, so there is no bubble to use and the words go to the chat line,
  // with the 16-character name cut to its first 12.
  watcher->onWatch("watchChat", R"({"type":"watchChat","name":"F9E8D7C6B5A4F3E2","code":175,"content":"Nice move"})");
  EXPECT_EQ(textOf(world, "ReplayChat"), "F9E8D7C6B5A4: Nice move");
  watcher->onWatch("watchEnded", R"({"type":"watchEnded","order":[0,1]})");
  EXPECT_FALSE(viewer.live());
  EXPECT_EQ(viewer.verdictText(), "The match ended");
  expectPawnsOnFinalBoard(viewer, record);
  std::string why;
  // The spectator's timeline grew batch by batch and this one is built from the whole record in
  // one go. Equal hashes show that no step was lost or doubled on the way.
  EXPECT_EQ(rules::stateHash(viewer.timeline()->finalState()), rules::stateHash(replay::ReplayTimeline::build(record, why)->finalState()));

  // The reason is shown word for word in the fault line, and the message can come even after the
  // match has ended.
  watcher->onWatch("watchRefused", R"({"type":"error","op":"watchPlayer","code":"NotWatchable","reason":"that private match's host does not allow watching"})");
  EXPECT_EQ(textOf(world, "ReplayFault"), "that private match's host does not allow watching");
}

}  // namespace
}  // namespace quorvana
