#pragma once
// A cell of the board: the pawns standing on it, in arrival order, and whether it is a safe cell
// or an arrow cell. The cell's position is its object's anchored position in the board's space.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"

namespace quorvana {

class LudoPawnController;

class LudoPathObjectController : public Cloneable<LudoPathObjectController> {
 public:
  // Pawns on the cell in the order they arrived; a pawn is listed at most once.
  std::vector<ObjectHandle> pawns;
  // Nobody is captured here, no joint forms here, and a joint that arrives here falls apart.
  bool isProtectedPlace = false;
  // A landing here gives a bonus move, in the Arrow variant only.
  bool isOnArrow = false;

  // Cells are invisible: only the board picture shows.
  void Awake() override;

  // Appends the pawn, unless it is listed already (a pawn never meets itself on its cell).
  void AddPawn(const GameObject& pawn);
  // Removes the pawn; nothing happens when it is not listed.
  void RemovePawn(const GameObject& pawn);
  bool contains(const GameObject& pawn) const;

  int count() const { return static_cast<int>(pawns.size()); }
  // The pawn at list index i, or nullptr when it is gone or i is out of range.
  LudoPawnController* pawnAt(int i) const;
  Vec2 position() const;
};

}  // namespace quorvana
