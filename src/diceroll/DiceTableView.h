#pragma once
// The 3D view of the dice table: paints the table and the dice into its object's picture
// whenever a die has moved, through the software rasteriser (no window needed).
#include <memory>
#include <vector>

#include "diceroll/Space.h"
#include "diceroll/TablePainter.h"
#include "platform/core/Component.h"

namespace quorvana {

class DiceManager;
class Image;

class DiceTableView : public Component {
 public:
  int width = 540;      // pixels of the picture
  int height = 720;
  int supersample = 1;  // drawn this many times larger and averaged down, for smooth edges
  Ref<DiceManager> manager;

  void Awake() override;
  void Update() override;
  // Paints now, moved or not.
  void Repaint();
  // Pictures painted so far.
  int paints() const { return paints_; }

 private:
  std::unique_ptr<diceroll::TablePainter> painter_;
  std::vector<diceroll::Pose> painted_;
  bool any_ = false;
  Image* image_ = nullptr;
  int paints_ = 0;
};

}  // namespace quorvana
