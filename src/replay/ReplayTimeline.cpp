/*
 * Plays a match record through the rules machine and keeps a small picture of the board after
 * every step. build has checkReplay vet the record, sets up the seats and corners, then feeds the
 * machine the steps in order, taking one frame from its state each time. A refused step gives up
 * the whole timeline. frameAt later finds a frame by time with a binary search, which leans on
 * step times that do not go back.
 */
#include "replay/ReplayTimeline.h"

#include <algorithm>

#include "replay/StepRules.h"
#include "rules/MatchMachine.h"

namespace quorvana::replay {
namespace {

ReplayFrame frameOf(const rules::BoardState& state, const ReplayFrame& before, std::uint32_t atMs) {
  ReplayFrame frame;
  for (int s = 0; s < state.seatCount; ++s) {
    const auto& seat = state.seats[static_cast<std::size_t>(s)];
    frame.playing[static_cast<std::size_t>(s)] = seat.playing;
    for (int p = 0; p < rules::kPawns; ++p) {
      frame.positions[static_cast<std::size_t>(s)][static_cast<std::size_t>(p)] =
          static_cast<std::int8_t>(seat.pawns[static_cast<std::size_t>(p)].position);
      frame.joined[static_cast<std::size_t>(s)][static_cast<std::size_t>(p)] = seat.pawns[static_cast<std::size_t>(p)].partner >= 0;
    }
  }
  frame.turn = static_cast<std::int8_t>(state.turn);
  // The dice stay as the frame before had them; build overwrites them after a roll, so a move or
  // pass still shows the last roll and whose it was.
  frame.diceSeat = before.diceSeat;
  frame.dice = before.dice;
  frame.atMs = atMs;
  return frame;
}

}  // namespace

std::optional<ReplayTimeline> ReplayTimeline::build(const MatchReplay& replay, std::string& why) {
  // Must come first: the corners are used as indexes below, with no check of their own.
  if (!checkReplay(replay, why)) return std::nullopt;
  rules::MatchSetup setup;
  setup.variant = replay.variant;
  setup.seats = static_cast<int>(replay.seats.size());
  setup.first = replay.first;
  std::array<bool, rules::kSeats> used{};
  for (std::size_t s = 0; s < replay.seats.size(); ++s) {
    setup.computer[s] = replay.seats[s].computer;
    setup.corners[s] = replay.seats[s].corner;
    used[static_cast<std::size_t>(replay.seats[s].corner)] = true;
  }
  // The seats the match does not have hold the corners left, in order, as the game's do.
  std::size_t next = 0;
  for (std::size_t s = replay.seats.size(); s < rules::kSeats; ++s) {
    while (used[next]) ++next;
    // With seats on corners 0 and 2, the third seat gets corner 1 and the fourth corner 3.
    // checkReplay lets no corner be used twice, so one is left for each.
    setup.corners[s] = static_cast<int>(next++);
  }
  rules::MatchMachine machine(setup);
  ReplayTimeline timeline;
  for (int s = 0; s < rules::kSeats; ++s) timeline.corners_[static_cast<std::size_t>(s)] = machine.state().seats[static_cast<std::size_t>(s)].corner;
  timeline.frames_.reserve(replay.steps.size() + 1);
  timeline.frames_.push_back(frameOf(machine.state(), ReplayFrame{}, 0));
  for (std::size_t i = 0; i < replay.steps.size(); ++i) {
    const Step& step = replay.steps[i];
    rules::Refusal refusal = rules::Refusal::None;
    switch (step.kind) {
      case StepKind::Roll:
      case StepKind::Bonus: refusal = machine.roll(step.seat, step.value).refusal; break;
      case StepKind::Move: refusal = machine.move(step.seat, step.value).refusal; break;
      case StepKind::Pass: refusal = machine.pass(step.seat, static_cast<rules::PassReason>(step.value)).refusal; break;
    }
    if (refusal != rules::Refusal::None) {
      why = "step " + std::to_string(i + 1) + " cannot be played: " + std::string(rules::refusalText(refusal));
      return std::nullopt;
    }
    ReplayFrame frame = frameOf(machine.state(), timeline.frames_.back(), step.atMs);
    if (step.kind == StepKind::Roll || step.kind == StepKind::Bonus) {
      frame.diceSeat = static_cast<std::int8_t>(step.seat);
      frame.dice = static_cast<std::int8_t>(step.value);
    }
    timeline.frames_.push_back(frame);
  }
  timeline.final_ = machine.state();
  return timeline;
}

std::size_t ReplayTimeline::frameAt(std::uint32_t ms) const {
  // Finds the first frame later than ms and goes back one. With frames at 0, 500, 500 and 900 ms,
  // 500 gives frame 2, the later of the two that share the time.
  const auto after = std::upper_bound(frames_.begin(), frames_.end(), ms,
                                      [](std::uint32_t t, const ReplayFrame& frame) { return t < frame.atMs; });
  return after == frames_.begin() ? 0 : static_cast<std::size_t>(after - frames_.begin()) - 1;
}

}  // namespace quorvana::replay
