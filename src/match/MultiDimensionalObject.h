#pragma once
// A plain list of scene objects; the match keeps one per board corner for its pawns and for
// the coloured tops of those pawns.
#include <vector>

#include "platform/core/Handle.h"

namespace quorvana {

struct MultiDimensionalObject {
  std::vector<ObjectHandle> objectsArray;
};

}  // namespace quorvana
