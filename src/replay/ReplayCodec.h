#pragma once
// The two forms of a match record. The compact one is what the server stores: a few header
// bytes, the seeds as raw bytes, one byte a step plus its time since the step before in
// tenths of a second, deflated when that is smaller. The JSON one is the file a player
// keeps and `quorvana replay FILE` opens; it holds the draws as well, so `quorvana verify`
// reads the same file. Both readers check everything and name the first fault in `why`.
#include <optional>
#include <string>
#include <string_view>

#include "replay/MatchReplay.h"

namespace quorvana::replay {

// Step times are kept to the tenth of a second (the referee records them so): a step a person
// took is then mostly one byte of time.
inline constexpr std::uint32_t kStepTimeUnitMs = 100;

std::string encodeCompact(const MatchReplay& replay);
std::optional<MatchReplay> decodeCompact(std::string_view bytes, std::string& why);

std::string writeReplayJson(const MatchReplay& replay);
std::optional<MatchReplay> readReplayJson(std::string_view text, std::string& why);

}  // namespace quorvana::replay
