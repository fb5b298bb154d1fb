/*
 * Turns the anchors, positions and scales of the object tree into canvas rectangles and uses the
 * same rectangles to find the button under a tap. Placement runs from the root down, because a
 * rectangle depends on its parent's rectangle and scale. A tap is resolved in two steps: first the
 * last drawn object under the point that catches taps, then the nearest enabled button from there
 * upwards.
 */
#include "platform/ui/Layout.h"

#include <algorithm>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"

namespace quorvana {
namespace {

// Anchors are fractions of the parent, and positions are offsets in the parent's scale. Directly
// on the canvas at scale 1, anchor (0.5, 0.5), position (0, 100) and size 200 × 80 give the centre
// (360, 540) and the corner (260, 500).
UiRect place(const GameObject& object, const UiRect& parent, float parentScale, float& ownScale) {
  const float sx = parentScale * object.localScale.x;
  const float sy = parentScale * object.localScale.y;
  const float anchorX = parent.x + parent.w * object.anchor.x;
  const float anchorY = parent.y + parent.h * (1.0f - object.anchor.y);  // y grows upwards in the scene
  const float cx = anchorX + object.anchoredPosition.x * parentScale;
  const float cy = anchorY - object.anchoredPosition.y * parentScale;
  ownScale = std::min(sx, sy);
  return {cx - object.size.x * sx / 2, cy - object.size.y * sy / 2, object.size.x * sx, object.size.y * sy};
}

void visitTree(const GameObject& object, const UiRect& parent, float parentScale,
               const std::function<void(const GameObject&, const UiRect&, float)>& visit) {
  if (!object.activeSelf()) return;
  float scale = 1.0f;
  const UiRect rect = place(object, parent, parentScale, scale);
  visit(object, rect, scale);
  for (const auto& child : object.children()) visitTree(*child, rect, scale, visit);
}

const UiRect kCanvas{0, 0, kReferenceWidth, kReferenceHeight};

// A picture takes taps when it is drawn at all and asks for them.
bool catchesTaps(const GameObject& object) {
  if (const auto* button = object.GetComponent<Button>(); button && button->isActiveAndEnabled()) return true;
  const auto* image = object.GetComponent<Image>();
  return image && image->isActiveAndEnabled() && image->raycastTarget && image->color.a > 0.01f;
}

}  // namespace

void forEachPlaced(const World& world, const std::function<void(const GameObject&, const UiRect&, float)>& visit) {
  for (const auto& root : world.roots()) visitTree(*root, kCanvas, 1.0f, visit);
}

UiRect rectOf(const GameObject& object) {
  std::vector<const GameObject*> chain;
  for (const GameObject* o = &object; o; o = o->parent()) chain.push_back(o);
  UiRect rect = kCanvas;
  float scale = 1.0f;
  // The chain was gathered from the object up, so it is read backwards. Active state is not
  // checked here: a hidden object has a rectangle too.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) rect = place(**it, rect, scale, scale);
  return rect;
}

Button* buttonAt(const World& world, Vec2 point) {
  const GameObject* top = nullptr;
  forEachPlaced(world, [&](const GameObject& object, const UiRect& rect, float) {
    if (rect.contains(point) && catchesTaps(object)) top = &object;  // later is drawn on top
  });
  for (const GameObject* o = top; o; o = o->parent()) {
    // A disabled button is passed over, but an enabled one that is not interactable ends the
    // search, so no button further up gets the tap.
    if (auto* button = o->GetComponent<Button>(); button && button->isActiveAndEnabled())
      return button->interactable ? button : nullptr;
  }
  return nullptr;
}

bool tapAt(World& world, Vec2 point) {
  Button* button = buttonAt(world, point);
  return button && button->click();
}

void postTap(World& world, Vec2 point) {
  World* home = &world;
  world.post([home, point] { tapAt(*home, point); });
}

}  // namespace quorvana
