#pragma once
// The rules core's variant of a game mode.
#include "rules/BoardState.h"
#include "state/Enums.h"

namespace quorvana {

inline rules::Variant rulesVariant(MyGameMode mode) {
  switch (mode) {
    case MyGameMode::Master: return rules::Variant::Master;
    case MyGameMode::Quick: return rules::Variant::Quick;
    case MyGameMode::Arrow: return rules::Variant::Arrow;
    default: return rules::Variant::Classic;
  }
}

}  // namespace quorvana
