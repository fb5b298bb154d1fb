/*
 * Turns scenario text into a checked Scenario or one error message. parseScenario parses the JSON
 * and hands the root to read, which takes the fields in a fixed order and stops at the first
 * broken rule by throwing through fail. The order matters: the player count bounds later indices
 * and per-player lists, and a joint is checked against pawn positions already stored. Invalid and
 * the JSON library's exceptions both end as ParseResult::error, with scenario left empty.
 */
#include "app/sim/SimScenario.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "scenes/board/BoardGeometry.h"

namespace quorvana::sim {
namespace {

using nlohmann::json;

// Carries the finished message from any depth of the checks up to parseScenario. It does not
// derive from std::exception, so it needs its own catch.
struct Invalid {
  std::string message;
};

// Leaves by throwing, so the code after a failed check can use the value without an else branch.
[[noreturn]] void fail(const std::string& field, const std::string& what) { throw Invalid{field + ": " + what}; }

// The range is compared on the wide value before the narrowing cast, so 5000000000 is refused
// instead of being cut down to an int. A number written as 3.0 is a floating one to the JSON
// library and is refused too.
int integer(const json& value, const std::string& field, int lo, int hi) {
  if (!value.is_number_integer()) fail(field, "must be a whole number");
  const auto n = value.get<long long>();
  if (n < lo || n > hi) fail(field, "must be from " + std::to_string(lo) + " to " + std::to_string(hi));
  return static_cast<int>(n);
}

// Hands back the reference it was given, so the result lives only as long as the parsed root.
const json& list(const json& value, const std::string& field) {
  if (!value.is_array()) fail(field, "must be a list");
  return value;
}

// An exact size lets the loops that follow index the list by player without a bounds check.
void expectPerPlayer(const json& value, const std::string& field, std::size_t players) {
  if (list(value, field).size() != players) fail(field, "must have one entry per player");
}

// An ordinary cell: on the board, not a safe cell, not home (a joint can stand only there).
bool ordinaryCell(int corner, int position) {
  // Refuses the yard (-1), the entry cell 0 and the last route position.
  if (position < 1 || position >= board::kRouteLength - 1) return false;
  // Up to position 50 the cell depends on the corner, so the position becomes a ring index before
  // the safe-cell test. Every later cell short of home counts as ordinary.
  if (position <= 50) return !board::isSafeRingCell(board::ringIndexOnRoute(corner, position));
  return true;
}

// Only variant, players and steps are required; an absent optional field keeps the default from
// Scenario.
Scenario read(const json& root) {
  if (!root.is_object()) fail("scenario", "must be a JSON object");
  // A field added to the format must be added here too, or scenarios that use it are refused.
  static const std::vector<std::string> known{"variant", "players", "first", "pawns", "joints", "canEnterHome",
                                              "botDiceValues", "botDelays", "arrowValues", "seed", "steps",
                                              "stake", "coins", "private"};
  // Without this check a misspelt optional field would be ignored and its default used unnoticed.
  for (const auto& [key, _] : root.items())
    if (std::find(known.begin(), known.end(), key) == known.end()) fail(key, "is not a scenario field");
  Scenario s;

  // contains must come before the index: on a const JSON object, operator[] with a missing key is
  // undefined behaviour. The other fields keep the same order.
  if (!root.contains("variant") || !root["variant"].is_string()) fail("variant", "must be \"Classic\", \"Master\", \"Quick\" or \"Arrow\"");
  const auto variant = gameModeFromString(root["variant"].get<std::string>());
  if (!variant) fail("variant", "must be \"Classic\", \"Master\", \"Quick\" or \"Arrow\"");
  s.variant = *variant;

  if (!root.contains("players")) fail("players", "is missing");
  const json& players = list(root["players"], "players");
  if (players.size() < 2 || players.size() > 4) fail("players", "must list 2 to 4 players");
  for (std::size_t i = 0; i < players.size(); ++i) {
    const std::string field = "players[" + std::to_string(i) + "]";
    if (!players[i].is_object() || !players[i].contains("bot") || !players[i]["bot"].is_boolean())
      fail(field, "must be {\"bot\": true} or {\"bot\": false}");
    s.bots.push_back(players[i]["bot"].get<bool>());
  }
  const int count = static_cast<int>(s.bots.size());

  if (root.contains("private")) {
    if (!root["private"].is_boolean()) fail("private", "must be true or false");
    s.privateRoom = root["private"].get<bool>();
    for (bool bot : s.bots)
      if (bot && s.privateRoom) fail("private", "a private room has no computer players");
  }
  if (root.contains("first")) s.first = integer(root["first"], "first", 0, count - 1);
  if (root.contains("seed")) {
    // The parser holds a number without a minus sign as unsigned, so a seed may use the full 64
    // bits.
    if (!root["seed"].is_number_unsigned() && !(root["seed"].is_number_integer() && root["seed"].get<long long>() >= 0))
      fail("seed", "must be a whole number from 0");
    s.seed = root["seed"].get<std::uint64_t>();
  }
  if (root.contains("stake")) s.stake = integer(root["stake"], "stake", 0, 100000000);
  if (root.contains("coins")) s.coins = integer(root["coins"], "coins", 0, 1000000000);

  if (root.contains("pawns")) {
    expectPerPlayer(root["pawns"], "pawns", s.bots.size());
    for (int p = 0; p < count; ++p) {
      const std::string field = "pawns[" + std::to_string(p) + "]";
      const json& four = list(root["pawns"][static_cast<std::size_t>(p)], field);
      if (four.size() != 4) fail(field, "must list four route positions");
      std::vector<int> positions;
      for (std::size_t k = 0; k < 4; ++k)
        positions.push_back(integer(four[k], field + "[" + std::to_string(k) + "]", -1, board::kRouteLength - 1));
      s.pawns.push_back(positions);
    }
  }
  if (root.contains("joints")) {
    // Presence alone counts, so even an empty joints list is refused outside Master.
    if (s.variant != MyGameMode::Master) fail("joints", "form only in the Master variant");
    if (s.pawns.empty()) fail("joints", "need \"pawns\" to place them");
    const json& joints = list(root["joints"], "joints");
    // Marks, per player, the pawns already paired: after [0, 0, 1], the entry [0, 1, 2] fails
    // because pawn 1 is taken.
    std::vector<std::vector<bool>> used(static_cast<std::size_t>(count), std::vector<bool>(4, false));
    for (std::size_t j = 0; j < joints.size(); ++j) {
      const std::string field = "joints[" + std::to_string(j) + "]";
      if (!joints[j].is_array() || joints[j].size() != 3) fail(field, "must be [player, pawnA, pawnB]");
      // Braced initialisers run left to right, so the player index is checked first, and all three
      // are in range before they index the vectors below.
      Joint joint{integer(joints[j][0], field + "[0]", 0, count - 1), integer(joints[j][1], field + "[1]", 0, 3),
                  integer(joints[j][2], field + "[2]", 0, 3)};
      const auto& at = s.pawns[static_cast<std::size_t>(joint.player)];
      auto& taken = used[static_cast<std::size_t>(joint.player)];
      if (joint.pawnA == joint.pawnB || taken[static_cast<std::size_t>(joint.pawnA)] ||
          taken[static_cast<std::size_t>(joint.pawnB)])
        fail(field, "needs two pawns that are in no other joint");
      const int position = at[static_cast<std::size_t>(joint.pawnA)];
      // Two pawns in the yard share position -1 and pass the first test; ordinaryCell is what
      // refuses them.
      if (position != at[static_cast<std::size_t>(joint.pawnB)] || !ordinaryCell(joint.player, position))
        fail(field, "the two pawns must share an ordinary cell");
      taken[static_cast<std::size_t>(joint.pawnA)] = taken[static_cast<std::size_t>(joint.pawnB)] = true;
      s.joints.push_back(joint);
    }
  }
  if (root.contains("canEnterHome")) {
    expectPerPlayer(root["canEnterHome"], "canEnterHome", s.bots.size());
    for (std::size_t p = 0; p < s.bots.size(); ++p) {
      if (!root["canEnterHome"][p].is_boolean()) fail("canEnterHome[" + std::to_string(p) + "]", "must be true or false");
      s.canEnterHome.push_back(root["canEnterHome"][p].get<bool>());
    }
  }
  if (root.contains("botDiceValues")) {
    const json& values = list(root["botDiceValues"], "botDiceValues");
    // Further down an empty vector means the field was not given, so an empty list cannot be
    // accepted here.
    if (values.empty()) fail("botDiceValues", "must not be empty");
    for (std::size_t i = 0; i < values.size(); ++i)
      s.botDiceValues.push_back(integer(values[i], "botDiceValues[" + std::to_string(i) + "]", 1, 6));
  }
  if (root.contains("botDelays")) {
    const json& delays = list(root["botDelays"], "botDelays");
    for (std::size_t i = 0; i < delays.size(); ++i) {
      // The type test comes first because get<double> throws on text, which would lose the field's
      // own message. Whole numbers pass as well.
      if (!delays[i].is_number() || delays[i].get<double>() < 0.0 || delays[i].get<double>() > 60.0)
        fail("botDelays[" + std::to_string(i) + "]", "must be a number of seconds from 0 to 60");
      s.botDelays.push_back(delays[i].get<float>());
    }
  }
  // Both lists or neither, with equal lengths: three values with two delays fail, and so do delays
  // without values.
  if (s.botDiceValues.empty() != s.botDelays.empty() ||
      (!s.botDiceValues.empty() && s.botDiceValues.size() != s.botDelays.size()))
    fail("botDelays", "must be given with \"botDiceValues\", one delay per value");
  if (root.contains("arrowValues")) {
    const json& values = list(root["arrowValues"], "arrowValues");
    for (std::size_t i = 0; i < values.size(); ++i)
      s.arrowValues.push_back(integer(values[i], "arrowValues[" + std::to_string(i) + "]", 1, 5));
  }

  if (!root.contains("steps")) fail("steps", "is missing");
  const json& steps = list(root["steps"], "steps");
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const std::string field = "steps[" + std::to_string(i) + "]";
    const json& step = steps[i];
    // Exactly one key makes the order of the branches below irrelevant: {"roll": 6, "move": 0} is
    // refused, not read as a roll.
    if (!step.is_object() || step.size() != 1) fail(field, "must be one of {\"roll\": n}, {\"move\": n}, {\"wait\": s}, {\"leave\": p}");
    Step out;
    if (step.contains("roll")) {
      out.kind = Step::Kind::Roll;
      out.value = integer(step["roll"], field + ".roll", 1, 6);
    } else if (step.contains("move")) {
      out.kind = Step::Kind::Move;
      out.value = integer(step["move"], field + ".move", 0, 3);
    } else if (step.contains("wait")) {
      out.kind = Step::Kind::Wait;
      if (!step["wait"].is_number() || step["wait"].get<double>() < 0.0 || step["wait"].get<double>() > 3600.0)
        fail(field + ".wait", "must be a number of seconds from 0 to 3600");
      out.seconds = step["wait"].get<double>();
    } else if (step.contains("leave")) {
      out.kind = Step::Kind::Leave;
      out.value = integer(step["leave"], field + ".leave", 0, count - 1);
    } else {
      fail(field, "must be one of {\"roll\": n}, {\"move\": n}, {\"wait\": s}, {\"leave\": p}");
    }
    s.steps.push_back(out);
  }
  return s;
}

}  // namespace

ParseResult parseScenario(const std::string& text) {
  ParseResult result;
  json root;
  try {
    root = json::parse(text);
  } catch (const json::exception& error) {
    // Not only syntax: a number beyond a double (1e400) is refused by the reader as well.
    result.error = std::string("scenario: not valid JSON (") + error.what() + ")";
    return result;
  }
  // A separate try keeps a rule broken in well-formed JSON from being reported as invalid JSON.
  // The assignment happens only after read returns, so no half-filled scenario gets out.
  try {
    result.scenario = read(root);
  } catch (const Invalid& invalid) {
    result.error = invalid.message;
  } catch (const json::exception& error) {
    // Catches a library error raised while a field is read, so that it reaches the caller as a
    // message too.
    result.error = std::string("scenario: ") + error.what();
  }
  return result;
}

}  // namespace quorvana::sim
