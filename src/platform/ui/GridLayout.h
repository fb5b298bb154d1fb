#pragma once
// Lays a container's children out in lines of equal cells, in child order: `lineLength` cells
// per line, lines one after another along `axis` (Vertical: rows from the top, each filled left
// to right; Horizontal: columns from the left, each filled top to bottom). When more lines
// exist than `visibleLines` shows, the layout scrolls by whole lines: the children of lines out
// of view are hidden, so what is drawn is also what a tap reaches.
#include <cstddef>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace quorvana {

class GridLayout : public Cloneable<GridLayout> {
 public:
  enum class Axis { Vertical, Horizontal };

  Axis axis = Axis::Vertical;
  int lineLength = 1;    // cells per line
  int visibleLines = 0;  // 0: every line shows
  Vec2 cellSize{100.0f, 50.0f};
  Vec2 spacing{8.0f, 8.0f};

  // Places the children now (also done each frame when their number changed).
  void arrange();
  void Update() override;
  std::int64_t idleUpdates(double, std::int64_t limit) const override;

  int lineCount() const;
  int firstLine() const { return first_; }
  // Moves the view by `lines` (negative: back), kept within the lines there are.
  void scrollBy(int lines);
  // Brings the line of child `index` into view.
  void scrollTo(std::size_t index);
  bool canScrollBack() const { return first_ > 0; }
  bool canScrollOn() const { return visibleLines > 0 && first_ + visibleLines < lineCount(); }

 private:
  int first_ = 0;
  std::size_t arranged_ = static_cast<std::size_t>(-1);
};

}  // namespace quorvana

#include "platform/core/Handle.h"
#include "platform/ui/Button.h"

namespace quorvana {

// The two buttons that scroll a GridLayout, each usable only while there is more to see that
// way; a tap moves the view by `step` lines.
class GridScrollButtons : public Cloneable<GridScrollButtons> {
 public:
  Ref<GridLayout> layout;
  Ref<Button> back;
  Ref<Button> on;
  int step = 1;

  void Start() override;
  void Update() override;
  std::int64_t idleUpdates(double, std::int64_t limit) const override;

 private:
  // What Update would show now: the buttons' shown and usable flags.
  bool showsAsItShould() const;
};

}  // namespace quorvana
