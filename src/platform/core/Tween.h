#pragma once
// A linear tween of a 2D value: every frame `onUpdate` gets the value between `from` and `to`
// for the time passed; at the end `onUpdate` gets `to` and then `onComplete` runs. A tween
// belongs to an object and silently stops when that object is destroyed.
#include <cstdint>
#include <functional>

#include "platform/core/Handle.h"
#include "platform/core/Math.h"

namespace quorvana {

struct TweenSpec {
  Vec2 from;
  Vec2 to;
  double seconds = 0.0;
  std::function<void(Vec2)> onUpdate;
  std::function<void()> onComplete;
};

using TweenId = std::uint64_t;

}  // namespace quorvana
