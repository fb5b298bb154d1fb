/*
 * Places a container's children in equal cells, shows a window of whole lines, and keeps a pair of
 * scroll buttons in step with it. Scrolling changes first_ and then goes through arrange(), which
 * positions the cells and hides those outside the window. Each idleUpdates tests the same
 * condition its Update acts on, so a component reports itself idle while its Update would change
 * nothing.
 */
#include "platform/ui/GridLayout.h"

#include <algorithm>

#include "platform/core/GameObject.h"

namespace quorvana {

int GridLayout::lineCount() const {
  const int n = static_cast<int>(gameObject().childCount());
  // A lineLength below 1 counts as 1, which avoids dividing by zero. The division rounds up: 7
  // children in lines of 3 give (7 + 2) / 3 = 3 lines.
  const int per = std::max(1, lineLength);
  return (n + per - 1) / per;
}

void GridLayout::scrollBy(int lines) {
  // The furthest first line that still fills the view: 5 lines with 3 visible give 2. When every
  // line shows, it is 0 and scrolling does nothing.
  const int last = visibleLines > 0 ? std::max(0, lineCount() - visibleLines) : 0;
  first_ = std::clamp(first_ + lines, 0, last);
  arrange();
}

void GridLayout::scrollTo(std::size_t index) {
  if (visibleLines <= 0) return;
  const int line = static_cast<int>(index) / std::max(1, lineLength);
  if (line < first_) scrollBy(line - first_);
  else if (line >= first_ + visibleLines) scrollBy(line - (first_ + visibleLines - 1));
}

std::int64_t GridLayout::idleUpdates(double, std::int64_t limit) const {
  return gameObject().childCount() == arranged_ ? limit : 0;
}

void GridLayout::Update() {
  // Only a change in the number of children is noticed here; after changing cell size, spacing or
  // order, call arrange().
  if (gameObject().childCount() != arranged_) arrange();
}

void GridLayout::arrange() {
  GameObject& box = gameObject();
  arranged_ = box.childCount();
  const int per = std::max(1, lineLength);
  const int last = visibleLines > 0 ? std::max(0, lineCount() - visibleLines) : 0;
  // Children may have gone since the last scroll, so the old position can lie past the end.
  first_ = std::clamp(first_, 0, last);
  const Vec2 step{cellSize.x + spacing.x, cellSize.y + spacing.y};
  // Cells are measured from the container's top-left corner (positions are from its centre, y up).
  const Vec2 origin{-box.size.x / 2 + cellSize.x / 2, box.size.y / 2 - cellSize.y / 2};
  for (std::size_t i = 0; i < box.childCount(); ++i) {
    GameObject* cell = box.child(i);
    // Counted from the top of the view, so lines scrolled past are negative and get hidden.
    const int line = static_cast<int>(i) / per - first_;
    const int along = static_cast<int>(i) % per;
    const bool inView = line >= 0 && (visibleLines <= 0 || line < visibleLines);
    const int column = axis == Axis::Vertical ? along : line;
    const int row = axis == Axis::Vertical ? line : along;
    cell->anchor = {0.5f, 0.5f};
    cell->anchoredPosition = {origin.x + step.x * static_cast<float>(column), origin.y - step.y * static_cast<float>(row)};
    cell->size = cellSize;
    if (cell->activeSelf() != inView) cell->SetActive(inView);
  }
}

}  // namespace quorvana

namespace quorvana {

void GridScrollButtons::Start() {
  // The listeners hold a Ref and check it at each tap, as the button may outlive this component.
  Ref<GridScrollButtons> self(this);
  if (Button* b = back.get()) b->addListener([self] {
    if (GridScrollButtons* s = self.get(); s && s->layout) s->layout->scrollBy(-s->step);
  });
  if (Button* b = on.get()) b->addListener([self] {
    if (GridScrollButtons* s = self.get(); s && s->layout) s->layout->scrollBy(s->step);
  });
}

bool GridScrollButtons::showsAsItShould() const {
  const GridLayout* grid = layout.get();
  const bool scrolls = grid && grid->visibleLines > 0 && grid->lineCount() > grid->visibleLines;
  const Button* b = back.get();
  const Button* o = on.get();
  // A button that is not set counts as right, so it never keeps the component awake.
  return (!b || (b->gameObject().activeSelf() == scrolls && b->interactable == (grid && grid->canScrollBack()))) &&
         (!o || (o->gameObject().activeSelf() == scrolls && o->interactable == (grid && grid->canScrollOn())));
}

std::int64_t GridScrollButtons::idleUpdates(double, std::int64_t limit) const { return showsAsItShould() ? limit : 0; }

void GridScrollButtons::Update() {
  const GridLayout* grid = layout.get();
  const bool scrolls = grid && grid->visibleLines > 0 && grid->lineCount() > grid->visibleLines;
  for (Button* b : {back.get(), on.get()})
    if (b && b->gameObject().activeSelf() != scrolls) b->gameObject().SetActive(scrolls);
  if (Button* b = back.get()) b->interactable = grid && grid->canScrollBack();
  if (Button* b = on.get()) b->interactable = grid && grid->canScrollOn();
}

}  // namespace quorvana
