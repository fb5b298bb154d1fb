#pragma once
// A 64-bit hash of a BoardState that is the same on every build and machine: devices and the
// referee compare it to know that they hold the same match.
//
// How it is computed: FNV-1a 64 (offset basis 0xcbf29ce484222325, prime 0x100000001b3) over a
// fixed-order serialization in which every value is written as a 32-bit two's-complement
// integer, least significant byte first (bools as 0/1, enums as their numbers):
//   variant, homeLocks, seatCount, turn, sixesInRow, extraRoll, awaiting, roll, bonusTurn;
//   for each of the 4 seats: corner, playing, bot, canEnterHome, finishedPawns, then for each
//   of its 4 pawns: position, partner, leads;
//   for each of the kCells cells in index order: the number of pawns on it, then each pawn's
//   seat and index in arrival order;
//   finishedSeats, then the first finishedSeats entries of finishOrder.
// Nothing depends on the width of int, the byte order, padding or the standard library's
// std::hash. Changing the list changes every hash: the referee and the clients must agree.
#include <cstdint>

#include "rules/BoardState.h"

namespace quorvana::rules {

std::uint64_t stateHash(const BoardState& state);

}  // namespace quorvana::rules
