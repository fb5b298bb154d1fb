#pragma once
// What every record must hold whatever form it came in (ReplayCodec.h), and a step's one byte:
// kind in bits 6-7, seat in bits 4-5, value in bits 0-3.
#include <string>

#include "replay/MatchReplay.h"

namespace quorvana::replay {

inline std::uint8_t packStep(const Step& step) {
  return static_cast<std::uint8_t>(static_cast<unsigned>(step.kind) << 6 | (step.seat & 3u) << 4 | (step.value & 15u));
}
inline Step unpackStep(std::uint8_t packed, std::uint32_t atMs) {
  return Step{static_cast<StepKind>(packed >> 6), static_cast<std::uint8_t>(packed >> 4 & 3),
              static_cast<std::uint8_t>(packed & 15), atMs};
}

// The set-up and every step in range (a seat of the match, a value its kind can have, times
// that never go back); false and the first fault in `why`. Whether the steps are legal moves
// is the rules' to say (ReplayPlayback.h).
bool checkReplay(const MatchReplay& replay, std::string& why);

}  // namespace quorvana::replay
