/*
 * Feeds a BoardState field by field into one running hash. Fnv1a settles how a value becomes
 * bytes, and stateHash settles which values go in and in what order.
 */
#include "rules/StateHash.h"

namespace quorvana::rules {
namespace {

class Fnv1a {
 public:
  void add(std::int64_t value) {
    // Keeps the low 32 bits; -1 becomes 0xffffffff and so adds four ff bytes.
    const auto bits = static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
    for (int shift = 0; shift < 32; shift += 8) {
      hash_ ^= (bits >> shift) & 0xffu;
      hash_ *= 0x100000001b3ull;
    }
  }
  std::uint64_t value() const { return hash_; }

 private:
  std::uint64_t hash_ = 0xcbf29ce484222325ull;
};

}  // namespace

std::uint64_t stateHash(const BoardState& state) {
  Fnv1a h;
  h.add(static_cast<int>(state.variant));
  h.add(state.homeLocks);
  h.add(state.seatCount);
  h.add(state.turn);
  h.add(state.sixesInRow);
  h.add(state.extraRoll);
  h.add(static_cast<int>(state.awaiting));
  h.add(state.roll);
  h.add(state.bonusTurn);
  for (const SeatState& seat : state.seats) {
    h.add(seat.corner);
    h.add(seat.playing);
    h.add(seat.bot);
    h.add(seat.canEnterHome);
    h.add(seat.finishedPawns);
    for (const PawnState& pawn : seat.pawns) {
      h.add(pawn.position);
      h.add(pawn.partner);
      h.add(pawn.leads);
    }
  }
  for (const auto& cell : state.cells) {
    // The count marks where each cell's list begins, so a pawn on cell 3 hashes differently from
    // the same pawn on cell 4.
    h.add(static_cast<std::int64_t>(cell.size()));
    for (PawnId id : cell) {
      h.add(id.seat);
      h.add(id.pawn);
    }
  }
  h.add(state.finishedSeats);
  // Entries past the count are left out, so leftovers there cannot change the hash.
  for (int i = 0; i < state.finishedSeats && i < kSeats; ++i) h.add(state.finishOrder[static_cast<std::size_t>(i)]);
  return h.value();
}

}  // namespace quorvana::rules
