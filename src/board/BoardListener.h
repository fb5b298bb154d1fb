#pragma once
// What the board tells an observer of the match as it happens (the simulator reports a match
// from it instead of reading the board every frame). The calls come from inside a frame; an
// observer must not change the board from them.
namespace quorvana {

class BoardListener {
 public:
  virtual ~BoardListener() = default;
  // The dice of `seat` starts rolling and will show `value` (an Arrow bonus roll too).
  virtual void diceRolled(int /*seat*/, int /*value*/) {}
  // A pawn's route position changes: a move starts (each pawn of a joint), or the pawn goes
  // back to its yard (`to` -1: captured, or its owner left).
  virtual void pawnShown(int /*seat*/, int /*pawn*/, int /*from*/, int /*to*/) {}
  // Two pawns of `seat` formed a joint, or their joint ended (fell apart, or went home).
  virtual void jointChanged(int /*seat*/, int /*pawnA*/, int /*pawnB*/, bool /*formed*/) {}
  // Arrow: a landing on an arrow cell drew its bonus; `drawnHere` when this device drew it from
  // its own random source (its local player's landing) rather than the computers' shared list.
  virtual void arrowBonusDrawn(int /*seat*/, int /*value*/, bool /*drawnHere*/) {}
};

}  // namespace quorvana
