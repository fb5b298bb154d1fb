#pragma once
// qs_load --game (--referee): the clients of a room play a refereed match as devices do, so every event
// the server gets is one the referee checks and accepts: the player on turn asks to roll
// (RollRequest), the server's DiceRoll comes back to every member, the roller moves a pawn that
// may move (PawnMove) and ends his turn with his state hash (NextPlayerTurn). Each room keeps one
// copy of the position in the rules core (a whole room lives on one client loop) and starts a
// new match when one is decided. Match mode: each member's tick makes the room's next step (a
// room sends as many events a second as without the referee); flat mode: the next step follows
// at once, waiting only for the server's rolls.
//
// Latency: a relayed event (PawnMove; without the referee also the roller's DiceRoll) from its
// send to each other member (its send time rides as a last field, which the referee passes
// on); with the referee, apart, a roll from its request to the roller (a round trip).
#include <cstdint>
#include <string_view>

#include "LoadTraffic.h"

namespace quorvana::bench::refereed {

// Creates the room's game; once per room before the loops start. `first` is the seat that
// begins (the room's fp), which is the creator's, so its start reaches the server first.
// `refereed` false: the same turns as devices played them before the referee (the roller draws
// and sends DiceRoll itself), for the side-by-side figure.
void prepareRoom(LoadRoom& room, int first, bool refereed);
// The creator starts the match; every member sends its client seed.
void start(LoadClient& client, LoopState& state, const LoadSettings& settings);
// A member's tick: the room takes its next step (match mode).
void tick(LoadClient& client, LoopState& state);
// An event line the server sent `receiver`.
void onEvent(LoadClient& receiver, std::string_view line, std::int64_t now, LoopState& state, bool measuring,
             const LoadSettings& settings);

}  // namespace quorvana::bench::refereed
