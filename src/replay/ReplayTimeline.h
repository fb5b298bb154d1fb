#pragma once
// A match record played on the rules core: the position before the first step and after each
// step, small enough to keep them all, so a viewer steps back as easily as forth and a scrub
// is a look-up. A step the rules refuse makes the record unplayable, named in `why`.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "replay/MatchReplay.h"
#include "rules/BoardState.h"

namespace quorvana::replay {

// What a viewer draws after a step.
struct ReplayFrame {
  std::array<std::array<std::int8_t, rules::kPawns>, rules::kSeats> positions{};  // route entries, -1 the yard
  std::array<std::array<bool, rules::kPawns>, rules::kSeats> joined{};            // in a joint
  std::array<bool, rules::kSeats> playing{};
  std::int8_t turn = 0;      // the seat on turn after the step
  std::int8_t diceSeat = -1;  // the seat whose dice show `dice` (-1: none rolled yet)
  std::int8_t dice = 0;
  std::uint32_t atMs = 0;
};

class ReplayTimeline {
 public:
  static std::optional<ReplayTimeline> build(const MatchReplay& replay, std::string& why);

  // Frame 0 is the start; frame i follows step i.
  std::size_t frames() const { return frames_.size(); }
  const ReplayFrame& frame(std::size_t i) const { return frames_[i]; }
  // The last frame at or before `ms` since the start.
  std::size_t frameAt(std::uint32_t ms) const;
  const rules::BoardState& finalState() const { return final_; }
  std::array<int, rules::kSeats> corners() const { return corners_; }

 private:
  std::vector<ReplayFrame> frames_;
  rules::BoardState final_;
  std::array<int, rules::kSeats> corners_{};
};

}  // namespace quorvana::replay
