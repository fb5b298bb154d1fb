/*
 * Turns board events into semicolon-joined text and back. The writer takes the field order from
 * the event's type; the reader lets the code decide how many integers are needed, then puts them
 * into the matching struct. Both directions hold the same order by hand, so a change to one needs
 * the same change in the other.
 */
#include "match/BoardEventText.h"

#include "match/MatchEventText.h"

namespace quorvana {
namespace {

constexpr std::size_t kMaxEventText = 64;  // "pawn;seat;value" needs a handful of characters

}  // namespace

std::string boardEventText(const BoardEvent& event) {
  if (const auto* roll = std::get_if<DiceRolled>(&event)) return std::to_string(roll->value) + ";" + std::to_string(roll->seat);
  if (const auto* move = std::get_if<PawnMoved>(&event))
    return std::to_string(move->pawn) + ";" + std::to_string(move->seat) + ";" + std::to_string(move->value);
  // The last case is assumed: std::get throws if the event holds a type not tested above.
  const auto& remove = std::get<PawnRemoved>(event);
  return std::to_string(remove.seat) + ";" + std::to_string(remove.pawn);
}

std::optional<BoardEvent> readBoardEvent(int code, std::string_view text, std::string& why) {
  why.clear();
  std::size_t wanted = 0;
  switch (code) {
    case static_cast<int>(EnumGame::DiceRoll): wanted = 2; break;
    case static_cast<int>(EnumGame::PawnMove): wanted = 3; break;
    case static_cast<int>(EnumGame::PawnRemove): wanted = 2; break;
    default: return std::nullopt;
  }
  if (text.size() > kMaxEventText) {
    why = "text too long";
    return std::nullopt;
  }
  const auto fields = readEventInts(text, wanted, why);
  if (!fields) return std::nullopt;
  const std::vector<int>& f = *fields;
  // Text order and struct order differ: a roll "4;2" is value 4 for seat 2, so f[1] comes first.
  switch (code) {
    case static_cast<int>(EnumGame::DiceRoll): return DiceRolled{f[1], f[0]};
    case static_cast<int>(EnumGame::PawnMove): return PawnMoved{f[1], f[0], f[2]};
    default: return PawnRemoved{f[0], f[1]};
  }
}

}  // namespace quorvana
