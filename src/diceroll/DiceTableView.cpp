/*
 * Repaints the table's picture when the dice poses differ from those last painted. Awake finds or
 * adds the Image that receives it; Update compares poses and calls Repaint, which records them
 * before painting, so the next comparison is against what is on show.
 */
#include "diceroll/DiceTableView.h"

#include "diceroll/DiceManager.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Image.h"

namespace quorvana {

void DiceTableView::Awake() {
  image_ = gameObject().GetComponent<Image>();
  if (!image_) image_ = &gameObject().AddComponent<Image>();
}

void DiceTableView::Update() {
  const DiceManager* owner = manager.get();
  if (!owner || !owner->thrower()) return;
  std::vector<diceroll::Pose> now;
  for (const auto& die : owner->thrower()->dice()) now.push_back(die.motion.pose);
  // any_ lets the first picture through even with no dice, when both pose lists are empty and
  // therefore equal.
  if (any_ && now == painted_) return;  // nothing moved: the last picture still holds
  Repaint();
}

void DiceTableView::Repaint() {
  const DiceManager* owner = manager.get();
  if (!owner || !owner->thrower() || !image_) return;
  painted_.clear();
  for (const auto& die : owner->thrower()->dice()) painted_.push_back(die.motion.pose);
  // Built once, so the table's measures and the picture's size are fixed from the first paint on.
  if (!painter_) painter_ = std::make_unique<diceroll::TablePainter>(owner->thrower()->settings().table, width, height, supersample);
  diceroll::TablePicture picture = painter_->paint(painted_);
  // A new pixel buffer each time: whoever still draws the previous one keeps it whole.
  image_->sprite = Picture{"dice-table", picture.width, picture.height,
                           std::make_shared<const std::vector<std::uint32_t>>(std::move(picture.pixels))};
  any_ = true;
  ++paints_;
}

}  // namespace quorvana
