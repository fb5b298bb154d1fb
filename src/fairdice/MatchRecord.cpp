/*
 * Checks a finished match's dice against its revealed seed, and moves match records to and from
 * JSON. verify recomputes the commitment first, then replays the draws in order and stops at the
 * first mismatch. readRecord checks only JSON types and number ranges; whether the seeds, ids and
 * draws fit together is left to verify.
 */
#include "fairdice/MatchRecord.h"

#include <algorithm>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "fairdice/DiceStream.h"
#include "fairdice/HexBytes.h"

namespace quorvana::fairdice {
namespace {

using nlohmann::json;

Verdict failed(Verdict::Kind kind, std::uint64_t roll, std::string detail) { return Verdict{kind, roll, std::move(detail)}; }

bool readText(const json& root, const char* key, std::string& out, std::string& why) {
  auto it = root.find(key);
  if (it == root.end() || !it->is_string()) {
    why = std::string(key) + " must be a text";
    return false;
  }
  out = it->get<std::string>();
  return true;
}

bool readDraw(const json& item, std::size_t index, RecordedDraw& draw, std::string& why) {
  const std::string where = "draws[" + std::to_string(index) + "]";
  if (!item.is_object()) {
    why = where + " must be an object";
    return false;
  }
  // Checks the range before `out` is set, so the later casts to int lose nothing. A number written
  // with a fraction, even 3.0, is not an integer to the JSON library and is refused.
  auto number = [&](const char* key, std::int64_t low, std::int64_t high, std::int64_t& out) {
    auto it = item.find(key);
    if (it == item.end() || !it->is_number_integer() || it->get<std::int64_t>() < low || it->get<std::int64_t>() > high) {
      why = where + "." + key + " must be a whole number from " + std::to_string(low) + " to " + std::to_string(high);
      return false;
    }
    out = it->get<std::int64_t>();
    return true;
  };
  std::int64_t n = 0, faces = 0, value = 0, seat = -1;
  if (!number("n", 1, INT64_MAX, n) || !number("faces", 2, 255, faces) || !number("value", 1, 255, value)) return false;
  // The seat may be left out and then stays -1; if the key is there, its value must be valid.
  if (item.contains("seat") && !number("seat", -1, 15, seat)) return false;
  draw = RecordedDraw{static_cast<std::uint64_t>(n), static_cast<int>(faces), static_cast<int>(value), static_cast<int>(seat)};
  return true;
}

}  // namespace

Verdict verify(const MatchRecord& record) {
  const auto seedBytes = fromHex(record.seed);
  // Failures that belong to no single draw carry roll 0, which no draw can have since they count
  // from 1.
  if (!seedBytes || seedBytes->size() != kSeedBytes) return failed(Verdict::Kind::BadSeed, 0, "the seed is not 64 hex digits");
  if (!validMatchId(record.matchId)) return failed(Verdict::Kind::BadSeed, 0, "the match id is malformed");
  Seed seed;
  std::copy(seedBytes->begin(), seedBytes->end(), seed.begin());
  const Digest committed = commitment(seed, record.room, record.matchId);
  // The comparison is by text and toHex writes lower case, so a commitment in upper-case hex does
  // not match, while the seed may use either case.
  if (toHex(committed.data(), committed.size()) != record.commitment) {
    return failed(Verdict::Kind::BadCommitment, 0, "SHA-256 of the seed is not the commitment published before the first roll");
  }
  // Must come before the stream is built: DiceStream expects valid client seeds, and a "," or ":"
  // inside one would make the hashed message ambiguous.
  for (const auto& clientSeed : record.clientSeeds) {
    if (!validClientSeed(clientSeed)) return failed(Verdict::Kind::BadSeed, 0, "a client seed is malformed");
  }
  const DiceStream stream(seed, record.matchId, record.clientSeeds);
  // Draws must be numbered 1, 2, 3 and so on in list order. Draws 1, 2, 4 fail with roll 3, and a
  // repeated 1, 1 fails with roll 2, the number that was expected there.
  std::uint64_t expected = 1;
  for (const auto& draw : record.draws) {
    if (draw.n != expected) {
      return failed(Verdict::Kind::BadRoll, expected,
                    "draw " + std::to_string(expected) + " is missing (the next one seen is " + std::to_string(draw.n) + ")");
    }
    // `at` throws invalid_argument for faces outside 2 to 255. readDraw keeps to that range; a
    // record built in code must do so too.
    const int value = stream.at(draw.n, draw.faces);
    if (value != draw.value) {
      return failed(Verdict::Kind::BadRoll, draw.n,
                    "draw " + std::to_string(draw.n) + " showed " + std::to_string(draw.value) + ", the seed gives " +
                        std::to_string(value));
    }
    ++expected;
  }
  return Verdict{};
}

// Only a bad roll is named by number; a malformed seed or id and a wrong commitment share one
// text.
std::string verdictText(const Verdict& verdict) {
  switch (verdict.kind) {
    case Verdict::Kind::Verified: return "Dice verified";
    case Verdict::Kind::BadRoll: return "Dice could not be verified: roll " + std::to_string(verdict.roll);
    case Verdict::Kind::BadSeed:
    case Verdict::Kind::BadCommitment: return "Dice could not be verified: commitment";
  }
  return "Dice could not be verified: commitment";
}

std::optional<MatchRecord> readRecord(std::string_view text, std::string& why) {
  // With exceptions off, malformed JSON comes back as a discarded value, so it is reported through
  // `why` like other bad input.
  const json root = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (root.is_discarded() || !root.is_object()) {
    why = "a match record is one JSON object";
    return std::nullopt;
  }
  MatchRecord record;
  if (!readText(root, "room", record.room, why) || !readText(root, "matchId", record.matchId, why) ||
      !readText(root, "commitment", record.commitment, why) || !readText(root, "seed", record.seed, why)) {
    return std::nullopt;
  }
  auto seeds = root.find("clientSeeds");
  if (seeds == root.end() || !seeds->is_array()) {
    why = "clientSeeds must be a list of texts";
    return std::nullopt;
  }
  for (const auto& seed : *seeds) {
    if (!seed.is_string()) {
      why = "clientSeeds must be a list of texts";
      return std::nullopt;
    }
    record.clientSeeds.push_back(seed.get<std::string>());
  }
  auto draws = root.find("draws");
  if (draws == root.end() || !draws->is_array()) {
    why = "draws must be a list";
    return std::nullopt;
  }
  // The index counts from 0 and appears in the message, as in "draws[0].value"; the first bad draw
  // drops the whole record.
  for (std::size_t i = 0; i < draws->size(); ++i) {
    RecordedDraw draw;
    if (!readDraw((*draws)[i], i, draw, why)) return std::nullopt;
    record.draws.push_back(draw);
  }
  return record;
}

// The keys are those readRecord looks up, so a change to one must be made in both. The seat is
// written even when it is -1, which readDraw accepts. dump gives one compact line and throws if a
// text is not valid UTF-8.
std::string writeRecord(const MatchRecord& record) {
  json draws = json::array();
  for (const auto& draw : record.draws) {
    draws.push_back({{"n", draw.n}, {"faces", draw.faces}, {"value", draw.value}, {"seat", draw.seat}});
  }
  return json{{"room", record.room},
              {"matchId", record.matchId},
              {"commitment", record.commitment},
              {"seed", record.seed},
              {"clientSeeds", record.clientSeeds},
              {"draws", std::move(draws)}}
      .dump();
}

}  // namespace quorvana::fairdice
