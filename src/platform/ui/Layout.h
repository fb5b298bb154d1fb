#pragma once
// Where the object tree lands on the portrait reference canvas (720 × 1280, y down), and which
// button a tap at a point of that canvas reaches. Drivers scale the canvas to their window;
// headless tests and the bot tap by position through the same rules, so an overlay that covers
// a button blocks it as it does on screen.
#include <functional>

#include "platform/core/Math.h"

namespace quorvana {

class World;
class GameObject;
class Button;

inline constexpr float kReferenceWidth = 720.0f;
inline constexpr float kReferenceHeight = 1280.0f;

struct UiRect {
  float x = 0, y = 0, w = 0, h = 0;  // top-left corner and size on the canvas
  bool contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
  Vec2 center() const { return {x + w / 2, y + h / 2}; }
};

// Visits every active object in drawing order (parents before children, siblings in order)
// with its rectangle and the scale its texts are drawn at.
void forEachPlaced(const World& world, const std::function<void(const GameObject&, const UiRect&, float scale)>& visit);

// The object's rectangle on the canvas (its parents' placement included).
UiRect rectOf(const GameObject& object);

// The button a tap at `point` reaches: the topmost drawn picture or button under the point
// takes the tap, and it goes to the nearest button at or above it in the tree, if that one can
// be tapped. Null when nothing tappable is hit (or an overlay without a button is on top).
Button* buttonAt(const World& world, Vec2 point);

// Taps at `point`: the tap is posted to the world and delivered at the start of its next frame
// (World::frame's first step), as a driver's clicks are. Thread-safe.
void postTap(World& world, Vec2 point);

// Delivers a tap now (inside a frame or a WorldScope); true when a button took it.
bool tapAt(World& world, Vec2 point);

}  // namespace quorvana
