/*
 * Checks that a match record is well formed before it is played. checkReplay looks at the set-up
 * first, then at each step's seat, value and time, and stops at the first fault with its text in
 * why. Whether a step is a legal move is not asked here; ReplayTimeline::build leaves that to the
 * rules machine.
 */
#include "replay/StepRules.h"

#include "rules/MatchMachine.h"

namespace quorvana::replay {
namespace {

bool valueFits(const Step& step) {
  switch (step.kind) {
    case StepKind::Roll: return step.value >= 1 && step.value <= 6;
    case StepKind::Bonus: return step.value >= 1 && step.value <= 5;
    // A move's value is the pawn's number from 0, so kPawns itself is out.
    case StepKind::Move: return step.value < rules::kPawns;
    // Left is taken as the highest pass reason; one numbered after it would be refused until this
    // line changes.
    case StepKind::Pass: return step.value <= static_cast<std::uint8_t>(rules::PassReason::Left);
  }
  return false;
}

const char* kindName(StepKind kind) {
  switch (kind) {
    case StepKind::Roll: return "roll";
    case StepKind::Bonus: return "bonus";
    case StepKind::Move: return "move";
    case StepKind::Pass: return "pass";
  }
  return "step";
}

}  // namespace

bool checkReplay(const MatchReplay& replay, std::string& why) {
  const int seats = static_cast<int>(replay.seats.size());
  // Each refusal sets why and returns false through the comma operator; why is untouched when the
  // record passes.
  if (seats < 2 || seats > rules::kSeats) return why = "a match has 2 to 4 seats", false;
  if (replay.first < 0 || replay.first >= seats) return why = "the first seat is not a seat of the match", false;
  for (std::size_t a = 0; a < replay.seats.size(); ++a) {
    if (replay.seats[a].corner < 0 || replay.seats[a].corner >= rules::kSeats) return why = "a seat's corner is not a board corner", false;
    for (std::size_t b = 0; b < a; ++b)
      if (replay.seats[a].corner == replay.seats[b].corner) return why = "two seats play from one corner", false;
  }
  if (!replay.clientSeeds.empty() && static_cast<int>(replay.clientSeeds.size()) != seats)
    return why = "there must be one client seed per seat", false;
  // The order may be empty or partial; only the range of its seat numbers is checked.
  for (int seat : replay.order)
    if (seat < 0 || seat >= seats) return why = "the finishing order names a seat the match does not have", false;
  std::uint32_t before = 0;
  for (std::size_t i = 0; i < replay.steps.size(); ++i) {
    const Step& step = replay.steps[i];
    const std::string where = "step " + std::to_string(i + 1) + " (" + kindName(step.kind) + ")";
    if (step.seat >= seats) return why = where + " names seat " + std::to_string(step.seat) + " of a " + std::to_string(seats) + "-seat match", false;
    if (!valueFits(step)) return why = where + " has the value " + std::to_string(step.value) + ", out of range", false;
    // Equal times pass. Going back is refused, as ReplayTimeline::frameAt searches the frames by
    // time.
    if (step.atMs < before) return why = where + " is timed before the step ahead of it", false;
    before = step.atMs;
  }
  return true;
}

}  // namespace quorvana::replay
