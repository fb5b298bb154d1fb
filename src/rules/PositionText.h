#pragma once
// The referee's position of a match as text (sent to a device that drifted, which adopts it)
// and the 64-bit hash every device sends with its turn end. Both read only what every device
// agrees on whatever corner it shows a seat at: per seat whether it still plays, its home
// lock, its finished pawns and each pawn's route entry, joint partner and lead.
//
// Hash: FNV-1a 64 over one byte per field, in the order of the text: per seat playing,
// canEnterHome, finished, then per pawn position + 1 (0 the yard ... 57 home), partner + 1
// (0: none) and leads. The same on every build and machine; anybody can recompute it from a
// logged state text.
// Text: "1;" then per seat of the match, joined by ";": playing,canEnterHome,finished,
// then for each pawn position,partner,leads, all as decimal integers.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "rules/BoardState.h"

namespace quorvana::rules {

std::string stateText(const BoardState& state);
std::uint64_t positionHash(const BoardState& state);
// 16 lower-case hex digits.
std::string hashText(std::uint64_t hash);
std::optional<std::uint64_t> readHash(std::string_view text);

// Applies a state text onto `state` (its seats, corners and variant stay); false, with
// `state` unchanged, when the text is malformed or names another number of seats.
bool adoptStateText(std::string_view text, BoardState& state);

}  // namespace quorvana::rules
