/*
 * Turns the parts of a BoardState that devices share into text and into a hash, and reads both
 * back from text. stateText and positionHash walk the same fields in the same order, so a change
 * to one needs the same change in the other and in adoptStateText. Reading is strict: a wrong
 * field count, stray character or number out of range rejects the whole text.
 */
#include "rules/PositionText.h"

#include <charconv>
#include <vector>

namespace quorvana::rules {
namespace {

// Keeps empty pieces, so "a,,b" gives three parts and an empty text gives one; the callers' field
// counts rely on this. The parts point into `text`, which must outlive them.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

bool number(std::string_view text, int low, int high, int& out) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  // The parse must reach the end of the text: "12x" stops at the x and fails, as does an empty
  // field. `out` may have been written even when the answer is false.
  return error == std::errc{} && end == text.data() + text.size() && out >= low && out <= high;
}

}  // namespace

std::string stateText(const BoardState& state) {
  std::string text = "1";
  for (int s = 0; s < state.seatCount; ++s) {
    const SeatState& seat = state.seats[static_cast<std::size_t>(s)];
    text += ';';
    text += std::to_string(seat.playing ? 1 : 0) + ',' + std::to_string(seat.canEnterHome ? 1 : 0) + ',' +
            std::to_string(seat.finishedPawns);
    for (const PawnState& pawn : seat.pawns) {
      // A pawn in the yard without a partner is written as -1,-1,0.
      text += ',' + std::to_string(pawn.position) + ',' + std::to_string(pawn.partner) + ',' + std::to_string(pawn.leads ? 1 : 0);
    }
  }
  return text;
}

std::uint64_t positionHash(const BoardState& state) {
  std::uint64_t hash = 14695981039346656037ull;
  const auto byte = [&hash](int value) { hash = (hash ^ static_cast<std::uint8_t>(value)) * 1099511628211ull; };
  for (int s = 0; s < state.seatCount; ++s) {
    const SeatState& seat = state.seats[static_cast<std::size_t>(s)];
    byte(seat.playing ? 1 : 0);
    byte(seat.canEnterHome ? 1 : 0);
    byte(seat.finishedPawns);
    for (const PawnState& pawn : seat.pawns) {
      // The added 1 turns the yard's -1 into 0; cast to a byte as it is, it would become 255.
      byte(pawn.position + 1);
      byte(pawn.partner + 1);
      byte(pawn.leads ? 1 : 0);
    }
  }
  return hash;
}

std::string hashText(std::uint64_t hash) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(16, '0');
  // Fills from the last digit backwards, so small values keep their leading zeros: 0x2f gives
  // fourteen zeros and then 2f. readHash needs that full length.
  for (int i = 15; i >= 0; --i, hash >>= 4) text[static_cast<std::size_t>(i)] = kDigits[hash & 15];
  return text;
}

std::optional<std::uint64_t> readHash(std::string_view text) {
  // Sixteen hex digits are exactly 64 bits, so the parse below cannot overflow. Upper-case digits
  // are read as well.
  if (text.size() != 16) return std::nullopt;
  std::uint64_t hash = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), hash, 16);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return hash;
}

bool adoptStateText(std::string_view text, BoardState& state) {
  const auto seats = split(text, ';');
  if (seats.empty() || seats[0] != "1" || static_cast<int>(seats.size()) != state.seatCount + 1) return false;
  // All changes go into a copy, so a bad field in a later seat leaves `state` untouched. The copy
  // also carries over what the text does not hold, such as the turn and the roll.
  BoardState next = state;
  for (int s = 0; s < state.seatCount; ++s) {
    const auto fields = split(seats[static_cast<std::size_t>(s) + 1], ',');
    if (fields.size() != 3 + 3 * kPawns) return false;
    int playing = 0, open = 0, finished = 0;
    if (!number(fields[0], 0, 1, playing) || !number(fields[1], 0, 1, open) || !number(fields[2], 0, kPawns, finished))
      return false;
    SeatState& seat = next.seats[static_cast<std::size_t>(s)];
    seat.playing = playing == 1;
    seat.canEnterHome = open == 1;
    seat.finishedPawns = finished;
    for (int k = 0; k < kPawns; ++k) {
      int position = 0, partner = 0, leads = 0;
      // Three seat fields come first, then three for each pawn: pawn 2 starts at field 9.
      const auto at = static_cast<std::size_t>(3 + 3 * k);
      if (!number(fields[at], kYard, kHome, position) || !number(fields[at + 1], -1, kPawns - 1, partner) ||
          !number(fields[at + 2], 0, 1, leads) || partner == k)
        return false;
      seat.pawns[static_cast<std::size_t>(k)] = PawnState{position, partner, leads == 1};
    }
  }
  // The cells follow the pawns: in seat and pawn order, a joint's leader last (it arrived last).
  for (auto& cell : next.cells) cell.clear();
  for (int s = 0; s < next.seatCount; ++s)
    for (int pass = 0; pass < 2; ++pass)
      for (int k = 0; k < kPawns; ++k) {
        const PawnState& pawn = next.pawn({s, k});
        // The first pass places pawns that do not lead, the second those that do. With pawns 1 and
        // 3 joined and 1 leading, the cell lists 3 and then 1.
        if ((pawn.leads ? 1 : 0) != pass) continue;
        // A pawn whose position gives a negative cell is listed nowhere.
        if (const int cell = next.cellAt(s, pawn.position); cell >= 0) next.cells[static_cast<std::size_t>(cell)].push_back({s, k});
      }
  state = std::move(next);
  return true;
}

}  // namespace quorvana::rules
