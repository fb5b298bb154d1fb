/*
 * Derives from a match's steps and finishing order what other forms of the record need: the
 * numbered dice draws, and each seat's place and prize. It also ties the rule variants to the
 * names that JSON records and live watching messages carry.
 */
#include "replay/MatchReplay.h"

#include "fairdice/DiceStream.h"

namespace quorvana::replay {

fairdice::MatchRecord diceRecord(const MatchReplay& replay) {
  fairdice::MatchRecord record;
  record.room = replay.room;
  record.matchId = replay.matchId;
  record.commitment = replay.commitment;
  record.seed = replay.seed;
  record.clientSeeds = replay.clientSeeds;
  std::uint64_t n = 0;
  for (const Step& step : replay.steps) {
    // Moves and passes are skipped before n is raised, so the draw numbers have no gaps: roll,
    // move, bonus gives draws 1 and 2.
    if (step.kind != StepKind::Roll && step.kind != StepKind::Bonus) continue;
    record.draws.push_back(fairdice::RecordedDraw{++n, step.kind == StepKind::Roll ? fairdice::kRollFaces : fairdice::kBonusFaces,
                                                  step.value, step.seat});
  }
  return record;
}

void settlePlaces(MatchReplay& replay, std::int64_t firstPrize, std::int64_t secondPrize) {
  for (auto& seat : replay.seats) {
    seat.place = 0;
    seat.prize = 0;
  }
  for (std::size_t rank = 0; rank < replay.order.size(); ++rank) {
    const int s = replay.order[rank];
    if (s < 0 || s >= static_cast<int>(replay.seats.size())) continue;
    ReplaySeat& seat = replay.seats[static_cast<std::size_t>(s)];
    seat.place = static_cast<int>(rank) + 1;
    // The prize goes by rank alone: with a computer first and a person second, the person gets
    // secondPrize and nobody gets firstPrize.
    if (!seat.computer) seat.prize = rank == 0 ? firstPrize : rank == 1 ? secondPrize : 0;
  }
}

const char* variantName(rules::Variant variant) {
  switch (variant) {
    case rules::Variant::Classic: return "Classic";
    case rules::Variant::Master: return "Master";
    case rules::Variant::Quick: return "Quick";
    case rules::Variant::Arrow: return "Arrow";
  }
  return "Classic";
}

bool variantFromName(std::string_view name, rules::Variant& variant) {
  // A new variant must join this list as well as variantName, or its name is not recognised.
  for (rules::Variant v : {rules::Variant::Classic, rules::Variant::Master, rules::Variant::Quick, rules::Variant::Arrow}) {
    if (name == variantName(v)) {
      variant = v;
      return true;
    }
  }
  return false;
}

}  // namespace quorvana::replay
