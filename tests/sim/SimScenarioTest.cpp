// The simulator's checked-in scenarios: each NAME.json runs to exactly the lines of
// NAME.expected, whose last line is "exit N" with the exit code. Then the checks of a
// scenario's fields, one message naming the field for each malformed one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "app/LocalMatch.h"
#include "app/sim/SimRunner.h"
#include "app/sim/SimScenario.h"

namespace quorvana::sim {
namespace {

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// What `quorvana sim FILE` prints and returns (with the event clock, or stepping every frame).
std::pair<std::string, int> simulate(const std::string& text, bool eventClock = true) {
  const auto parsed = parseScenario(text);
  if (!parsed.scenario) return {parsed.error + "\n", kExitMalformed};
  std::ostringstream out;
  const int code = runScenario(*parsed.scenario, out, kPatienceSeconds, eventClock);
  return {out.str(), code};
}

TEST(SimScenarios, EveryCheckedInScenarioPrintsItsExpectedLines) {
  const std::filesystem::path dir = QUORVANA_SIM_SCENARIOS;
  int checked = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".json") continue;
    auto expectedPath = entry.path();
    expectedPath.replace_extension(".expected");
    ASSERT_TRUE(std::filesystem::exists(expectedPath)) << expectedPath.filename();
    const auto [out, code] = simulate(readFile(entry.path()));
    EXPECT_EQ(out + "exit " + std::to_string(code) + "\n", readFile(expectedPath)) << entry.path().filename();
    ++checked;
  }
  EXPECT_GE(checked, 5);
}

TEST(SimScenarios, TheEventClockPrintsWhatSteppingEveryFramePrints) {
  // Whole seeded four-computer matches of every variant (with their turn rings running), a
  // human's ring running out, and every checked-in scenario.
  std::vector<std::string> texts;
  for (const char* variant : {"Classic", "Master", "Quick", "Arrow"})
    texts.push_back(std::string(R"({"variant": ")") + variant +
                    R"(", "players": [{"bot": true}, {"bot": true}, {"bot": true}, {"bot": true}], "seed": 7, "steps": []})");
  texts.push_back(R"({"variant": "Classic", "players": [{"bot": false}, {"bot": true}], "seed": 3,
                      "steps": [{"wait": 25}, {"roll": 6}, {"wait": 40}]})");
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(QUORVANA_SIM_SCENARIOS)))
    if (entry.path().extension() == ".json") texts.push_back(readFile(entry.path()));
  for (const std::string& text : texts) {
    const auto jumped = simulate(text, true);
    const auto stepped = simulate(text, false);
    EXPECT_EQ(jumped, stepped) << text;
    EXPECT_FALSE(stepped.first.empty()) << text;
  }
}

TEST(SimScenarios, AWholeComputerMatchRunsOnlyTheFramesWhereSomethingHappens) {
  // A component of the match scene that wants every frame (a view watching for a screen or an
  // ad) once made every headless frame run; each variant's match must leave most frames idle.
  for (MyGameMode mode : {MyGameMode::Classic, MyGameMode::Master, MyGameMode::Quick, MyGameMode::Arrow}) {
    LocalMatchOptions options;
    options.mode = mode;
    options.seed = 5;
    options.step = kFrameSeconds;
    LocalMatch match(std::vector<MatchSeat>(4, MatchSeat{true}), options);
    match.start();
    ASSERT_TRUE(match.runUntil([&] { return match.allFinished(); }, 20000.0)) << toString(mode);
    EXPECT_GT(match.driver().frames(), 20000) << toString(mode);
    EXPECT_LT(match.driver().framesRun() * 10, match.driver().frames()) << toString(mode);
  }
}

TEST(SimScenarios, TheLastHumanLeavingEndsTheRunAtItsBound) {
  const auto [out, code] = simulate(R"({"variant": "Classic", "players": [{"bot": false}, {"bot": true}], "steps": [{"leave": 0}]})");
  EXPECT_EQ(code, kExitOk);
  EXPECT_NE(out.find(R"("event":"state")"), std::string::npos) << out;
}

TEST(SimScenarios, ARollAtTheInstantTheFirstDeviceLeavesIsReportedFromTheNext) {
  // Player 0 rolls a 2 (nothing moves), player 1 taps a 3 and at that instant player 0 leaves.
  const auto [out, code] = simulate(R"({"variant": "Classic", "players": [{"bot": false}, {"bot": false}, {"bot": true}],
      "steps": [{"roll": 2}, {"roll": 3}, {"leave": 0}]})");
  EXPECT_EQ(code, kExitOk) << out;
  EXPECT_NE(out.find(R"("event":"roll","t":)"), std::string::npos) << out;
  const std::size_t second = out.find(R"("player":1,"value":3)");
  EXPECT_NE(second, std::string::npos) << out;
}

TEST(SimScenarios, AMalformedScenarioNamesTheField) {
  const std::string steps = R"("steps": [])";
  const struct {
    std::string text;
    std::string field;
  } cases[] = {
      {"not json", "scenario"},
      {"[1]", "scenario"},
      {R"({"variant": "Classic", "players": [{"bot": true}], )" + steps + "}", "players"},
      {R"({"variant": "Classic", "players": [{"bot": 1}, {"bot": true}], )" + steps + "}", "players[0]"},
      {R"({"variant": "Classic", "players": [{"bot": false}, {"bot": true}], "first": 2, )" + steps + "}", "first"},
      {R"({"variant": "Classic", "players": [{"bot": false}, {"bot": true}], "pawns": [[1, 2, 3, 57], [0, 0, 0, 0]], )" + steps + "}",
       "pawns[0][3]"},
      {R"({"variant": "Classic", "players": [{"bot": false}, {"bot": true}], "pawns": [[1, 1, -1, -1], [-1, -1, -1, -1]], "joints": [[0, 0, 1]], )" +
           steps + "}",
       "joints"},
      {R"({"variant": "Master", "players": [{"bot": false}, {"bot": true}], "pawns": [[8, 8, -1, -1], [-1, -1, -1, -1]], "joints": [[0, 0, 1]], )" +
           steps + "}",
       "joints[0]"},
      {R"({"variant": "Classic", "players": [{"bot": false}, {"bot": true}], "botDiceValues": [7], "botDelays": [1], )" + steps + "}",
       "botDiceValues[0]"},
      {R"({"variant": "Classic", "players": [{"bot": false}, {"bot": true}], "botDiceValues": [3], )" + steps + "}", "botDelays"},
      {R"({"variant": "Arrow", "players": [{"bot": false}, {"bot": true}], "arrowValues": [6], )" + steps + "}", "arrowValues[0]"},
      {R"({"variant": "Classic", "players": [{"bot": false}, {"bot": true}], "steps": [{"roll": 0}]})", "steps[0].roll"},
      {R"({"variant": "Classic", "players": [{"bot": false}, {"bot": true}], "steps": [{"roll": 1, "move": 0}]})", "steps[0]"},
      {R"({"variant": "Classic", "players": [{"bot": false}, {"bot": true}], "steps": [{"leave": 5}]})", "steps[0].leave"},
      {R"({"variant": "Classic", "players": [{"bot": false}, {"bot": true}], "speed": 2, )" + steps + "}", "speed"},
      {R"({"players": [{"bot": false}, {"bot": true}], )" + steps + "}", "variant"},
      // Numbers beyond a double are refused by the reader, not taken for infinity.
      {R"({"variant": "Classic", "players": [{"bot": false}, {"bot": true}], "steps": [{"wait": 1e400}]})", "scenario"},
      {R"({"variant": "Classic", "players": [{"bot": false}, {"bot": true}], "seed": -1e400, )" + steps + "}", "scenario"},
  };
  for (const auto& c : cases) {
    const auto parsed = parseScenario(c.text);
    EXPECT_FALSE(parsed.scenario) << c.text;
    EXPECT_EQ(parsed.error.substr(0, c.field.size() + 1), c.field + ":") << c.text << " -> " << parsed.error;
    EXPECT_EQ(parsed.error.find('\n'), std::string::npos) << parsed.error;  // one line
  }
}

}  // namespace
}  // namespace quorvana::sim
