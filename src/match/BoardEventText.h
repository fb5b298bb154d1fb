#pragma once
// The wire form of board events: DiceRoll (50) "value;seat", PawnMove (51) "pawn;seat;value",
// PawnRemove (52) "seat;pawn". Texts come from other devices, so reading is strict: at most 64
// characters, every needed field a plain decimal integer. Ranges (seat, pawn, value) are the
// reader's caller's to check, against the match it knows.
#include <optional>
#include <string>
#include <string_view>

#include "board/BoardEvents.h"

namespace quorvana {

std::string boardEventText(const BoardEvent& event);

// The event of `code` written in `text`, or nothing with the reason in `why`. Codes other
// than 50-52 give nothing and leave `why` empty.
std::optional<BoardEvent> readBoardEvent(int code, std::string_view text, std::string& why);

}  // namespace quorvana
