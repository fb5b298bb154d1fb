// The JSON form of a match record (ReplayCodec.h):
//   {"format": "quorvana-replay", "version": 1, "variant": "Classic", "first": 0, "stake": 500,
//    "private": false, "startedAt": UNIX_MS,
//    "seats": [{"name": ..., "computer": false, "corner": 0, "place": 1, "prize": 1000}, ...],
//    "room": ..., "matchId": ..., "commitment": HEX, "seed": HEX, "clientSeeds": [HEX, ...],
//    "draws": [...as `quorvana verify` reads them...],
//    "steps": [["roll", SEAT, VALUE, MS], ["move", SEAT, PAWN, MS], ["pass", SEAT, REASON, MS], ...],
//    "order": [SEAT, ...]}
#include <nlohmann/json.hpp>

#include "replay/ReplayCodec.h"
#include "replay/StepRules.h"

namespace quorvana::replay {
namespace {

using nlohmann::json;

constexpr const char* kFormat = "quorvana-replay";
// Indexed by StepKind when writing and cast back to it when reading, so the order must follow the
// enum.
constexpr const char* kStepNames[] = {"roll", "bonus", "move", "pass"};

// Leaves out untouched on failure and names the key and range in why. A fraction such as 1.0 is
// not an integer here. A number above INT64_MAX turns negative in the conversion, and the low
// bound of 0 that each caller passes then refuses it.
bool readInteger(const json& root, const char* key, std::int64_t low, std::int64_t high, std::int64_t& out,
                 std::string& why) {
  auto it = root.find(key);
  if (it == root.end() || !it->is_number_integer() || it->get<std::int64_t>() < low || it->get<std::int64_t>() > high) {
    why = std::string(key) + " must be a whole number from " + std::to_string(low) + " to " + std::to_string(high);
    return false;
  }
  out = it->get<std::int64_t>();
  return true;
}

// The name's limit of 128 bytes is the one the compact reader sets too, so a name accepted here
// also fits there.
bool readSeat(const json& item, std::size_t index, ReplaySeat& seat, std::string& why) {
  const std::string where = "seats[" + std::to_string(index) + "]";
  if (!item.is_object() || !item.contains("name") || !item["name"].is_string() || item["name"].get<std::string>().size() > 128)
    return why = where + ".name must be a text", false;
  seat.name = item["name"].get<std::string>();
  seat.computer = item.value("computer", false);
  std::int64_t place = 0, prize = 0, corner = 0;
  if (!readInteger(item, "corner", 0, rules::kSeats - 1, corner, why) || !readInteger(item, "place", 0, rules::kSeats, place, why) ||
      !readInteger(item, "prize", 0, INT64_MAX, prize, why)) {
    // readInteger names only the key, so the seat is put in front, as in "seats[2].prize must be
    // ...".
    why = where + "." + why;
    return false;
  }
  seat.corner = static_cast<int>(corner);
  seat.place = static_cast<int>(place);
  seat.prize = prize;
  return true;
}

// Checks the shape, the kind and the number ranges of one step. Whether the step fits the match is
// not asked here; checkReplay gets the whole record once everything is read.
bool readStep(const json& item, std::size_t index, Step& step, std::string& why) {
  const std::string where = "steps[" + std::to_string(index) + "]";
  if (!item.is_array() || item.size() != 4 || !item[0].is_string() || !item[1].is_number_unsigned() ||
      !item[2].is_number_unsigned() || !item[3].is_number_unsigned())
    return why = where + " must be [kind, seat, value, ms]", false;
  const std::string kind = item[0].get<std::string>();
  int found = -1;
  for (int k = 0; k < 4; ++k)
    if (kind == kStepNames[k]) found = k;
  if (found < 0) return why = where + " has the unknown kind \"" + kind + "\"", false;
  const auto seat = item[1].get<std::uint64_t>(), value = item[2].get<std::uint64_t>(), at = item[3].get<std::uint64_t>();
  // Tested at full width before the casts below: a seat of 256 would otherwise be narrowed to 0
  // and pass for the first seat.
  if (seat > 255 || value > 255 || at > UINT32_MAX) return why = where + " is out of range", false;
  step = Step{static_cast<StepKind>(found), static_cast<std::uint8_t>(seat), static_cast<std::uint8_t>(value),
              static_cast<std::uint32_t>(at)};
  return true;
}

}  // namespace

// Step times are written in full milliseconds, while the compact form keeps tenths. The seats'
// displayName is left out, so it does not survive a round trip.
std::string writeReplayJson(const MatchReplay& r) {
  // Starts as an empty array because a default json is null: a match without steps must still
  // write [], which the reader accepts as a list.
  json seats = json::array();
  for (const auto& seat : r.seats)
    seats.push_back({{"name", seat.name}, {"computer", seat.computer}, {"corner", seat.corner}, {"place", seat.place}, {"prize", seat.prize}});
  json steps = json::array();
  for (const auto& step : r.steps)
    steps.push_back(json::array({kStepNames[static_cast<int>(step.kind)], step.seat, step.value, step.atMs}));
  json draws = json::array();
  // The draws are worked out from the steps, not stored in the match, so the two lists agree in
  // every file written here.
  for (const auto& draw : diceRecord(r).draws)
    draws.push_back({{"n", draw.n}, {"faces", draw.faces}, {"value", draw.value}, {"seat", draw.seat}});
  return json{{"format", kFormat},         {"version", 1},          {"variant", variantName(r.variant)},
              {"first", r.first},          {"stake", r.stake},      {"private", r.privateRoom},
              {"startedAt", r.startedAt},  {"seats", seats},        {"room", r.room},
              {"matchId", r.matchId},      {"commitment", r.commitment}, {"seed", r.seed},
              {"clientSeeds", r.clientSeeds}, {"draws", draws},    {"steps", steps},
              {"order", r.order}}
      .dump();
}

// Reads in stages and stops at the first fault: the format and version, the dice fields through
// fairdice::readRecord, then the set-up, seats, steps and order, and last checkReplay on the
// whole. The text is parsed twice, once here and once by readRecord.
std::optional<MatchReplay> readReplayJson(std::string_view text, std::string& why) {
  const json root = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (root.is_discarded() || !root.is_object()) return why = "a match record is one JSON object", std::nullopt;
  if (root.value("format", std::string()) != kFormat) return why = "format must be \"quorvana-replay\"", std::nullopt;
  if (root.value("version", 0) != 1) return why = "version must be 1", std::nullopt;
  // The dice's own fields, checked as `quorvana verify` checks them.
  const auto dice = fairdice::readRecord(text, why);
  if (!dice) return std::nullopt;
  MatchReplay r;
  // Only these five fields are taken from the dice record. Its draws are not copied, since
  // MatchReplay holds the rolls as steps and diceRecord can number them again.
  r.room = dice->room;
  r.matchId = dice->matchId;
  r.commitment = dice->commitment;
  r.seed = dice->seed;
  r.clientSeeds = dice->clientSeeds;
  if (!root.contains("variant") || !root["variant"].is_string() || !variantFromName(root["variant"].get<std::string>(), r.variant))
    return why = "variant must be Classic, Master, Quick or Arrow", std::nullopt;
  std::int64_t first = 0, stake = 0, startedAt = 0;
  if (!readInteger(root, "first", 0, rules::kSeats - 1, first, why) || !readInteger(root, "stake", 0, INT64_MAX, stake, why) ||
      !readInteger(root, "startedAt", 0, INT64_MAX, startedAt, why))
    return std::nullopt;
  r.first = static_cast<int>(first);
  r.stake = stake;
  r.startedAt = startedAt;
  r.privateRoom = root.value("private", false);
  const auto seats = root.find("seats");
  if (seats == root.end() || !seats->is_array()) return why = "seats must be a list", std::nullopt;
  // Reads at most one seat more than kSeats: a very long list costs no more work, yet still leaves
  // more seats than a full table has.
  for (std::size_t i = 0; i < seats->size() && i <= rules::kSeats; ++i) {
    ReplaySeat seat;
    if (!readSeat((*seats)[i], i, seat, why)) return std::nullopt;
    r.seats.push_back(std::move(seat));
  }
  const auto steps = root.find("steps");
  if (steps == root.end() || !steps->is_array()) return why = "steps must be a list", std::nullopt;
  for (std::size_t i = 0; i < steps->size(); ++i) {
    Step step;
    if (!readStep((*steps)[i], i, step, why)) return std::nullopt;
    r.steps.push_back(step);
  }
  const auto order = root.find("order");
  if (order == root.end() || !order->is_array()) return why = "order must be a list of seats", std::nullopt;
  for (const auto& seat : *order) {
    // The bound is the largest table, not this match's own number of seats; negative numbers
    // already fail the unsigned test.
    if (!seat.is_number_unsigned() || seat.get<std::uint64_t>() >= rules::kSeats) return why = "order must be a list of seats", std::nullopt;
    r.order.push_back(static_cast<int>(seat.get<std::uint64_t>()));
  }
  // The compact reader ends with the same call, so a record meets the same final check whichever
  // form it came in.
  if (!checkReplay(r, why)) return std::nullopt;
  return r;
}

}  // namespace quorvana::replay
