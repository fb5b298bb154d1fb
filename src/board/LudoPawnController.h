#pragma once
// A pawn as the board shows it: the move cell by cell with a short slide per cell, and on
// arrival what the rules core (BoardRules.h) says the move did, played out: captured pawns
// slide home, joints form and fall apart, home sounds, the further roll or the hand-over to
// the end of the turn, the arrow bonus. The board's BoardState holds the position; the pawn's
// own fields (currentPosition, isOnBoard, its joint) show it, ahead of the held position while
// a move slides.
//
// Positions are indices into `path` (L entries): -1 the yard, 0 the start cell, L - 7 the last
// cell before the home stretch, L - 6 ... L - 2 the home column, L - 1 home.
#include <cstdint>
#include <vector>

#include "platform/core/AudioSource.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/core/Routine.h"
#include "platform/core/Tween.h"
#include "rules/BoardRules.h"

namespace quorvana {

class GameManager;

class LudoGameController;
class LudoPathObjectController;
class PlayerObject;

class LudoPawnController : public Cloneable<LudoPawnController> {
 public:
  // The first pawn created on this device.
  static Ref<LudoPawnController>& instance();

  Ref<AudioSource> killedPawnSound;
  Ref<AudioSource> inHomeSound;
  ObjectHandle pawnTop;           // single picture
  ObjectHandle pawnTopMultiple;   // double picture, shown on both pawns of a joint
  ObjectHandle pawnInJoint;       // the partner while in a joint
  bool mainInJoint = false;       // this pawn leads its joint (it arrived last)
  ObjectHandle highlight;         // tap ring
  bool isOnBoard = false;
  Ref<LudoGameController> ludoController;
  std::vector<Ref<LudoPathObjectController>> path;
  int currentPosition = -1;
  float singlePathSpeed = 0.13f;
  float MoveToStartPositionSpeed = 0.25f;
  ObjectHandle rect;              // own placement
  Vec3 initScale{1.0f, 1.0f, 1.0f};
  int index = 0;                  // within the seat's pawns
  bool myTurn = false;            // the last move was the local human's own
  int playerIndex = 0;            // owner's seat
  std::vector<Ref<AudioSource>> sound;  // step sounds, used in turn
  Vec2 initPosition;              // yard slot
  bool canMakeJoint = false;
  int currentStepSound = 0;
  bool playerBot = false;         // set on the first pawn by the turn cycle; picks a log text

  void Awake() override;
  void Start() override;

  // May this pawn move by `steps` (the full dice value; a joint moves by half)? The rules
  // core decides on the board's position, with its checks in the log. Highlights it when it may.
  bool CheckIfCanMove(int steps);
  // The same rules without highlighting or logging.
  bool canMoveBy(int steps) const;
  // Shows the tap ring and makes the pawn tappable; never for a computer seat.
  void Highlight(bool active);

  // The local human moves this pawn by the board controller's dice value: sends PawnMove.
  void MakeMove();
  // A computer's move, or a move replayed from another device: nothing is sent.
  void MakeMovePC();

  void MoveBySteps(int steps);
  void GoToStartPosition();
  // Back to the yard (captured, or the owner left). Also takes the pawn off its cell and stops
  // any slide still running; `callEnd` is not used.
  void GoToInitPosition(bool callEnd);
  // One slide: waits `delay` cell times, then slides from `from` to `to` in `time` seconds;
  // the last slide of a move ends in MoveFinished().
  Routine MoveDelayed(int delay, Vec2 from, Vec2 to, float time, bool last, bool playSound);
  // The arrival of a move.
  void MoveFinished();
  // Ends a running move at once, as if its slides had played out: the pawn stands at the end
  // of its last slide and its arrival runs now. Nothing when no move runs. The match uses it
  // before applying a player's next event, so a late replay never counts for a later turn.
  void finishMoveNow();
  // Waits `seconds` (the core's turnEndsIn: one, three after an arrow landing), then ends the
  // turn, unless the turn has ended or a later move of the same turn took it over.
  Routine CheckTurnDelay(double seconds);

  // The computer's score for moving this pawn by `steps` (the full value), by the rules core.
  int GetMoveScore(int steps) const;

  // A resync: the pawn stands at route entry `position` at once (no slide, no arrival), off
  // every cell; `jointPartner` (or nullptr) and `leads` are its joint. The caller lists it on
  // its cell in the position's arrival order.
  void standAt(int position, LudoPawnController* jointPartner, bool leads);

  // Lays out the `otherCount` pawns listed on the cell at route entry `currentPosition`.
  void RepositionPawns(int otherCount, int currentPosition);
  void resetScale();
  void UpdatePosition(Vec2 pos);
  void setPlayerIndex(int index);

  // ---- reading the pawn
  int pathLength() const { return static_cast<int>(path.size()); }
  LudoPathObjectController* cellAt(int position) const;
  bool isInJoint() const { return static_cast<bool>(pawnInJoint); }
  LudoPawnController* partner() const;
  bool isHome() const { return !path.empty() && currentPosition == pathLength() - 1; }
  bool isMoving() const { return moving_; }
  // The owner's seat record, or nullptr when playerIndex names no seat.
  PlayerObject* ownerSeat() const;

 private:
  // The device's registry, looked up once (it lives as long as the world).
  GameManager& registry() const;
  mutable GameManager* registry_ = nullptr;
  bool allows(int steps, bool logging) const;
  void startMove(LudoGameController& board, bool byLocalHuman);
  void moveNow(int by);
  // The arrival of the pawn that acts for a move: the core applies it, the pawns play it.
  void arrive();
  // Plays the position the move left: joints formed or fallen apart, captured pawns sliding
  // back to their yards, the cell's layout, the home sound when the move brought it `home`.
  void playPosition(LudoGameController& board, LudoPathObjectController& cell, const rules::MoveOutcome& outcome, bool home);
  // Plays what the move means for the turn on the device that plays the seat: the further
  // roll, or the arrow bonus roll and the end of the turn at the outcome's turnEndsIn.
  void playTurnStep(LudoGameController& board, const rules::MoveOutcome& outcome, bool botTurn);
  void leaveJoint();
  // Tell the board's listener of a change of position (from `from`) or of joint.
  void tellShown(int from) const;
  void tellJoint(const LudoPawnController& other, bool formed) const;
  void showSingle(bool single);
  void stopSlides();
  LudoGameController* controller() const;

  bool moving_ = false;            // the last slide of a move is still to come
  bool waitingForLeader_ = false;  // arrived before the pawn that leads its joint
  std::vector<TweenId> tweens_;
  std::vector<std::uint64_t> slides_;
};

}  // namespace quorvana
