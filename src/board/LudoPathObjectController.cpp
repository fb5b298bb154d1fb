/*
 * Keeps the list of pawns standing on a cell in arrival order, comparing pawns by object handle,
 * so one can be added once, found or removed without its index being known.
 */
#include "board/LudoPathObjectController.h"

#include <algorithm>

#include "board/BoardCues.h"
#include "board/LudoPawnController.h"
#include "platform/core/GameObject.h"

namespace quorvana {

void LudoPathObjectController::Awake() {
  if (const auto& hide = boardCues(world()).setPictureShown) hide(gameObject(), false);
}

void LudoPathObjectController::AddPawn(const GameObject& pawn) {
  if (!contains(pawn)) pawns.emplace_back(&pawn);
}

void LudoPathObjectController::RemovePawn(const GameObject& pawn) {
  const ObjectHandle handle(&pawn);
  auto it = std::find(pawns.begin(), pawns.end(), handle);
  // Erasing in place keeps the pawns behind it in their order of arrival, which the layout of a
  // shared cell is built from.
  if (it != pawns.end()) pawns.erase(it);
}

bool LudoPathObjectController::contains(const GameObject& pawn) const {
  return std::find(pawns.begin(), pawns.end(), ObjectHandle(&pawn)) != pawns.end();
}

LudoPawnController* LudoPathObjectController::pawnAt(int i) const {
  if (i < 0 || i >= count()) return nullptr;
  GameObject* object = pawns[static_cast<std::size_t>(i)].get();
  return object ? object->GetComponent<LudoPawnController>() : nullptr;
}

Vec2 LudoPathObjectController::position() const { return gameObject().anchoredPosition; }

}  // namespace quorvana
