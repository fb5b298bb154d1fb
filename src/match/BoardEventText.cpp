/*
 * Turns board events into the short texts sent between devices, and such texts back into events.
 * Writing joins the numbers with ";" in an order that depends on the kind of event. Reading takes
 * the number of fields from the event code, limits the length, parses the fields and then puts
 * them in the order the event's type wants. Both directions must keep the same field order, or a
 * roll or move changes its meaning on the way.
 */
#include "match/BoardEventText.h"

#include <charconv>
#include <vector>

namespace quorvana {
namespace {

constexpr std::size_t kMaxEventText = 64;  // "pawn;seat;value" needs a handful of characters

// The first `wanted` fields of `text`, each a plain decimal integer.
bool readFields(std::string_view text, std::size_t wanted, std::vector<int>& fields, std::string& why) {
  fields.clear();
  std::size_t begin = 0;
  while (fields.size() < wanted) {
    // After the last field `begin` is size + 1, so "5" with two fields wanted ends here; "5;"
    // leaves `begin` equal to the size and fails below as an empty field.
    if (begin > text.size()) {
      why = "too few fields";
      return false;
    }
    std::size_t end = text.find(';', begin);
    if (end == std::string_view::npos) end = text.size();
    int value = 0;
    const char* first = text.data() + begin;
    const char* last = text.data() + end;
    auto [ptr, ec] = std::from_chars(first, last, value);
    // from_chars stops at the first character that is no digit, so `ptr != last` rejects "3x"; a
    // number too large for int comes back in `ec`.
    if (first == last || ec != std::errc() || ptr != last) {
      why = "field " + std::to_string(fields.size() + 1) + " is not a number";
      return false;
    }
    fields.push_back(value);
    begin = end + 1;
  }
  return true;
}

}  // namespace

std::string boardEventText(const BoardEvent& event) {
  if (const auto* roll = std::get_if<DiceRolled>(&event)) return std::to_string(roll->value) + ";" + std::to_string(roll->seat);
  if (const auto* move = std::get_if<PawnMoved>(&event))
    return std::to_string(move->pawn) + ";" + std::to_string(move->seat) + ";" + std::to_string(move->value);
  // A new kind of event needs its own branch above, because std::get throws for any other
  // alternative.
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
  std::vector<int> f;
  if (!readFields(text, wanted, f, why)) return std::nullopt;
  switch (code) {
    // The text has the value first, the type the seat: "6;2" is a 6 rolled by seat 2.
    case static_cast<int>(EnumGame::DiceRoll): return DiceRolled{f[1], f[0]};
    case static_cast<int>(EnumGame::PawnMove): return PawnMoved{f[1], f[0], f[2]};
    default: return PawnRemoved{f[0], f[1]};
  }
}

}  // namespace quorvana
